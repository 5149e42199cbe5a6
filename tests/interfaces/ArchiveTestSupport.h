// Archives for the library tests, made from files named in the test: a
// layout, a wireframe or a project file is a zip of such a folder.
#pragma once

#include "PagesTestSupport.h"
#include "TestEnv.h"

#include "interfaces/ZipArchiver.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <map>
#include <string>

namespace pagestest {

// Writes the files (relative path -> content) into a fresh folder and zips
// it into archive.
inline void MakeArchive(const std::string& archive, const std::map<std::string, std::string>& files) {
  const std::string folder = testenv::MakeTempDir("zipsrc");
  for (const auto& f : files) PutFile(folder + "/" + f.first, f.second);
  boost::filesystem::create_directories(boost::filesystem::path(archive).parent_path());
  ASSERT_TRUE(ZipArchiver().Zip(archive, folder)) << archive;
}

}  // namespace pagestest
