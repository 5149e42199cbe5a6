/*
 * Tests how project pictures are read, stored, judged and found. ImageInfo::Read takes a kind and
 * a size from a header. ProjectImages::Add stores bytes in FolderPath under a name derived from
 * their content, and TakeOutInline, Referenced and Shown deal with picture addresses in page text.
 * JudgeStart, JudgeOutgoing and TakeFrom decide on first bytes, on outgoing pictures and on a
 * received project's images folder. Each test makes its own temporary folder, so FilesIn counts
 * only that test's files, and refusals are compared by their exact reason text.
 */
#include "core/ImageInfo.h"
#include "core/ProjectImages.h"

#include "PictureBytes.h"
#include "TestEnv.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fs = boost::filesystem;
using namespace picturetest;

namespace {

// Finds the stored file behind an address by dropping its first 7 characters, the length of
// "images/", by count alone; the address must therefore begin with that folder.
std::string Stored(const ProjectImages& images, const std::string& address) {
  return testenv::ReadFile(images.FolderPath() + "/" + address.substr(std::string("images/").size()));
}

using testenv::FilesIn;

// A file's first bytes (all of them when whole) and what a judge of them
// answers.
struct FirstBytes {
  const char* name;
  std::string bytes;
  // True when bytes holds the entire file, so a judge must decide from them instead of asking for
  // more.
  bool whole;
  // The size of the whole file, which may be far larger than bytes; size limits and frame counts
  // are weighed against it, not against the bytes at hand.
  uint64_t fileSize;
  // The expected answer; why is compared only when this is Refused.
  ProjectImages::Start start;
  std::string why;  // when refused
};

// judge(case, why) over each case: its answer, and the reason of a refusal.
template <size_t N, class Judge>
void ExpectJudged(const FirstBytes (&cases)[N], Judge judge) {
  // why is streamed on a mismatch of the answer, so an unexpected refusal shows its reason; it is
  // compared only for refusals, since the cases give no reason for the other answers.
  for (const FirstBytes& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(judge(c, why), c.start) << why;
    if (c.start == ProjectImages::Start::Refused) {
      EXPECT_EQ(why, c.why);
    }
  }
}

}  // namespace

// Each case gives a header and either the kind and size Read must report, or read set to false, in
// which case info is not looked at.
TEST(ImageInfo, KindAndSizeFromTheHeader) {
  struct Case {
    const char* name;
    std::string bytes;
    bool read;
    std::string extension;
    uint32_t width, height;
  };
  // The start of a RIFF container that the three WebP cases share; each case appends its own chunk
  // after it.
  const std::string riff = "RIFF" + Le32(100) + "WEBP";
  // "BM" and 12 zero bytes, so the Le32 fields that each case appends begin at offset 14.
  const std::string bmpHead = "BM" + std::string(12, '\0');
  const Case cases[] = {
      {"png", Png(4000, 3000), true, "png", 4000, 3000},
      {"huge png", Png(30000, 30000), true, "png", 30000, 30000},
      {"jpeg after an APP0 segment", Jpeg(4000, 3000), true, "jpg", 4000, 3000},
      {"jpeg with fill bytes before the frame", std::string("\xff\xd8\xff\xff\xc2\x00\x11\x08\x00\x02\x00\x03", 12),
       true, "jpg", 3, 2},
      {"gif", "GIF89a" + Le16(320) + Le16(200), true, "gif", 320, 200},
      {"webp extended", riff + "VP8X" + Le32(10) + Le32(0) + std::string("\x1f\x03\x00\x57\x02\x00", 6), true, "webp",
       800, 600},
      {"webp lossless", riff + "VP8L" + Le32(10) + "\x2f" + Le32(99 | (49u << 14)), true, "webp", 100, 50},
      {"webp lossy", riff + "VP8 " + Le32(10) + std::string("\x00\x00\x00\x9d\x01\x2a", 6) + Le16(64) + Le16(48),
       true, "webp", 64, 48},
      {"bmp stored top down", bmpHead + Le32(40) + Le32(30) + Le32(static_cast<uint32_t>(-20)), true, "bmp", 30, 20},
      {"png cut inside IHDR", Png(10, 10).substr(0, 20), false, "", 0, 0},
      {"png of no pixels", Png(0, 10), false, "", 0, 0},
      {"jpeg without a frame", std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10), false, "", 0, 0},
      {"jpeg segment running past the end", std::string("\xff\xd8\xff\xe0\xff\xff", 6), false, "", 0, 0},
      {"text", "just some words", false, "", 0, 0},
      {"empty", "", false, "", 0, 0},
      {"RIFF that is no WebP", "RIFF" + Le32(4) + "WAVEfmt ", false, "", 0, 0},
  };
  // In the top-down BMP case the height is written as -20 cast to uint32_t, and Read must report
  // 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageInfo info;
    // The return value is checked for every case, including the cut, empty and damaged headers;
    // kind and size are checked only where reading must succeed.
    EXPECT_EQ(ImageInfo::Read(c.bytes.data(), c.bytes.size(), info), c.read);
    if (!c.read) continue;
    EXPECT_EQ(info.extension, c.extension);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
  }
}

