// An open stopped at any point of its work (the user's Cancel, a quit):
// through the real project and file-system receivers on a temporary
// folder, the open runs on a thread of its own as the window runs it, and a
// stop is asked once it has done a given share of what the file inflates
// to. Stopped in time, it answers "cancelled" and the project open before,
// its pictures and the working folder are as they were; past the point
// where it can no longer stop, it opens whole.
#include "../core/ProjectTestBus.h"

#include "BmpProject.h"
#include "TestEnv.h"
#include "core/BusCall.h"
#include "core/ProjectController.h"
#include "interfaces/IFileSystem.h"
#include "platform/JobControl.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = boost::filesystem;

class FolderFileSystem : public IFileSystem {
 public:
  FolderFileSystem(DispatcherManager* d, const std::string& root) : IFileSystem(d), m_root(root) {}
  std::string OpenFile(const std::string&) override { return SuccessReply(true); }
  std::string OpenURL(const std::string&) override { return SuccessReply(true); }
  std::string PathTo(const std::string& params) override {
    static const std::map<int, std::string> kFolders = {{13200, "/library"},
                                                        {13201, "/work"},
                                                        {13202, "/work/compress_folder"},
                                                        {13203, "/work/decompress_folder"},
                                                        {13204, "/docs"}};
    const auto it = kFolders.find(json::GetInt(ParseJson(params), "path_id"));
    Json::Value out(Json::objectValue);
    out["path"] = it == kFolders.end() ? std::string() : m_root + it->second;
    return WriteJson(out);
  }

 private:
  std::string m_root;
};

// Every file below folder, by its path there.
std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> out;
  boost::system::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (fs::is_regular_file(it->path())) out.insert(it->path().lexically_relative(folder).string());
  return out;
}

Json::Value PathParams(const std::string& path) {
  Json::Value params(Json::objectValue);
  params["path"] = path;
  return params;
}

TEST(ProjectOpenStopTest, AnOpenStoppedAnywhereLeavesTheProjectBeforeOrOpensWhole) {
  const std::string root = testenv::MakeTempDir("stop");
  fs::create_directories(root + "/work/editor/layout");
  const std::string before = root + "/before.wvxp";
  const std::string large = root + "/large.wvxp";
  ASSERT_TRUE(bmpproject::Write(before, 3, 16, "Before"));
  // Twenty of 12 MB: some written out, the rest past what an open of so
  // small a file writes, kept in it and checked as they are copied.
  ASSERT_TRUE(bmpproject::Write(large, 20, 2000, "Large"));

  DispatcherManager bus;
  projecttest::FakeReceiver logger(&bus, 19000, nullptr);
  projecttest::FakeReceiver page(&bus, 14000, nullptr,
                                 projecttest::Replies({{14100, "{\"changes\":false}\n"}}));
  FolderFileSystem files(&bus, root);
  ProjectController project(&bus);
  bus.Attach(19000, &logger);
  bus.Attach(14000, &page);
  bus.Attach(13000, &files);
  bus.Attach(10000, &project);

  const auto openBefore = [&] {
    const std::string reply = BusCall(&bus, 10000, 10107, PathParams(before));
    return json::GetString(ParseJson(reply), "layout_name") == "Before";
  };
  ASSERT_TRUE(openBefore());
  const std::string modelBefore = BusCall(&bus, 10000, 10100);
  const std::set<std::string> workingBefore = FilesBelow(root + "/work");
  ASSERT_EQ(FilesBelow(root + "/work/editor/layout/images").size(), 3u);

  int cancelled = 0, opened = 0;
  for (const double share : {0.0, 0.02, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99, 2.0}) {
    SCOPED_TRACE("stopped at " + std::to_string(share));
    platform::JobState state;
    std::string reply;
    std::atomic<bool> ended{false};
    std::thread worker([&] {
      platform::JobScope scope(&state);
      reply = BusCall(&bus, 10000, 10107, PathParams(large));
      ended = true;
    });
    // The stop comes from another thread, as the window's Cancel does.
    while (!ended && !(state.expected > 0 && state.done >= share * state.expected))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.stop = true;
    worker.join();
    if (ProjectController::OpenFailure(reply) == ProjectController::kCancelled) {
      ++cancelled;
      EXPECT_EQ(BusCall(&bus, 10000, 10100), modelBefore);
      EXPECT_EQ(json::GetString(ParseJson(BusCall(&bus, 10000, 10104)), "path"), before);
      EXPECT_EQ(FilesBelow(root + "/work"), workingBefore);
    } else {
      ++opened;
      EXPECT_EQ(json::GetString(ParseJson(reply), "layout_name"), "Large");
      EXPECT_EQ(json::GetString(ParseJson(BusCall(&bus, 10000, 10104)), "path"), large);
      EXPECT_FALSE(fs::exists(root + "/work/opening"));
      EXPECT_TRUE(FilesBelow(root + "/work/decompress_folder").empty());
      ASSERT_TRUE(openBefore());
    }
  }
  // The early stops come in time; a stop asked after the whole file went
  // through comes too late and the file opens.
  EXPECT_GE(cancelled, 1);
  EXPECT_GE(opened, 1);
  for (int id : {19000, 14000, 13000, 10000}) bus.Detach(id);
}

}  // namespace
