// The take-out of inline pictures, from a page's html and from a whole
// project.json read in pieces: only an element's src attribute is taken
// out, everything else stays byte for byte, and each picture is held to the
// limits of a picture the user chooses.
#include "core/InlineImageFilter.h"
#include "core/ProjectImages.h"
#include "core/Sha256.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include "BoundedChild.h"
#include "PictureBytes.h"
#include "TestEnv.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace fs = boost::filesystem;
using namespace picturetest;

namespace {

using testenv::FilesIn;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The text through a filter, handed over in pieces of `piece` bytes with
// what a piece leaves unused handed in again, as a file is read.
std::string Filtered(const ProjectImages& images, InlineImageFilter::Text kind, const std::string& text, size_t piece,
                     std::vector<ProjectImages::LeftOut>* leftOut = nullptr) {
  std::string out;
  InlineImageFilter filter(images, kind, out);
  std::string pending;
  size_t at = 0;
  for (;;) {
    const size_t n = std::min(piece, text.size() - at);
    pending.append(text, at, n);
    at += n;
    const bool last = at == text.size();
    pending.erase(0, filter.Feed(pending.data(), pending.size(), last));
    if (last) break;
  }
  EXPECT_TRUE(pending.empty());
  if (leftOut) *leftOut = filter.LeftOut();
  return out;
}

// A project.json whose pages (a page, its child, their headers) hold html,
// with the same html in members that are no page's text.
std::string ProjectText(const std::string& html) {
  Json::Value project(Json::objectValue);
  project["layout_name"] = html;
  project["classAutoCompletes"]["html"] = html;
  Json::Value page(Json::objectValue);
  page["name"] = html;
  page["html"] = html;
  page["headerContent"] = html;
  Json::Value child(Json::objectValue);
  child["name"] = "child";
  child["html"] = html;
  child["pages"].append(Json::Value(Json::objectValue))["html"] = html;
  page["pages"].append(child);
  project["pages"].append(page);
  return WriteJson(project);
}

// What a filtered project.json holds: the page texts, then the others.
std::vector<std::string> Texts(const std::string& projectJson) {
  Json::Value root;
  EXPECT_TRUE(ParseJsonStrict(projectJson, root)) << projectJson.substr(0, 300);
  const Json::Value& page = root["pages"][0];
  return {page["html"].asString(),          page["headerContent"].asString(),
          page["pages"][0]["html"].asString(), page["name"].asString(),
          root["layout_name"].asString(),   root["classAutoCompletes"]["html"].asString(),
          page["pages"][0]["pages"][0]["html"].asString()};
}

// The same JSON written otherwise, as other writers may: every "/" and "<"
// escaped, and comments between members (the reader takes both).
std::string EscapedOtherwise(const std::string& json) {
  std::string out = Replaced(Replaced(json, "/", "\\/"), "<", "\\u003c");
  return "/* \"pages\": [\"html\" */ // \"\n" + out;
}

}  // namespace