TEST(ProjectImages, APictureIsStoredOnceUnderItsContent) {
  const ProjectImages images(testenv::MakeTempDir("images"));
  const std::string photo = Jpeg(4000, 3000, 4096);
  std::string first, second, other, error;
  // Adding the same bytes twice must give the same address, and by the count at the end, a single
  // stored file.
  ASSERT_TRUE(images.Add(photo.data(), photo.size(), first, error)) << error;
  ASSERT_TRUE(images.Add(photo.data(), photo.size(), second, error)) << error;
  const std::string png = Png(10, 10);
  ASSERT_TRUE(images.Add(png.data(), png.size(), other, error)) << error;
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
  // substr(7) drops the "images/" prefix so IsImageName sees the bare name.
  EXPECT_TRUE(ProjectImages::IsImageName(first.substr(7))) << first;
  EXPECT_EQ(first.substr(first.size() - 4), ".jpg");
  EXPECT_EQ(Stored(images, first), photo);
  // Two files: the photo, stored once despite two adds, and the png.
  EXPECT_EQ(FilesIn(images.FolderPath()), 2u);
}

TEST(ProjectImages, WhatIsNoPictureOrTooBigIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  // A real JPEG header padded to one byte over kMaxBytes, so the byte limit refuses it rather than
  // the pixel count; the expected text calls it 51 MB.
  std::string big = Jpeg(4000, 3000);
  big.resize(ProjectImages::kMaxBytes + 1);
  const Case cases[] = {
      {"empty", "", "That file is empty."},
      {"text", "just some words, not a picture", "That file is not an image."},
      {"too many pixels", Png(30000, 30000), "The image is 30000 x 30000 pixels; a project takes images up to 100 megapixels."},
      {"too many bytes", big, "The image is 51 MB; a project takes images up to 50 MB."},
      {"damaged", std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10), "The image is damaged: its size cannot be read."},
  };
  // One folder serves every case, so the count at the end shows that no refusal left a file
  // behind.
  const ProjectImages images(testenv::MakeTempDir("images"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string address, error;
    EXPECT_FALSE(images.Add(c.bytes.data(), c.bytes.size(), address, error));
    EXPECT_EQ(error, c.error);
    // A refused add leaves the address empty.
    EXPECT_TRUE(address.empty());
  }
  EXPECT_EQ(FilesIn(images.FolderPath()), 0u);
}

