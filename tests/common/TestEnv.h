// Test support: each test program runs with HOME and the XDG folders inside
// a private temporary folder that is removed at exit.
#pragma once
#include <cstddef>
#include <string>

namespace testenv {

// The temporary home of this test program (created before any test runs).
const std::string& Home();

// A new empty folder below the temporary home.
std::string MakeTempDir(const std::string& prefix = "t");

// Source tree root (for fixtures), from LOOMSTEAD_SOURCE_DIR.
std::string SourceDir();

// The whole content of a file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes content as bytes to path, creating the folders on the way.
void WriteFile(const std::string& path, const std::string& content);

// How many entries a folder holds; 0 when it cannot be read.
size_t FilesIn(const std::string& folder);

}  // namespace testenv