// Only an element's src attribute is a picture; text, comments, script and
// style contents, code samples and other attributes that look like one were
// rewritten too, so the page's text changed when it was opened.
TEST(InlineImageFilter, OnlyAnElementsSrcIsTakenOutAndTheRestStaysByteForByte) {
  const std::string png = Png(2, 2);
  const std::string inlinePng = "data:image/png;base64," + Base64(png);
  const ProjectImages images(testenv::MakeTempDir("images"));
  std::string address, error;
  ASSERT_TRUE(images.Add(png.data(), png.size(), address, error)) << error;
  // {P} stays as it is, {T} is taken out.
  const char* const cases[] = {
      "<p>src=\"{P}\" and src='{P}'</p><img src=\"{T}\">",
      "<!-- <img src=\"{P}\"> --><img src=\"{T}\">",
      "<!-- a -- b -> <img src=\"{P}\"> --!><img src=\"{T}\">",
      "<!--><img src=\"{T}\"><!---><img src=\"{T}\">",
      "<script>var s = '<img src=\"{P}\">'; if (a </scr) b();</script ><img src=\"{T}\">",
      "<SCRIPT type=\"text/javascript\">x = \"<img src='{P}'>\"</Script><img src=\"{T}\">",
      "<style>/* <img src=\"{P}\"> */ a { }</style><img src=\"{T}\">",
      "<pre><code>&lt;img src=\"{P}\"&gt;</code></pre><img src=\"{T}\">",
      "<textarea><img src=\"{P}\"></textarea><title><img src=\"{P}\"></title><img src=\"{T}\">",
      "<!DOCTYPE html src=\"{P}\"><? src=\"{P}\" ?></img src=\"{P}\"><img src=\"{T}\">",
      "<p>1 < 2 src=\"{P}\"</p><img data-src=\"{P}\" alt='src=\"{P}\"' src=\"{T}\">",
      "<IMG alt=x SRC = '{T}'><img src={T} alt=x><img src={T}><img src=\"{T}\"/>",
      "<scripts src=\"{T}\"></scripts><img\nsrc=\"{T}\"\n>",
      "<img src=\"{P}",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    const std::string html = Replaced(Replaced(c, "{P}", inlinePng), "{T}", inlinePng);
    const std::string expected = Replaced(Replaced(c, "{P}", inlinePng), "{T}", address);
    std::string taken = html;
    images.TakeOutInline(taken);
    EXPECT_EQ(taken, expected);

    const std::string json = ProjectText(html);
    for (const std::string& text : {json, EscapedOtherwise(json)}) {
      for (size_t piece : {size_t(1), size_t(5), size_t(7), text.size()}) {
        SCOPED_TRACE(piece);
        const std::vector<std::string> texts = Texts(Filtered(images, InlineImageFilter::Text::ProjectFile, text, piece));
        ASSERT_EQ(texts.size(), 7u);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(texts[i], expected) << "page text " << i;
        for (size_t i = 3; i < 7; ++i) EXPECT_EQ(texts[i], html) << "no page text " << i;
      }
    }
  }
  EXPECT_EQ(FilesIn(images.FolderPath()), 1u);
}

