/*
 * Tests FileItem's state rules, remote-folder joining, size, name and hash per kind, and id
 * uniqueness across threads, then Q2WFileList's bookkeeping: done bytes as items are removed,
 * request and answer marking, reason texts, lookups and counts. File items are built on real files
 * in a temporary folder, and LogCapture records what the code logs.
 */
#include "cloud/FileItem.h"
#include "cloud/Md5.h"
#include "cloud/Q2WFileList.h"

#include "LogCapture.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

namespace {

// The caller owns the returned item.
FileItem* BufferItem(const wxString& text) {
  FileItem* item = new FileItem(NextFileItemId(), wxFileName("t.txt"), ITEM_BUFFER, "");
  item->Text = text;
  return item;
}

// The file holds size bytes of 'x', so its expected MD5 is Md5OfBytes of the same run of x
// characters, as for the 7-byte file.
std::string MakeFile(const std::string& dir, const std::string& name, size_t size) {
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  return path;
}

}  // namespace

// From a default item, ITEM_REQUESTED is more than one step up: the test expects the state to be
// set anyway, with one log line.
TEST(FileItemTest, StateRiseByMoreThanOneIsLoggedAndStillMade) {
  LogCapture log;
  FileItem item;
  item.SetState(ITEM_REQUESTED, 0);
  EXPECT_EQ(item.State, ITEM_REQUESTED);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Attempt to skip a state."});

  item.SetState(ITEM_ANSWERED, 0);
  // One step up from ITEM_ANSWERED logs nothing and stores the -1 error code.
  item.SetState(ITEM_SUBMITTED, -1);
  item.SetState(ITEM_LISTED, 0);  // lowering is silent and keeps the error
  EXPECT_EQ(item.State, ITEM_LISTED);
  EXPECT_EQ(item.ErrorCode, -1);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(FileItemTest, RemoteFolderJoinsBaseAndRelative) {
  struct Case {
    const char* base;
    const char* relative;
    const char* expected;
  } cases[] = {
      {"", "", "/"},
      {"", "css\\img", "/css/img/"},
      {"site", "", "/site/"},
      {"/site/", "/a", "/site/a/"},
      {"/site", "a/b/", "/site/a/b/"},
  };
  // Each case expects a leading and trailing slash, backslashes turned into slashes and no doubled
  // slash where base and relative meet; e.g. "/site/" + "/a" gives "/site/a/", and two empty parts
  // give "/".
  for (const Case& c : cases) {
    // Names the failing case in the test output.
    SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
    FileItem item;
    item.SetRemoteFolder(c.base, c.relative);
    EXPECT_EQ(item.RemoteFolder, c.expected);
  }
}

TEST(FileItemTest, SizeNameAndHashByKind) {
  std::string dir = testenv::MakeTempDir("item");
  std::string path = MakeFile(dir, "a.TXT", 7);

  FileItem file(1, wxFileName(path), ITEM_FILE, "");
  EXPECT_EQ(file.GetSize(), 7);
  EXPECT_EQ(file.GetName(), "a.TXT");
  // The extension is expected in lower case: "a.TXT" gives "txt".
  EXPECT_EQ(file.GetExtension(true), "txt");
  EXPECT_EQ(file.GetHash(false), Md5OfBytes("xxxxxxx"));
  EXPECT_GT(file.GetModificationTime(), 0);

  // A missing file gives size -1, an empty hash, and sets ErrorCode to -1.
  FileItem missing(2, wxFileName(dir + "/gone.txt"), ITEM_FILE, "");
  EXPECT_EQ(missing.GetSize(), -1);
  EXPECT_EQ(missing.GetHash(false), "");
  EXPECT_EQ(missing.ErrorCode, -1);

  FileItem folder(3, wxFileName::DirName(dir + "/css"), ITEM_FOLDER, "");
  // A folder ignores a stored LocalHash and reports an empty hash and size 0, while a resource
  // returns its LocalHash as stored.
  folder.LocalHash = "stale";
  EXPECT_EQ(folder.GetName(), "css");
  EXPECT_EQ(folder.GetHash(false), "");
  EXPECT_EQ(folder.GetSize(), 0);

  FileItem resource(4, wxFileName("r"), ITEM_RESOURCE, "");
  resource.LocalHash = "kept";
  EXPECT_EQ(resource.GetHash(false), "kept");

  std::unique_ptr<FileItem> empty(BufferItem(""));
  EXPECT_EQ(empty->GetHash(true), "d41d8cd98f00b204e9800998ecf8427e");

  // A buffer's size counts characters, its hash the UTF-8 bytes.
  std::unique_ptr<FileItem> text(BufferItem(wxString::FromUTF8("h\xc3\xa9llo")));
  // é is one character but two UTF-8 bytes, so the size is 5 while six bytes are hashed.
  EXPECT_EQ(text->GetSize(), 5);
  EXPECT_EQ(text->GetHash(true), Md5OfBytes("h\xc3\xa9llo"));

  // A download item's size comes from ServerSize, not from the 7-byte local file.
  FileItemDL download(5, wxFileName(path), ITEM_FILE, "");
  download.ServerSize = int64_t(3) << 31;  // sizes beyond 32 bits stay whole
  EXPECT_EQ(download.GetSize(), int64_t(3) << 31);
}

// Four threads take 1000 ids each, each writing its own slice of the vector; after sorting,
// adjacent_find must find no equal neighbours, so all 4000 ids differ.
TEST(FileItemTest, ItemIdsAreUniqueAcrossThreads) {
  std::vector<int> ids(4000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < 1000; ++i) ids[t * 1000 + i] = NextFileItemId();
    });
  for (auto& th : threads) th.join();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// Each test gets a fresh request, a list bound to it and its own temporary folder. AddFile creates
