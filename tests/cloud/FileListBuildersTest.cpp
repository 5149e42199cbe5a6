/*
 * Tests the list builders, which turn a TransferRequest's Sources into a Q2WFileList: a mixed list
 * of local paths, a folder scan, a JSON listing, a download manifest, a text buffer and a single
 * file. Local cases build real trees in a temporary folder. Rows reduces each item to name, remote
 * folder and kind, so a whole list compares in one EXPECT_EQ, and operator<< prints the rows when
 * it fails.
 */
#include "cloud/Q2WFileListBuilders.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>

namespace {

// Parent folders are created first, so nested paths can be written directly.
void MakeFile(const std::string& path, size_t size) {
  boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

struct Row {
  std::string name;
  std::string remoteFolder;
  int kind;
};

std::vector<Row> Rows(Q2WFileList& list) {
  std::vector<Row> rows;
  for (FileItem* item : list.Items())
    rows.push_back({item->GetName().utf8_string(), item->RemoteFolder.utf8_string(), item->Kind});
  return rows;
}

// Defined in the same namespace as Row, so EXPECT_EQ finds the operators by argument-dependent
// lookup.
bool operator==(const Row& a, const Row& b) {
  return a.name == b.name && a.remoteFolder == b.remoteFolder && a.kind == b.kind;
}
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.name << " in " << r.remoteFolder << " kind " << r.kind << "}";
}

}  // namespace

TEST(FileListBuildersTest, AbsoluteFolderSourceListsTheTreeBelowItsOwnName) {
  std::string root = testenv::MakeTempDir("mixed");
  MakeFile(root + "/layouts/index.html", 10);
  MakeFile(root + "/layouts/.hidden", 3);
  MakeFile(root + "/layouts/x/site.zip", 5);
  boost::filesystem::create_directories(root + "/layouts/empty");

  TransferRequest request;
  // Sources are tab-separated; the trailing tab leaves an empty entry that must add nothing.
  request.Sources = wxString::FromUTF8((root + "/layouts").c_str()) + "\t";
  request.SourcesAbsolute = true;
  // Given with spaces and in upper case, yet site.zip is expected to get ITEM_ARCHIVE, so the
  // extension is trimmed and compared without regard to case.
  request.ArchiveExtension = " ZIP ";
  Q2WFileListFromMixedSource list(&request);
  list.Build("", "");

  // The source folder itself comes first at "/", then each level sorted by name with a folder's
  // contents right after it; .hidden is left out, so the total is 10+5=15 bytes.
  std::vector<Row> expected = {{"layouts", "/", ITEM_FOLDER},
                               {"empty", "/layouts/", ITEM_FOLDER},
                               {"index.html", "/layouts/", ITEM_FILE},
                               {"x", "/layouts/", ITEM_FOLDER},
                               {"site.zip", "/layouts/x/", ITEM_FILE}};
  EXPECT_EQ(Rows(list), expected);
  EXPECT_EQ(list.TotalBytes, 15);
  // An absolute source sets LocalFolder to its parent folder, with a trailing slash.
  EXPECT_EQ(request.LocalFolder, wxString::FromUTF8((root + "/").c_str()));
  for (FileItem* item : list.Items())
    EXPECT_EQ((item->Flags & ITEM_ARCHIVE) != 0, item->GetName() == "site.zip") << item->GetName();
}

// a/A.txt and b/A.txt share a name, while c/a.txt differs only in case.
TEST(FileListBuildersTest, DuplicateTopLevelNames) {
  std::string root = testenv::MakeTempDir("dup");
  MakeFile(root + "/a/A.txt", 1);
  MakeFile(root + "/b/A.txt", 2);
  MakeFile(root + "/c/a.txt", 3);
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    TransferRequest request;
    request.LocalFolder = wxString::FromUTF8((root + "/").c_str());
    request.Sources = "a/A.txt\tb/A.txt\tc/a.txt";
    request.Flags = keep ? TRF_KEEP_DUPLICATES : 0;
    Q2WFileListFromMixedSource list(&request);
    list.Build("", "");
    // Without TRF_KEEP_DUPLICATES the second A.txt is dropped, giving 1+3=4 bytes; with it all
    // three stay, 6 bytes, and the second is marked "new name".
    ASSERT_EQ(list.GetCount(false), keep ? 3 : 2);
    EXPECT_EQ(list.Items()[0]->DuplicateMark, "");
    if (keep) {
      EXPECT_EQ(list.Items()[1]->DuplicateMark, "new name");
    }
    EXPECT_EQ(list.Items().back()->GetName(), "a.txt");  // names compare case-sensitively
    EXPECT_EQ(list.TotalBytes, keep ? 6 : 4);
  }
}

TEST(FileListBuildersTest, FolderScanIsRelativeToLocalFolder) {
  std::string root = testenv::MakeTempDir("scan");
  MakeFile(root + "/css/main.css", 4);
  MakeFile(root + "/css/img/logo.png", 6);
  TransferRequest request;
  request.LocalFolder = wxString::FromUTF8((root + "/").c_str());
  request.Sources = "css";
  Q2WFileListFromFolder list(&request);
  list.Build("", "");
  // Scanning "css" lists its contents but not the css folder itself, with remote folders taken
  // relative to LocalFolder; 4+6=10 bytes.
  std::vector<Row> expected = {
      {"img", "/css/", ITEM_FOLDER}, {"logo.png", "/css/img/", ITEM_FILE}, {"main.css", "/css/", ITEM_FILE}};
  EXPECT_EQ(Rows(list), expected);
  EXPECT_EQ(list.TotalBytes, 10);
}