// An SVG could not become a picture of a project ("That file is not an
// image."): one a browser shows is stored as it came, named by its content,
// whether the user adds it or a received project holds it; a compressed one
// and one without the SVG namespace are refused with their reason.
TEST(ProjectImages, AnSvgIsAPictureAsABrowserShowsIt) {
  // Three leading bytes, an XML declaration and a CRLF come before the root; Add must accept all
  // of it and store every byte unchanged.
  const std::string logo = "\xef\xbb\xbf<?xml version=\"1.0\"?>\r\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "viewBox=\"0 0 8 8\">\n<circle cx=\"4\" cy=\"4\" r=\"4\"/></svg>\n";
  const ProjectImages images(testenv::MakeTempDir("images"));
  std::string address, error;
  ASSERT_TRUE(images.Add(logo.data(), logo.size(), address, error)) << error;
  // The name comes from the content with the svg extension, as PictureName computes it.
  EXPECT_EQ(address, "images/" + PictureName(logo, "svg"));
  EXPECT_EQ(ProjectImages::NameOf(address), PictureName(logo, "svg"));
  EXPECT_EQ(Stored(images, address), logo) << "its bytes as they came";
  EXPECT_EQ(ProjectImages::Referenced("<img src=\"" + address + "\">"), std::set<std::string>{PictureName(logo, "svg")});

  const struct {
    const char* name;
    std::string bytes;
    std::string why;
  } refused[] = {
      {"compressed", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "not inflated",
       "That file is compressed, as an .svgz is: browsers do not show a compressed SVG from a web site's folder. "
       "Save it as a plain .svg and choose that."},
      {"no namespace", "<svg width=\"8\" height=\"8\"><rect/></svg>",
       "That SVG's root element is not in the SVG namespace (xmlns=\"http://www.w3.org/2000/svg\"): browsers do "
       "not show it."},
      {"another root", "<html xmlns=\"http://www.w3.org/1999/xhtml\"></html>", "That file is not an image."},
      {"ends before its root", "<?xml version=\"1.0\"?><!-- a comment", "That file is not an image."},
  };
  // After these refusals the folder must still hold only the logo.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    std::string refusedAddress, why;
    EXPECT_FALSE(images.Add(c.bytes.data(), c.bytes.size(), refusedAddress, why));
    EXPECT_EQ(why, c.why);
  }
  EXPECT_EQ(FilesIn(images.FolderPath()), 1u);

  // A received project's SVG passes the same checks.
  const ProjectImages other(testenv::MakeTempDir("images"));
  const std::string received = testenv::MakeTempDir("received");
  fs::create_directories(received + "/images");
  testenv::WriteFile(received + "/images/" + PictureName(logo, "svg"), logo);
  // The no-namespace case reused, so TakeFrom must give the same reason that Add gave for it.
  const std::string bare = refused[1].bytes;
  testenv::WriteFile(received + "/images/" + PictureName(bare, "svg"), bare);
  // TakeFrom returns only what it left out: the logo is written under its name in other's folder,
  // and the bare SVG is reported by its address inside the received project.
  const std::vector<ProjectImages::LeftOut> left = other.TakeFrom(received);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].address, "images/" + PictureName(bare, "svg"));
  EXPECT_EQ(left[0].why, refused[1].why);
  EXPECT_EQ(testenv::ReadFile(other.FolderPath() + "/" + PictureName(logo, "svg")), logo);

  // An open judges a long start as it comes.
  ImageInfo info;
  std::string why;
  // Puts 100000 spaces between the declaration and the root. logo.substr(3 + 21) skips the logo's
  // three leading bytes and its 21-character declaration, so the text goes on from the CRLF.
  const std::string start = "<?xml version=\"1.0\"?>" + std::string(100000, ' ') + logo.substr(3 + 21);
  // With only 50000 bytes of a larger file and whole false, the root has not been seen yet, so the
  // answer must be NeedsMore rather than a refusal. Given the whole text, the answer is Acceptable
  // and info names svg.
  EXPECT_EQ(ProjectImages::JudgeStart(start.data(), 50000, false, start.size(), info, why),
            ProjectImages::Start::NeedsMore);
  EXPECT_EQ(ProjectImages::JudgeStart(start.data(), start.size(), true, start.size(), info, why),
            ProjectImages::Start::Acceptable)
      << why;
  EXPECT_EQ(info.extension, "svg");
}