// the file, adds the item to the list and adds the size to TotalBytes.
class FileListTest : public ::testing::Test {
 protected:
  // Declared before list, so it is constructed before list stores its address.
  TransferRequest request;
  Q2WFileList list{&request};
  std::string dir = testenv::MakeTempDir("list");

  FileItem* AddFile(const char* name, size_t size) {
    FileItem* item = new FileItem(NextFileItemId(), wxFileName(MakeFile(dir, name, size)), ITEM_FILE, "");
    list.Add(item);
    list.TotalBytes += size;
    return item;
  }
};

// Done bytes grow by the size of each removed item, whether removed by id or by job: 10, then
// 10+20=30, then 30+30=60. The folder adds no bytes and is the one item left; removing c again
// fails.
TEST_F(FileListTest, DoneBytesFollowRemovedItemsInListOrder) {
  FileItem* a = AddFile("a", 10);
  FileItem* b = AddFile("b", 20);
  FileItem* c = AddFile("c", 30);
  list.Add(new FileItem(NextFileItemId(), wxFileName::DirName(dir), ITEM_FOLDER, ""));
  // The index is built after all adds and before any lookup by id or job.
  list.BuildIndex();
  EXPECT_EQ(list.GetDoneBytes(), 0);
  ASSERT_TRUE(list.RemoveById(a->Id));
  EXPECT_EQ(list.GetDoneBytes(), 10);
  b->JobNumber = 77;
  ASSERT_TRUE(list.RemoveByJob(77));
  EXPECT_EQ(list.GetDoneBytes(), 30);
  ASSERT_TRUE(list.RemoveById(c->Id));
  EXPECT_EQ(list.GetDoneBytes(), 60);
  EXPECT_FALSE(list.RemoveById(c->Id));
  EXPECT_EQ(list.GetCount(false), 1);
}

// A buffer's four characters count as four done bytes once it is removed.
TEST_F(FileListTest, RemovedBufferAlsoAdvancesDoneBytes) {
  FileItem* text = new FileItem(NextFileItemId(), wxFileName("t"), ITEM_BUFFER, "");
  text->Text = "abcd";
  list.Add(text);
  list.TotalBytes = 4;
  list.BuildIndex();
  ASSERT_TRUE(list.RemoveById(text->Id));
  EXPECT_EQ(list.GetDoneBytes(), 4);
}

TEST_F(FileListTest, RequestAnswerReasonsAndCounts) {
  FileItem* a = AddFile("a.txt", 1);
  FileItem* b = AddFile("b.txt", 1);
  a->SetState(ITEM_LISTED, 0);
  // Only the ITEM_LISTED item moves to ITEM_REQUESTED and gets job 5; b, still ITEM_NEW, is left
  // alone.
  list.MarkRequestSent(5);
  EXPECT_EQ(a->State, ITEM_REQUESTED);
  EXPECT_EQ(a->JobNumber, 5u);
  EXPECT_EQ(b->State, ITEM_NEW);
  list.MarkAnswered(5, 0);
  EXPECT_EQ(a->State, ITEM_ANSWERED);

  EXPECT_EQ(list.GetReasonText(a->Id), "");
  EXPECT_EQ(list.GetReasonText(9999), "");
  list.SetReasonById(a->Id, 7, 1, "kept the old one");
  // Here the third argument 1 gives a "Warning" text with the item's name quoted; the later reason
  // with 2 replaces it with an "Error" text, and an unknown id gives an empty text.
  EXPECT_EQ(list.GetReasonText(a->Id), "Warning \"a.txt\": kept the old one");
  list.SetReasonByJob(5, 8, 2, "refused");
  EXPECT_EQ(list.GetReasonText(a->Id), "Error \"a.txt\": refused");
  // GetCount(true) leaves out items marked in error: a after its Error reason, then b after
  // SetErrorById; GetCount(false) still counts both.
  EXPECT_EQ(list.GetCount(true), 1);
  list.SetErrorById(b->Id);
  EXPECT_EQ(list.GetCount(true), 0);
  EXPECT_EQ(list.GetCount(false), 2);
  EXPECT_EQ(list.FindByJob(5), a);
  EXPECT_EQ(list.FindById(b->Id), b);
  EXPECT_EQ(list.FindByJob(6), nullptr);
}
