#include "buscodes/IFileSystemCodes.h"
#include "core/BusCall.h"
#include "core/DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "core/MessageReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A file-system receiver that knows two folders and records what it was asked.
class FolderNames : public MessageReceiver {
 public:
  explicit FolderNames(DispatcherManager* d) : MessageReceiver(d) {
    Register(filesystem::kPathTo, [this](const std::string& params) {
      asked.push_back(params);
      const int id = json::GetInt(ParseJson(params), "path_id");
      if (id == filesystem::kWorkingFolder) return std::string("{\"path\":\"/cache/LoomsteadPro\"}\n");
      if (id == filesystem::kLibraryFolder) return std::string("{\"path\":\"/opt/lib/library\",\"extra\":1}\n");
      return std::string();
    });
  }
  std::vector<std::string> asked;
};

TEST(WellKnownPath, AsksPathToWithThePathIdAndAnswersItsPath) {
  DispatcherManager dispatcher;
  FolderNames files(&dispatcher);
  ASSERT_TRUE(dispatcher.Attach(filesystem::kId, &files));

  struct Case {
    int id;
    std::string path;
    std::string reply;
  } cases[] = {
      {filesystem::kWorkingFolder, "/cache/LoomsteadPro", "{\"path\":\"/cache/LoomsteadPro\"}\n"},
      {filesystem::kLibraryFolder, "/opt/lib/library", "{\"path\":\"/opt/lib/library\",\"extra\":1}\n"},
      {filesystem::kLogFile, "", ""},  // a folder the receiver does not name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    files.asked.clear();
    EXPECT_EQ(c.path, WellKnownPath(&dispatcher, c.id));
    EXPECT_EQ(c.reply, WellKnownPathReply(&dispatcher, c.id));
    const std::string sent = "{\"path_id\":" + std::to_string(c.id) + "}\n";
    EXPECT_EQ((std::vector<std::string>{sent, sent}), files.asked);
  }
  dispatcher.Detach(filesystem::kId);
}

TEST(WellKnownPath, WithoutAFileSystemReceiverThePathIsEmpty) {
  DispatcherManager dispatcher;
  EXPECT_EQ("", WellKnownPath(&dispatcher, filesystem::kWorkingFolder));
  EXPECT_EQ("", WellKnownPath(nullptr, filesystem::kWorkingFolder));
  // Unanswered, the params come back as they went, like any other call.
  EXPECT_EQ("{\"path_id\":13201}\n", WellKnownPathReply(nullptr, filesystem::kWorkingFolder));
}

}  // namespace