// Whether an open may write a picture is judged on its first bytes: its
// kind and size within the limits.
TEST(ProjectImages, AFilesFirstBytesTellWhetherItMayBeWritten) {
  using Start = ProjectImages::Start;
  // 1 << 20, or 1048576 bytes.
  const uint64_t kMib = 1u << 20;
  // A PNG start cut to 33 bytes, then an acTL chunk of length 8 whose frame count is 0x10000000,
  // the 268435456 in the expected refusal.
  const std::string apngStart = Png(640, 480, 0).substr(0, 33) + Be32(8) + "acTL" + Be32(0x10000000) + Be32(0);
  // Cases to note. Zeros are refused on first bytes even though whole is false. A PNG header is
  // Acceptable without its remaining bytes. The same APNG start is refused for a file of 123 bytes
  // but accepted for one of 0x10000000 * 38 bytes, so its claimed frame count is weighed against
  // fileSize.
  const FirstBytes cases[] = {
      {"zeros", std::string(64 << 10, '\0'), false, 48 * kMib, Start::Refused, "That file is not an image."},
      {"png header, then zeros", Png(64, 64, 0) + std::string(64 << 10, '\0'), false, 48 * kMib, Start::Acceptable,
       ""},
      {"jpeg whose frame lies further on", Jpeg(4000, 3000).substr(0, 20), false, kMib, Start::NeedsMore, ""},
      {"jpeg that ends before its frame", Jpeg(4000, 3000).substr(0, 20), true, 20, Start::Refused,
       "The image is damaged: its size cannot be read."},
      {"jpeg of 12 megapixels", Jpeg(4000, 3000), false, 8 * kMib, Start::Acceptable, ""},
      {"gif of 320 x 200", Gif(320, 200, GifFrame(0, 0, 320, 200)), false, kMib, Start::Acceptable, ""},
      {"png above the limit", Png(30000, 30000, 0), false, kMib, Start::Refused,
       "The image is 30000 x 30000 pixels; a project takes images up to 100 megapixels."},
      {"apng claiming more frames than the file holds", apngStart, false, 123, Start::Refused,
       "The image claims 268435456 frames, more than its 123 bytes can hold."},
      {"apng claiming frames a large file could hold", apngStart, false, 0x10000000ULL * 38, Start::Acceptable, ""},
  };
  // A fresh ImageInfo for each case, so one judgment cannot see another's results.
  ExpectJudged(cases, [](const FirstBytes& c, std::string& why) {
    ImageInfo info;
    return ProjectImages::JudgeStart(c.bytes.data(), c.bytes.size(), c.whole, c.fileSize, info, why);
  });
}

// A received project's export wrote gigabytes of pictures no browser shows:
// true headers followed by zeros. What goes out is judged by the program's
// one judge of pictures (the picture helper's decode, here a stand-in that
// takes the bytes it is told): first within the limits an open takes a
// picture by, from its first bytes, then whole by the judge, whose reason
// is the user's. Without a judge, the header's checks alone.
TEST(ProjectImages, WhatGoesOutIsWhatTheJudgeDecodes) {
  using Start = ProjectImages::Start;
  const uint64_t kMib = 1u << 20;
  // Decodes all but bytes that end in zeros; counts what it was asked.
  struct StandIn : PictureJudge {
    // Records every call, so the test can see whether the judge was asked and with which bytes; it
    // refuses any nonempty input that ends in a zero byte, with the reason "no picture".
    bool IsPicture(const char* bytes, size_t size, std::string& why) const override {
      asked.push_back(std::string(bytes, size));
      if (size > 0 && bytes[size - 1] == '\0') {
        why = "no picture";
        return false;
      }
      return true;
    }
    // mutable because IsPicture is const and still appends each call.
    mutable std::vector<std::string> asked;
  };
  const std::string jpeg = Jpeg(4000, 3000);
  // A valid JPEG followed by 1000 zeros: the header checks pass, and only the judge can refuse it.
  const std::string zeros = jpeg + std::string(1000, '\0');
  const struct {
    const char* name;
    std::string bytes;
    bool whole;
    uint64_t fileSize;
    bool judged;  // else the judge is not asked
    Start start;
    std::string why;
  } cases[] = {
      {"a picture's first bytes: the judge sees it whole", jpeg, false, 8 * kMib, false, Start::NeedsMore, ""},
      {"a picture, whole", jpeg, true, jpeg.size(), true, Start::Acceptable, ""},
      {"a header followed by zeros, whole", zeros, true, zeros.size(), true, Start::Refused, "no picture"},
      {"above the limit", jpeg, false, 51 * kMib, false, Start::Refused,
       "The image is 51 MB; a project takes images up to 50 MB."},
      {"no picture's header", std::string(1000, '\0'), true, 1000, false, Start::Refused, "That file is not an image."},
      {"more pixels than a project takes", Jpeg(20000, 20000), true, 1000, false, Start::Refused,
       "The image is 20000 x 20000 pixels; a project takes images up to 100 megapixels."},
  };
  // A fresh judge for each case keeps asked per case. When whole is false, the judge is never
  // asked, because it sees only whole pictures. A byte limit, a missing header or a pixel limit
  // refuses before the judge is asked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn judge;
    std::string why;
    EXPECT_EQ(ProjectImages::JudgeOutgoing(c.bytes.data(), c.bytes.size(), c.whole, c.fileSize, why, &judge), c.start)
        << why;
    if (c.start == Start::Refused) EXPECT_EQ(why, c.why);
    // The judge is asked once, with exactly the case's bytes, when judged is true, and not at all
    // otherwise.
    EXPECT_EQ(judge.asked, c.judged ? std::vector<std::string>{c.bytes} : std::vector<std::string>());
    // Without a judge: the header's checks, on the first bytes.
    why.clear();
    // With nullptr the header's own refusals remain, but a case the judge would decide, or a start
    // that needs more bytes, becomes Acceptable. For example, the header followed by zeros passes
    // on its header alone.
    EXPECT_EQ(ProjectImages::JudgeOutgoing(c.bytes.data(), c.bytes.size(), c.whole, c.fileSize, why, nullptr),
              c.judged || c.start == Start::NeedsMore ? Start::Acceptable : c.start);
  }
}

