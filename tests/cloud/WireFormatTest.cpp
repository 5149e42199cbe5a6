/*
 * Checks the exact JSON that MessageFactory writes for each request, and how JsonDoc decides what
 * counts as a reply. A fixture binds one factory to one TransferRequest in SetUp, so later changes
 * to that request show up in the manifests built afterwards. Upload manifests are built in batches
 * from a Q2WFileList, and each batch is marked as sent before the next one is built. Parsed turns
 * factory text back into a JSON tree, so most tests compare members rather than whole strings.
 */
#include "cloud/JsonDoc.h"
#include "cloud/MessageFactory.h"
#include "cloud/Q2WFileList.h"

#include "text/JsonText.h"

#include <gtest/gtest.h>

namespace {

// A parse failure is only recorded as a non-fatal expectation carrying the text; the root is
// returned either way, so the caller's checks still run and report against it.
Json::Value Parsed(const std::string& text) {
  JsonDoc doc;
  EXPECT_TRUE(doc.ParseQuiet(text)) << text;
  return doc.GetRoot();
}

class WireFormatTest : public ::testing::Test {
 protected:
  TransferRequest request;
  MessageFactory factory;
  // The empty strings leave language, platform and the extra members unset, which is why the
  // connect text below holds empty strings for them.
  void SetUp() override { factory.Init("WVX", "", "0.1", &request, "", "", ""); }

  // A list of n buffer items of one character each.
  void Fill(Q2WFileList& list, int n) {
    for (int i = 0; i < n; ++i) {
      FileItem* item = new FileItem(NextFileItemId(), wxFileName("f.txt"), ITEM_BUFFER, "");
      item->Text = "x";
      list.Add(item);
    }
  }
};

}  // namespace

// The connect text is compared byte for byte: its keys come out in sorted order, with message id
// 100 and a closing newline. Once a session id is set, the user-info message carries it with
// message id 100000 and leaves out client_version.
TEST_F(WireFormatTest, ConnectTextIsExactUntilASessionIdArrives) {
  EXPECT_EQ(factory.BuildConnect(),
            "{\"application_id\":\"WVX\",\"application_version\":\"0.1\",\"client_version\":1,"
            "\"language\":\"\",\"message_id\":100,\"message_version\":1,\"platform\":\"\","
            "\"platform_version\":\"\"}\n");
  factory.SetSessionId("s1");
  Json::Value info = Parsed(factory.BuildUserInfo());
  EXPECT_EQ(info["session_id"].asString(), "s1");
  EXPECT_EQ(info["message_id"].asInt(), 100000);
  EXPECT_FALSE(info.isMember("client_version"));
}

TEST_F(WireFormatTest, RequestBodies) {
  Json::Value del = Parsed(factory.BuildDelete(3, "/a b"));
  EXPECT_EQ(del["qvault_account"].asInt(), 3);
  EXPECT_EQ(del["recursive"].asInt(), 1);
  Json::Value mk = Parsed(factory.BuildMakeFolder(3, "/d", "755"));
  EXPECT_EQ(mk["mode"].asString(), "755");
  Json::Value mv = Parsed(factory.BuildMove(3, "/a", "/b"));
  EXPECT_EQ(mv["new_path"].asString(), "/b");
  Json::Value first = Parsed(factory.BuildDownloadManifest(true, 4, wxString::FromUTF8("/s\xc3\xa9"), -1));
  EXPECT_FALSE(first.isMember("page"));
  EXPECT_EQ(first["hash"].asInt(), 1);
  EXPECT_EQ(first["path"].asString(), "/s\xc3\xa9");
  EXPECT_EQ(Parsed(factory.BuildDownloadManifest(false, 4, "/", 2))["page"].asInt(), 2);
  EXPECT_EQ(Parsed(factory.BuildClose(3))["reason_code"].asInt(), 3);
}