// The take-out read every page character by character, though most hold no
// picture: 59% of an open went there. A page's text seen whole that holds
// neither "data:" nor a "\u" escape (which could spell one) is kept at the
// cost of a search; one cut by the end of a piece is handed back from its
// opening quote to be seen whole, unless it starts the piece. Any other
// text is read as before, so the same spellings are taken out.
TEST(InlineImageFilter, APageIsSeenWholeAndOnlyOneThatMayHoldAPictureIsReadThrough) {
  const std::string png = Png(2, 2);
  const ProjectImages images(testenv::MakeTempDir("images"));
  std::string address, error;
  ASSERT_TRUE(images.Add(png.data(), png.size(), address, error)) << error;
  const std::string picture = "<img src=\"data:image/png;base64," + Base64(png) + "\">";
  const std::string taken = "<img src=\"" + address + "\">";
  const struct {
    const char* what;
    std::string html;
    std::string from, to;  // spelled otherwise in the JSON text
    std::string kept;
  } cases[] = {
      {"no picture", "<p class=\"a\">text</p>", "", "", "<p class=\"a\">text</p>"},
      {"data: outside an src", "<p>data: <a href=\"data:text/plain,x\">x</a></p>", "", "",
       "<p>data: <a href=\"data:text/plain,x\">x</a></p>"},
      {"a picture", picture, "", "", taken},
      {"a picture spelled with escapes", picture, "data:image/", "d\\u0061ta\\u003aimage\\/", taken},
      {"an escape that spells nothing", "<p>\xc3\xa9t\xc3\xa9</p>", "\xc3\xa9", "\\u00e9", "<p>\xc3\xa9t\xc3\xa9</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json::Value project(Json::objectValue);
    project["layout_name"] = "x";
    project["pages"][0]["name"] = "a";
    project["pages"][0]["html"] = c.html;
    const std::string json = c.from.empty() ? WriteJson(project) : Replaced(WriteJson(project), c.from, c.to);
    const size_t quote = json.find("\"html\":\"") + 7;
    for (size_t piece : {size_t(1), size_t(3), quote + 4, json.size()}) {
      SCOPED_TRACE(piece);
      const Json::Value root = ParseJson(Filtered(images, InlineImageFilter::Text::ProjectFile, json, piece));
      EXPECT_EQ(root["pages"][0]["html"].asString(), c.kept);
    }
    // A piece that cuts the page's text hands it back from its quote.
    std::string out;
    InlineImageFilter filter(images, InlineImageFilter::Text::ProjectFile, out);
    EXPECT_EQ(filter.Feed(json.data(), quote + 3, false), quote);
    EXPECT_EQ(out, json.substr(0, quote));
  }
}

// A picture beyond the limits of a chosen photo (50 MB, 100 megapixels, a
// header whose size can be read) is not taken in; it was then replaced by
// an address to a file never written, so an older project lost it. It stays
// inline as it came, named with its reason.
TEST(InlineImageFilter, APictureBeyondTheLimitsStaysInlineByteForByte) {
  const std::string good = Jpeg(640, 480, 2000);
  const struct {
    const char* name;
    std::string bytes;
    std::string extension;
    std::string reason;
  } cases[] = {
      {"over 50 MB", Jpeg(4000, 3000, ProjectImages::kMaxBytes + 1000), "jpg",
       "The image is 51 MB; a project takes images up to 50 MB."},
      {"over 100 megapixels", Png(30000, 30000, 6000), "png",
       "The image is 30000 x 30000 pixels; a project takes images up to 100 megapixels."},
      {"a header without a size", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00", 14) + Noise(40, 3), "jpg",
       "The image is damaged: its size cannot be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProjectImages images(testenv::MakeTempDir("images"));
    const std::string name = Sha256::Of(c.bytes.data(), c.bytes.size()) + "." + c.extension;
    const std::string kept = "<img src=\"data:image/jpeg;base64," + Base64(c.bytes) + "\">";
    const std::string html = kept + "<img src=\"data:image/jpeg;base64," + Base64(good) + "\">";
    for (InlineImageFilter::Text kind : {InlineImageFilter::Text::Html, InlineImageFilter::Text::ProjectFile}) {
      const bool json = kind == InlineImageFilter::Text::ProjectFile;
      Json::Value project;
      project["pages"][0]["html"] = html;
      std::vector<ProjectImages::LeftOut> leftOut;
      const std::string out = Filtered(images, kind, json ? WriteJson(project) : html, 1 << 16, &leftOut);
      const std::string page = json ? json::GetString(ParseJson(out)["pages"][0], "html") : out;
      EXPECT_TRUE(page.compare(0, kept.size(), kept) == 0) << page.substr(0, 200);
      EXPECT_EQ(page.substr(kept.size()), "<img src=\"images/" + Sha256::Of(good.data(), good.size()) + ".jpg\">");
      ASSERT_EQ(leftOut.size(), 1u);
      EXPECT_EQ(leftOut[0].address, "images/" + name);
      EXPECT_EQ(leftOut[0].why, c.reason);
      EXPECT_FALSE(fs::exists(images.FolderPath() + "/" + name));
      EXPECT_EQ(FilesIn(images.FolderPath()), 1u) << "the good one beside it";
    }
  }
}

// The take-out writes no more than its bound of picture bytes together: a
// picture past what is left stays inline byte for byte and is named, one
// already written costs nothing again, and a smaller one after it that fits
// is still taken out.
TEST(InlineImageFilter, PicturesPastWhatMayBeWrittenStayInlineByteForByte) {
  const std::string large = Png(300, 200, 3000, 5);
  const std::string small = Png(30, 20, 500, 6);
  const std::string largeName = Sha256::Of(large.data(), large.size()) + ".png";
  const std::string smallName = Sha256::Of(small.data(), small.size()) + ".png";
  const auto img = [](const std::string& bytes) { return "<img src=\"data:image/png;base64," + Base64(bytes) + "\">"; };
  const std::string html = img(large) + img(large) + img(small);
  const struct {
    const char* name;
    uint64_t bound;
    std::string page;
    std::vector<std::string> pastBound;
  } cases[] = {
      {"all fit", large.size() + small.size(),
       "<img src=\"images/" + largeName + "\"><img src=\"images/" + largeName + "\"><img src=\"images/" + smallName +
           "\">",
       {}},
      {"the same one again costs nothing", large.size(),
       "<img src=\"images/" + largeName + "\"><img src=\"images/" + largeName + "\">" + img(small),
       {"images/" + smallName}},
      {"a smaller one fits after", large.size() - 1, img(large) + img(large) + "<img src=\"images/" + smallName + "\">",
       {"images/" + largeName, "images/" + largeName}},
      {"nothing may be written", 0, html, {"images/" + largeName, "images/" + largeName, "images/" + smallName}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (InlineImageFilter::Text kind : {InlineImageFilter::Text::Html, InlineImageFilter::Text::ProjectFile}) {
      const bool json = kind == InlineImageFilter::Text::ProjectFile;
      const ProjectImages images(testenv::MakeTempDir("images"));
      Json::Value project;
      project["pages"][0]["html"] = html;
      std::string out;
      InlineImageFilter filter(images, kind, out);
      filter.LimitPictureBytes(c.bound, "past it");
      const std::string text = json ? WriteJson(project) : html;
      filter.Feed(text.data(), text.size(), true);
      EXPECT_EQ(json ? json::GetString(ParseJson(out)["pages"][0], "html") : out, c.page);
      std::vector<std::string> past;
      for (const ProjectImages::LeftOut& p : filter.PastBound()) {
        past.push_back(p.address);
        EXPECT_EQ(p.why, "past it");
      }
      EXPECT_EQ(past, c.pastBound);
      EXPECT_TRUE(filter.LeftOut().empty());
      uint64_t written = 0;
      for (const std::string& name : filter.Written()) written += fs::file_size(images.FolderPath() + "/" + name);
      EXPECT_LE(written, c.bound);
    }
  }
}

// Each "src=\"data:image/" without a comma searched on to the end of the
// page: a 48 KB archive of such a page froze the window for minutes. The
// take-out reads each byte once; a slow one would not end within the bound.
TEST(InlineImageFilter, OpeningsWithoutACommaTakeOneReadingEach) {
  std::string html;
  while (html.size() < (16u << 20)) html += "<img src=\"data:image/";
  const std::string json = ProjectText(html);
  const ProjectImages images(testenv::MakeTempDir("images"));
  const auto result = testenv::RunBounded(
      [&] {
        std::string page = html;
        if (images.TakeOutInline(page) != 0 || page != html) return false;
        return Texts(Filtered(images, InlineImageFilter::Text::ProjectFile, json, 1 << 20))[0] == html;
      },
      1ull << 30);
  EXPECT_EQ(result, testenv::ChildResult::True) << testenv::ToText(result);
}

TEST(Base64Decoder, PiecesDecodeAsTheWholeDoes) {
  const std::string bytes = Noise(100, 5);
  const char* const texts[] = {"", "QQ==", "QUI=", "QUJD", "QQ=", "Q===", "QQ=A", "=QQQ", "QU JD", "QUJ", "QQ==QQ=="};
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  all.push_back(Base64(bytes));
  for (const std::string& text : all) {
    SCOPED_TRACE(text);
    std::string whole;
    const bool ok = DecodeBase64Exact(text.data(), text.data() + text.size(), whole);
    for (size_t piece = 1; piece <= 5; ++piece) {
      Base64Decoder decoder;
      std::string out;
      bool fed = true;
      for (size_t at = 0; at < text.size(); at += piece)
        fed = decoder.Feed(text.data() + at, text.data() + std::min(text.size(), at + piece), out) && fed;
      EXPECT_EQ(fed && decoder.Finish(), ok) << piece;
      if (ok) EXPECT_EQ(out, whole);
    }
  }
  std::string out;
  EXPECT_TRUE(DecodeBase64Exact(all.back().data(), all.back().data() + all.back().size(), out));
  EXPECT_EQ(out, bytes);
}