// What an open writes of a project file's pictures is bounded by the
// file's size: a file of a megabyte or two (zeros inflate a thousand fold)
// writes a bounded amount, while photos, which do not compress, and a
// few pictures heavy with metadata open whole.
TEST(ProjectImages, WhatAnOpenMayWriteGrowsWithTheFilesSize) {
  const uint64_t kMib = 1u << 20;
  struct Case {
    const char* name;
    uint64_t fileBytes;
    uint64_t atLeast;
    uint64_t below;
  };
  // An empty file still allows at least 48 MiB, for a dozen pictures of 4 MB, but less than 256
  // MiB. A file of 1 GiB allows at least its own size, and UINT64_MAX must give at least
  // UINT64_MAX, so the bound must not overflow.
  const Case cases[] = {
      {"an empty file: a dozen pictures of 4 MB of metadata", 0, 48 * kMib, 256 * kMib},
      {"a file of 1 MB", kMib, 48 * kMib, 256 * kMib},
      {"a file of 2 MB", 2 * kMib, 48 * kMib, 256 * kMib},
      {"a file of 1 GB of photos", 1024 * kMib, 1024 * kMib, UINT64_MAX},
      {"the largest file", UINT64_MAX, UINT64_MAX, UINT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t most = ProjectImages::MostOpenedBytes(c.fileBytes);
    EXPECT_GE(most, c.atLeast);
    // A below of UINT64_MAX means the case has no upper bound.
    if (c.below != UINT64_MAX) {
      EXPECT_LT(most, c.below);
    }
  }
}

TEST(ProjectImages, InlinePicturesOfSrcAttributesBecomeFiles) {
  const std::string png = Png(2, 2);
  const std::string jpeg = Jpeg(3, 3);
  const std::string png64 = "data:image/png;base64," + Base64(png);
  const std::string jpeg64 = "data:image/jpeg;base64," + Base64(jpeg);
  const ProjectImages images(testenv::MakeTempDir("images"));
  std::string pngAddress, jpegAddress, error;
  ASSERT_TRUE(images.Add(png.data(), png.size(), pngAddress, error));
  // The PNG and JPEG are added first, so the inline copies must map onto these same addresses.
  ASSERT_TRUE(images.Add(jpeg.data(), jpeg.size(), jpegAddress, error));
  struct Case {
    const char* name;
    std::string html;
    std::string expected;
  };
  const std::string svg = "data:image/svg+xml;base64," + Base64("<svg/>");
  const Case cases[] = {
      {"double quotes", "<img src=\"" + png64 + "\">", "<img src=\"" + pngAddress + "\">"},
      {"single quotes, blanks and capitals", "<IMG alt='x' SRC = '" + jpeg64 + "'>",
       "<IMG alt='x' SRC = '" + jpegAddress + "'>"},
      {"the same picture twice", "<img src=\"" + png64 + "\"><p>t</p><img src=\"" + png64 + "\">",
       "<img src=\"" + pngAddress + "\"><p>t</p><img src=\"" + pngAddress + "\">"},
      {"an svg stays", "<img src=\"" + svg + "\">", "<img src=\"" + svg + "\">"},
      {"text that is no attribute stays", "<p>" + png64 + "</p>", "<p>" + png64 + "</p>"},
      {"another attribute stays", "<img data-src=\"" + png64 + "\">", "<img data-src=\"" + png64 + "\">"},
      {"broken base64 stays", "<img src=\"data:image/png;base64,iVBO*\">", "<img src=\"data:image/png;base64,iVBO*\">"},
      {"not base64 stays", "<img src=\"data:image/png,abc\">", "<img src=\"data:image/png,abc\">"},
      {"no picture inside stays", "<img src=\"data:image/png;base64," + Base64("words") + "\">",
       "<img src=\"data:image/png;base64," + Base64("words") + "\">"},
      {"an unclosed attribute stays", "<img src=\"" + png64, "<img src=\"" + png64},
  };
  // Each case rewrites a copy in place with the same images. The count of 2 at the end shows that
  // the inline pictures reused the files Add wrote and that the refused cases stored nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string html = c.html;
    images.TakeOutInline(html);
    EXPECT_EQ(html, c.expected);
  }
  EXPECT_EQ(FilesIn(images.FolderPath()), 2u);
  EXPECT_EQ(Stored(images, pngAddress), png);
}