TEST(FileListBuildersTest, JsonListingWithSubFolderAppends) {
  TransferRequest request;
  request.LocalFolder = "/site/";
  request.Flags = TRF_DOWNLOAD;
  // Six entries, among them a link, a bare number and an entry whose name is an object and size
  // "NaN", must give five items; only the sizes 12+30=42 count.
  request.Sources = R"({"files":[{"name":"index.html","type":"file","size":12,"writable":1},)"
                    R"({"name":"img/a.png","type":"file","size":30,"mode":"binary"},)"
                    R"({"name":"css","type":"dir"},{"name":"x","type":"link"},7,)"
                    R"({"name":{"bad":1},"type":"file","size":"NaN"}]})";
  Q2WFileListForJson list(&request);
  list.Build("", "");
  ASSERT_EQ(list.GetCount(false), 5);
  const auto& items = list.Items();
  EXPECT_EQ(items[0]->GetFullPath(wxPATH_UNIX), "/site/index.html");
  // writable 1 gives "0666", and TRF_DOWNLOAD makes each item a FileItemDL.
  EXPECT_EQ(items[0]->Permissions, "0666");
  EXPECT_NE(dynamic_cast<FileItemDL*>(items[0]), nullptr);
  EXPECT_EQ(items[1]->GetFullPath(wxPATH_UNIX), "/site/img/a.png");
  // A name with a slash puts the item in that sub-folder: img/a.png gets remote folder /img/.
  EXPECT_EQ(items[1]->RemoteFolder, "/img/");
  EXPECT_TRUE(items[1]->Flags & ITEM_BINARY);
  EXPECT_EQ(items[2]->Kind, ITEM_FOLDER);
  EXPECT_EQ(items[2]->GetPath(0, wxPATH_UNIX), "/site/css");
  // A link entry becomes ITEM_RESOURCE.
  EXPECT_EQ(items[3]->Kind, ITEM_RESOURCE);
  EXPECT_EQ(list.TotalBytes, 42);

  // The listing of a sub-folder joins the same list.
  list.Build(R"({"response":{"files":[{"name":"b.css","type":"file","size":8}]}})", "css");
  ASSERT_EQ(list.GetCount(false), 6);
  EXPECT_EQ(list.Items()[5]->GetFullPath(wxPATH_UNIX), "/site/css/b.css");
  EXPECT_EQ(list.Items()[5]->RemoteFolder, "/css/");

  // A text that is not an object adds nothing.
  list.Build(" {\"files\":[{\"name\":\"z\",\"type\":\"file\"}]}", "");
  EXPECT_EQ(list.GetCount(false), 6);
}

TEST(FileListBuildersTest, DownloadManifestComposesLocalTargets) {
  TransferRequest request;
  // Names in the manifest are joined to RemotePath to give the local targets.
  request.RemotePath = "/tmp/target/";
  request.Sources = R"({"response":{"files":[{"name":"a/b/c.txt","type":"file","size":5,"mtime":100,)"
                    R"("permissions":"0644","hash":"abc"},{"name":"d","type":"dir","permissions":755}]}})";
  Q2WFileListForDownload list(&request);
  list.Build("", "");
  ASSERT_EQ(list.GetCount(false), 2);
  FileItem* file = list.Items()[0];
  EXPECT_EQ(file->GetFullPath(), "/tmp/target/a/b/c.txt");
  EXPECT_EQ(file->RemoteFolder, "/a/b/");
  EXPECT_EQ(file->ServerHash, "abc");
  // mtime is given in seconds and ServerTime holds milliseconds: 100 gives 100000.
  EXPECT_EQ(file->ServerTime.GetValue(), 100000);
  // A numeric permission is kept as the text "755", with no leading zero added.
  EXPECT_EQ(list.Items()[1]->Permissions, "755");
  EXPECT_EQ(list.TotalBytes, 5);
}

TEST(FileListBuildersTest, BufferAndSingleFile) {
  TransferRequest request;
  // The last part of RemotePath becomes the buffer item's name and RemotePath is cut to its
  // folder; TotalBytes is the text's 5 characters.
  request.RemotePath = "/site/notes/readme.txt";
  request.Sources = "hello";
  Q2WFileListForBuffer buffer(&request);
  buffer.Build("", "");
  EXPECT_EQ(request.RemotePath, "/site/notes");
  ASSERT_EQ(buffer.GetCount(false), 1);
  EXPECT_EQ(buffer.Items()[0]->GetName(), "readme.txt");
  EXPECT_EQ(buffer.TotalBytes, 5);

  std::string root = testenv::MakeTempDir("one");
  MakeFile(root + "/f.bin", 9);
  TransferRequest one;
  // LocalFolder has no trailing slash here, yet f.bin must still be found and sized.
  one.LocalFolder = wxString::FromUTF8(root.c_str());
  one.Sources = "f.bin";
  one.RemotePath = "/site/";
  Q2WFileListForFile file(&one);
  file.Build("", "");
  ASSERT_EQ(file.GetCount(false), 1);
  // The single-file builder gives its item id 0.
  EXPECT_EQ(file.Items()[0]->Id, 0);
  EXPECT_EQ(file.Items()[0]->Kind, ITEM_FILE);
  EXPECT_EQ(file.TotalBytes, 9);  // the manifest announces the real size

  // With an empty request the builder still makes one item, a buffer, and nothing counts as done.
  TransferRequest noTarget;
  Q2WFileListForFile empty(&noTarget);
  empty.Build("", "");
  EXPECT_EQ(empty.Items()[0]->Kind, ITEM_BUFFER);
  EXPECT_EQ(empty.GetDoneBytes(), 0);
}