TEST_F(WireFormatTest, ManifestBatchesOfFifteen) {
  struct Case {
    int items;
    std::vector<int> batches;  // entries per manifest; -1 = no "files" member
  } cases[] = {{15, {15, -1}}, {16, {15, 1}}, {40, {15, 15, 10}}, {0, {-1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    Q2WFileList list(&request);
    Fill(list, c.items);
    // The flag is reset here because the fixture's factory is shared by every case in the loop.
    factory.SetLastBatchSent(false);
    for (size_t i = 0; i < c.batches.size(); ++i) {
      ASSERT_FALSE(factory.LastBatchSent());
      Json::Value m = Parsed(factory.BuildUploadManifest(list, 9, c.items));
      EXPECT_EQ(m["bytes_total"].asString(), std::to_string(c.items));
      if (c.batches[i] < 0)
        EXPECT_FALSE(m.isMember("files"));
      else
        EXPECT_EQ(int(m["files"].size()), c.batches[i]);
      bool last = i + 1 == c.batches.size();
      EXPECT_EQ(m["last"].asInt(), last ? 1 : 0);
      EXPECT_EQ(factory.LastBatchSent(), last);
      list.MarkRequestSent(100 + i);
    }
    for (FileItem* item : list.Items()) EXPECT_EQ(item->State, ITEM_REQUESTED);
  }
}

TEST_F(WireFormatTest, UploadEntryFields) {
  Q2WFileList list(&request);
  FileItem* folder = new FileItem(NextFileItemId(), wxFileName::DirName("/tmp/layouts"), ITEM_FOLDER, "");
  FileItem* text = new FileItem(NextFileItemId(), wxFileName("a.ZIP"), ITEM_BUFFER, "0666");
  text->Text = "abc";
  text->Flags = ITEM_ARCHIVE;
  text->SetRemoteFolder("", "css");
  text->DuplicateMark = "new name";
  list.Add(folder);
  list.Add(text);

  request.RemotePath = "/site/";
  request.Flags = TRF_KEEP_DUPLICATES;
  // 5 << 30 is 5368709120, which does not fit in 32 bits. bytes_total is a string, so the full
  // value comes through.
  Json::Value m = Parsed(factory.BuildUploadManifest(list, 1, int64_t(5) << 30));
  EXPECT_EQ(m["bytes_total"].asString(), "5368709120");
  const Json::Value& f = m["files"][0];
  EXPECT_EQ(f["type"].asString(), "folder");
  EXPECT_EQ(f["name"].asString(), "layouts");
  // A folder's path is the request's remote path as it stands. The buffer item's path appends its
  // remote folder "css" and a slash.
  EXPECT_EQ(f["path"].asString(), "/site/");
  EXPECT_EQ(f["hash"].asString(), "");
  EXPECT_EQ(f["copy_when_exists"].asInt(), 2);
  const Json::Value& t = m["files"][1];
  EXPECT_EQ(t["type"].asString(), "file");
  EXPECT_EQ(t["path"].asString(), "/site/css/");
  EXPECT_EQ(t["hash"].asString(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(t["size"].isInt());
  EXPECT_EQ(t["size"].asInt(), 3);
  EXPECT_EQ(t["writable"].asInt(), 1);
  EXPECT_EQ(t["archive"].asInt(), 1);
  EXPECT_EQ(t["copy_when_exists"].asInt(), 1);
  EXPECT_EQ(t["id"].asInt(), text->Id);

  Q2WFileList second(&request);
  FileItem* item = new FileItem(NextFileItemId(), wxFileName("b"), ITEM_BUFFER, "");
  item->SetRemoteFolder("", "css");
  second.Add(item);
  request.RemotePath = "";
  request.Flags = 0;
  Json::Value n = Parsed(factory.BuildUploadManifest(second, 1, 0));
  // An empty remote path still yields a path that starts with a slash.
  EXPECT_EQ(n["files"][0]["path"].asString(), "/css/");
  EXPECT_FALSE(n["files"][0].isMember("copy_when_exists"));
  EXPECT_EQ(n["files"][0]["writable"].asInt(), 0);
}

TEST_F(WireFormatTest, ExtraMembersFillOnlyWhatTheRequestLacks) {
  factory.Init("WVX", "", "0.1", &request, R"({"100":{"language":"de","x":1},"all":{"x":2,"y":3,"message_id":5}})", "",
               "");
  Json::Value c = Parsed(factory.BuildConnect());
  // Body members win over extras. For x, the "100" entry beats "all". The y member comes only from
  // "all", and its message_id of 5 is ignored.
  EXPECT_EQ(c["language"].asString(), "");  // a body member replaces the extra one
  EXPECT_EQ(c["x"].asInt(), 1);
  EXPECT_EQ(c["y"].asInt(), 3);
  EXPECT_EQ(c["message_id"].asInt(), 100);
}

TEST(JsonDocTest, WhatCountsAsAReply) {
  JsonDoc doc;
  // Leading whitespace is enough for the text not to count as a reply.
  EXPECT_FALSE(doc.SelectMember(" {\"response\":{}}", "response"));
  EXPECT_FALSE(doc.SelectMember("\n{\"response\":{}}", "response"));
  EXPECT_FALSE(doc.SelectMember("{}", "response"));
  EXPECT_FALSE(doc.IsValid());
  EXPECT_FALSE(doc.SelectMember("{\"response\":", "response"));
  wxString errors;
  EXPECT_TRUE(doc.GetParseErrors(errors));
  EXPECT_FALSE(errors.empty());

  EXPECT_TRUE(doc.SelectMember("{\"response\":{\"message_id\":100100,\"status\":\"success\"}}", "response"));
  EXPECT_EQ(doc.GetReplyId(), 100100);
  EXPECT_EQ(doc.GetRoot()["status"].asString(), "success");
  EXPECT_FALSE(doc.GetParseErrors(errors));

  EXPECT_FALSE(doc.SelectMember("{\"headers\":{\"message_id\":5}}", "response"));
  EXPECT_TRUE(doc.SelectMember("{\"headers\":{\"message_id\":5}}", "headers"));
  // The selected member holds message_id 5, yet the reply id is still -1.
  EXPECT_EQ(doc.GetReplyId(), -1);

  EXPECT_TRUE(doc.SelectMember("{\"response\":{\"message_id\":\"abc\"}}", "response"));
  EXPECT_EQ(doc.GetReplyId(), -1);  // a wrong type is no id
  EXPECT_TRUE(doc.SelectMember("{\"response\":[1]}", "response"));
  EXPECT_EQ(doc.GetReplyId(), -1);

  // Deep nesting is refused, not thrown.
  std::string deep(5000, '[');
  // 5000 open brackets make SelectMember return false rather than throw.
  EXPECT_FALSE(doc.SelectMember("{\"response\":" + deep, "response"));
}