TEST(ProjectImages, ReferencedNamesOnlyThePicturesFolder) {
  const std::string a(64, 'a');
  const std::string b(64, 'b');
  // Of six srcs only two name the pictures folder in this program's form, 64 characters and a
  // known extension. The other/images/ path, the .jpgx extension and the 63-character name are
  // left out, and the repeated a.jpg appears once in the set.
  const std::string text = "<img src=\"images/" + a + ".jpg\"><img src='images/" + b + ".png'>" +
                           "<img src=\"other/images/" + b + ".gif\"><img src=\"images/" + a + ".jpgx\">" +
                           "<img src=\"images/" + a.substr(1) + ".png\"><img src=\"images/" + a + ".jpg\">";
  EXPECT_EQ(ProjectImages::Referenced(text), (std::set<std::string>{a + ".jpg", b + ".png"}));
}

// A picture address in text blocked every save: what the pages show is the
// src of an element, as the take-out's tokenizer reads it.
TEST(ProjectImages, OnlyTheSrcOfAnElementShowsAPicture) {
  const std::string address = "images/" + std::string(64, 'c') + ".png";
  const struct {
    const char* name;
    std::string html;
    bool shown;
  } cases[] = {
      {"an image", "<p><img alt=x src=\"" + address + "\"></p>", true},
      {"unquoted, blanks around", "<img src = " + address + " >", true},
      {"capitals", "<IMG SRC='" + address + "'>", true},
      {"a paragraph", "<p>" + address + "</p>", false},
      {"a comment", "<!-- <img src=\"" + address + "\"> -->", false},
      {"a script string", "<script>var s = \"<img src='" + address + "'>\";</script>", false},
      {"a link", "<a href=\"" + address + "\">photo</a>", false},
      {"another attribute", "<img data-src=\"" + address + "\">", false},
      {"a text area", "<textarea><img src=\"" + address + "\"></textarea>", false},
      {"after values holding the other quote, a tag and src", "<img alt='say \"src=x\" <b>' title=\"it's\" src=" + address + ">",
       true},
      {"inside another attribute's value", "<img alt=\"<img src='" + address + "'>\">", false},
  };
  // Referenced and Shown must agree on where a picture is shown, only in the src of an element.
  // Shown gives the address with its folder, while Referenced gives the bare name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProjectImages::Referenced(c.html).size(), c.shown ? 1u : 0u);
    EXPECT_EQ(ProjectImages::Shown(c.html), c.shown ? std::set<std::string>{address} : std::set<std::string>{});
  }
  // Another spelling is shown as written, and is no name of this program.
  const std::string other = "images/" + std::string(64, 'C') + ".PNG";
  // The uppercase spelling is shown as written, but Referenced does not count it, since it is no
  // name this program gives.
  EXPECT_EQ(ProjectImages::Shown("<img src=\"" + other + "\">"), std::set<std::string>{other});
  EXPECT_TRUE(ProjectImages::Referenced("<img src=\"" + other + "\">").empty());
}

// A received project held files named after a photo the user has, with
// other bytes: they were taken by their name alone and then saved, exported
// and shown in place of the user's photo.
TEST(ProjectImages, AReceivedPictureIsTakenOnlyWhenItIsWhatItsNameSays) {
  const std::string photo = Jpeg(640, 480, 4000, 11);
  const std::string photoName = PictureName(photo, "jpg");
  std::string sameSize = Jpeg(640, 480, 4000, 12);
  // Only if the sizes match does the same-size case test bytes alone.
  ASSERT_EQ(sameSize.size(), photo.size());
  const std::string png = Png(20, 20, 100, 13);
  std::string tooBig = Png(20, 20, 100, 14);
  tooBig.resize(ProjectImages::kMaxBytes + 1);
  const std::string tooManyPixels = Png(30000, 30000, 100, 15);
  struct Case {
    const char* name;
    std::string file;  // in the received images folder
    std::string bytes;
    std::string reason;  // "" when it is taken
  };
  const Case cases[] = {
      {"the picture its name says", PictureName(png, "png"), png, ""},
      {"other bytes of the same size", photoName, sameSize, "Its bytes are not the picture its name stands for."},
      {"other bytes of another size", photoName, Jpeg(640, 480, 100, 16),
       "Its bytes are not the picture its name stands for."},
      {"a png named as a jpeg", PictureName(png, "jpg"), png, "It is a picture of the kind png, not jpg."},
      {"over the size limit", PictureName(tooBig, "png"), tooBig,
       "The image is more than 50 MB; a project takes images up to 50 MB."},
      {"over the pixel limit", PictureName(tooManyPixels, "png"), tooManyPixels,
       "The image is 30000 x 30000 pixels; a project takes images up to 100 megapixels."},
      {"no picture", PictureName("words", "gif"), "words", "That file is not an image."},
  };
  for (const Case& c : cases) {
    // Each case runs twice on a fresh folder, first empty and then already holding the user's
    // photo, so a received file named after that photo must never replace it.
    for (bool userHasThePhoto : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (userHasThePhoto ? ", the user's photo there before" : ""));
      const ProjectImages images(testenv::MakeTempDir("images"));
      std::string address, error;
      if (userHasThePhoto) {
        ASSERT_TRUE(images.Add(photo.data(), photo.size(), address, error)) << error;
      }
      const std::string received = testenv::MakeTempDir("received");
      fs::create_directories(received + "/images");
      testenv::WriteFile(received + "/images/" + c.file, c.bytes);
      // Another spelling is never taken under this program's name.
      const std::string upper = "images/" + PictureName(png, "PNG");
      testenv::WriteFile(received + "/" + upper, png);

      std::vector<ProjectImages::LeftOut> refused = images.TakeFrom(received);
      const auto spelled = std::find_if(refused.begin(), refused.end(),
                                        [&](const ProjectImages::LeftOut& r) { return r.address == upper; });
      ASSERT_NE(spelled, refused.end());
      EXPECT_EQ(spelled->why, "Its name is not one this program gives a picture; the project file keeps it as it is.");
      refused.erase(spelled);
      if (c.reason.empty()) {
        // The streamed front() is evaluated only when the expectation fails, which happens only
        // when refused is not empty.
        EXPECT_TRUE(refused.empty()) << refused.front().address;
        EXPECT_EQ(testenv::ReadFile(images.FolderPath() + "/" + c.file), c.bytes);
      } else {
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].address, "images/" + c.file);
        EXPECT_EQ(refused[0].why, c.reason);
        // After a refusal, a file under the case's name exists only when it is the user's photo
        // added beforehand.
        EXPECT_EQ(fs::exists(images.FolderPath() + "/" + c.file), userHasThePhoto && c.file == photoName);
      }
      // Whatever was received, the user's photo keeps its own bytes.
      if (userHasThePhoto) {
        EXPECT_EQ(Stored(images, address), photo);
      }
    }
  }
}

// Choosing the photo again kept a file of the same size under its name,
// whatever its bytes.
TEST(ProjectImages, AddingAPictureAgainStoresItsOwnBytes) {
  const ProjectImages images(testenv::MakeTempDir("images"));
  const std::string photo = Jpeg(640, 480, 4000, 11);
  const std::string name = PictureName(photo, "jpg");
  // A same-size JPEG, a shorter one and an empty file are written in turn under the photo's name.
  // Each time, Add must return the same address and leave the photo's own bytes there.
  for (const std::string& held : {Jpeg(640, 480, 4000, 12), Jpeg(640, 480, 10, 12), std::string()}) {
    SCOPED_TRACE(held.size());
    // Makes sure the folder exists before the first write, ahead of any Add.
    fs::create_directories(images.FolderPath());
    testenv::WriteFile(images.FolderPath() + "/" + name, held);
    std::string address, error;
    ASSERT_TRUE(images.Add(photo.data(), photo.size(), address, error)) << error;
    EXPECT_EQ(address, "images/" + name);
    EXPECT_EQ(Stored(images, address), photo);
  }
}
