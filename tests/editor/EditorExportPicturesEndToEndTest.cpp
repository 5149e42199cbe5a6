// The export of a project's pictures in the real program (main window, the
// editor page in QtWebKit, the real receivers and picture helpers), as a
// user exports: File > Export, a folder, the result.
//
// A received file naming pictures that are each a true 4000 x 3000 header
// followed by zeros to 48 MiB exported every one of them whole (1926 MB for
// forty) and said "Project Successfully Exported!": now a picture is
// written only when the helper decodes it, as the canvas shows it, and each
// other one is named and fails the export. An honest picture, however well
// it zips, is written whole. A picture the project's file lacks was left
// out of the export without a word: the result box names it.

#include "EditorQt.h"
#include "LyingPictures.h"
#include "PictureBytes.h"
#include "ReceivedProjects.h"
#include "ZippingPictures.h"

#include "ExportDelegate.h"
#include "ExportShots.h"
#include "GifPictures.h"
#include "EditorNetworkAccess.h"
#include "EditorWebPage.h"
#include "WebBrowser.h"
#include "core/ProjectImages.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTimer>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

constexpr size_t kZerosBytes = 48u << 20;

// The last bytes tell the pictures of one kind apart (each is named by its
// hash).
std::string Padded(std::string start, unsigned index) {
  start.resize(kZerosBytes - 4, '\0');
  return start + picturetest::Le32(index + 1);
}

struct Zeros {
  const char* kind;
  const char* extension;
  std::string (*make)(unsigned index);
};

// Each a 4000 x 3000 header the program's header reader takes, then zeros.
const Zeros kZeros[] = {
    {"a JPEG frame with no scan", "jpg",
     [](unsigned i) {
       const std::string app0 = std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
       const std::string sof = std::string("\xff\xc0\x00\x11\x08\x0b\xb8\x0f\xa0\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
       return Padded(app0 + sof, i);
     }},
    {"a GIF frame of zeros", "gif", [](unsigned i) { return Padded(gifpictures::FrameOfZeros(64), i); }},
    {"a WebP of a VP8X chunk only", "webp", [](unsigned i) { return Padded(picturetest::WebpCanvas(4000, 3000, false), i); }},
    {"a PNG whose IDAT is no zlib stream", "png",
     [](unsigned i) {
       const std::string head = std::string("\x89PNG\r\n\x1a\n", 8) +
                                picturetest::lying::PngChunk("IHDR", picturetest::Be32(4000) + picturetest::Be32(3000) +
                                                            std::string("\x08\x02\x00\x00\x00", 5));
       // The image data: zeros, and the index, under a right check sum.
       std::string data(kZerosBytes - head.size() - 12 - 4, '\0');
       data += picturetest::Le32(i + 1);
       return head + picturetest::lying::PngChunk("IDAT", data);
     }},
    {"an SVG root followed by NUL bytes", "svg",
     [](unsigned i) {
       return Padded("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4000\" height=\"3000\">", i);
     }},
};

using received::SmallPng;

std::string Img(const std::string& address) { return "<img src=\"" + address + "\" alt=\"\">"; }

// The bytes of every file below folder (0 when there is none).
unsigned long long BytesBelow(const std::string& folder) {
  unsigned long long bytes = 0;
  boost::system::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (fs::is_regular_file(it->path(), ec)) bytes += fs::file_size(it->path(), ec);
  return bytes;
}

// What File > Export showed: the result box (its title and list), or the
// boxes' texts when it failed.
struct Result {
  bool boxShown = false;
  QString title;
  QString list;
  std::string alerts;
  std::string folder;  // the site's folder
};

// File > Export into a new folder; waits for the result box or an alert
// saying the project could not be exported.
Result Export(Loomstead& window, const received::BoxAnswerer& boxes) {
  auto* exporter = window.findChild<ExportDelegate*>();
  Result result;
  if (!exporter) return result;
  const std::string out = testenv::MakeTempDir("export");
  exporter->setFolderPrompt([out](QWidget*, const QString&, const QString&) { return QString::fromStdString(out); });
  exporter->setOverwritePrompt([](QWidget*) { return true; });
  const size_t before = boxes.texts().size();
  // The export runs within the trigger, the box after it, however long the
  // pictures took to judge.
  auto seen = std::make_shared<Result>();
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [seen] {
    ExportDelegate* box = programtest::Shown<ExportDelegate>();
    if (!box || !box->isVisible()) return;
    seen->boxShown = true;
    seen->title = box->windowTitle();
    seen->list = box->form()->addressList->isVisible() ? box->form()->addressList->toPlainText() : QString();
    box->accept();
  });
  answer.start(50);
  QElapsedTimer clock;
  clock.start();
  window.ui()->actionExport->trigger();
  qttest::WaitFor(
      [&] {
        return seen->boxShown ||
               boxes.texts().find("could not be exported", before) != std::string::npos;
      },
      3 * testwait::kEventWaitMs);
  answer.stop();
  std::cout << "[ time ] the export took " << clock.elapsed() << " ms" << std::endl;
  result = *seen;
  result.alerts = boxes.texts().substr(before);
  result.folder = out + "/Received_exported";
  return result;
}

std::string Unbroken(std::string text) {
  // The alert breaks long words with zero-width spaces.
  for (size_t at; (at = text.find("\xe2\x80\x8b")) != std::string::npos;) text.erase(at, 3);
  return text;
}

// Three pictures of a kind (two written at the open, one kept in the
// file past what the open writes) and one real picture beside them: the
// export fails, naming each of the three and not the real one, and writes
// none of their bytes. Qt's reader gave the GIF's frame, whose data end
// before its first pixel, as a blank picture: it went out whole. A kind a
// program of its own: each export judges 150 MB.
void PrintTo(const Zeros& zeros, std::ostream* out) { *out << zeros.extension; }

class BytesThatAreNoPicture : public ::testing::TestWithParam<Zeros> {};

TEST_P(BytesThatAreNoPicture, AreNamedAndFailTheExport) {
  const Zeros& zeros = GetParam();
  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  const std::string real = SmallPng(1);
  const std::string realName = picturetest::PictureName(real, "png");
  {
    SCOPED_TRACE(zeros.kind);
    std::map<std::string, std::string> images{{realName, real}};
    std::string html = Img(ProjectImages::Address(realName));
    std::vector<std::string> addresses;
    for (unsigned i = 0; i < 3; ++i) {
      const std::string bytes = zeros.make(i);
      ASSERT_EQ(bytes.size(), kZerosBytes);
      const std::string name = picturetest::PictureName(bytes, zeros.extension);
      images[name] = bytes;
      addresses.push_back(ProjectImages::Address(name));
      html += Img(addresses.back());
    }
    const std::string file = received::Project(zeros.extension, "<div>" + html + "</div>", images);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(received::Open(window, file)) << "the project was not opened " << boxes.texts();

    const Result result = Export(window, boxes);
    const unsigned long long written = BytesBelow(result.folder + "/images");
    std::cout << "[ bytes ] " << zeros.kind << ": the export wrote " << written << " bytes of pictures" << std::endl;
    const std::string alerts = Unbroken(result.alerts);
    EXPECT_FALSE(result.boxShown) << "the export said: " << result.title.toStdString();
    EXPECT_NE(alerts.find("The project could not be exported"), std::string::npos) << alerts;
    // The box names a picture by the start of its name.
    for (const std::string& address : addresses) {
      EXPECT_NE(alerts.find(address.substr(0, 19) + "\u2026." + zeros.extension + ": Its bytes are no picture"),
                std::string::npos)
          << address << " is not named in " << alerts;
      EXPECT_FALSE(fs::exists(result.folder + "/" + address)) << address << " was written";
    }
    EXPECT_EQ(alerts.find(realName.substr(0, 12)), std::string::npos) << "the real picture is named: " << alerts;
    EXPECT_LE(written, real.size());
  }
}

INSTANTIATE_TEST_SUITE_P(EditorExportPicturesEndToEnd, BytesThatAreNoPicture, ::testing::ValuesIn(kZeros),
                         [](const ::testing::TestParamInfo<Zeros>& info) { return std::string(info.param.extension); });

// Whether Chromium drew anything of each GIF of cases, shown 40 x 30 on a
// white page: the PNGs of its drawings, in order, empty when no Chromium is
// installed.
std::vector<QImage> ChromiumDrawings(const std::vector<gifpictures::Case>& cases) {
  const std::string folder = testenv::MakeTempDir("gifs");
  std::string page = "<!DOCTYPE html><html><body style=\"margin:0;background:#fff\">";
  QStringList ids;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string id = "g" + std::to_string(i);
    testenv::WriteFile(folder + "/" + id + ".gif", cases[i].bytes);
    page +=
        "<p><img id=\"" + id + "\" src=\"" + id + ".gif\" alt=\"\" style=\"display:block;width:40px;height:30px\"></p>";
    ids << QString::fromStdString(id);
  }
  testenv::WriteFile(folder + "/gifs.html", page + "</body></html>");
  const exportshots::Chromium taken = exportshots::BrowserShots(folder + "/gifs.html", 1, folder, ids);
  std::vector<QImage> drawings;
  if (taken == exportshots::Chromium::Missing) return drawings;
  EXPECT_EQ(taken, exportshots::Chromium::Drew) << "Chromium's drawing failed";
  for (const QString& id : ids) drawings.push_back(QImage(QString::fromStdString(folder) + "/" + id + ".png"));
  return drawings;
}

bool AnythingDrawn(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
  return false;
}

// GIFs as Chromium draws them: those it draws something of are drawn on the
// canvas and exported whole (animated, interlaced, transparent, cut short,
// one whose first frame is empty); those it draws nothing of, their frames'
// codes ending before a pixel, are boxed on the canvas and refused by the
// export, each named. Qt's reader gave those a blank frame, and the export
// wrote them.
TEST(EditorExportPicturesEndToEnd, GifsAreDrawnAndExportedWhenBrowsersDrawThem) {
  const std::vector<gifpictures::Case> cases = gifpictures::Cases();
  const std::vector<QImage> chromium = ChromiumDrawings(cases);
  if (chromium.empty()) std::cout << "[ note ] no Chromium: its drawings are not compared" << std::endl;
  for (size_t i = 0; i < chromium.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_FALSE(chromium[i].isNull());
    if (!cases[i].drawnLater) {
      EXPECT_EQ(AnythingDrawn(chromium[i]), cases[i].browsersDraw);
    }
  }
  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  auto* gate = qobject_cast<EditorNetworkAccess*>(window.webBrowser()->page()->networkAccessManager());
  ASSERT_NE(gate, nullptr);
  // First every GIF browsers draw, then those they draw nothing of beside
  // the first of them.
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "drawn" : "nothing drawn");
    std::map<std::string, std::string> images;
    std::vector<std::pair<const gifpictures::Case*, std::string>> named;
    std::string html;
    for (const gifpictures::Case& c : cases) {
      if (c.browsersDraw != drawn && !(!drawn && &c == &cases.front())) continue;
      const std::string name = picturetest::PictureName(c.bytes, "gif");
      images[name] = c.bytes;
      named.emplace_back(&c, name);
      html += Img(ProjectImages::Address(name));
    }
    const std::string file = received::Project(drawn ? "drawn" : "nothing", "<div>" + html + "</div>", images);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(received::Open(window, file)) << "the project was not opened " << boxes.texts();
    ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, static_cast<int>(named.size())); }))
        << "the canvas did not show its pictures";
    // A picture held until the canvas comes to it is answered after the
    // others: each is drawn or boxed in the end, from its own file or as a
    // copy of the width shown (named by its hash too).
    QString copied, boxed;
    const auto hashOf = [](const std::string& name) { return QString::fromStdString(name.substr(0, name.find('.'))); };
    qttest::WaitFor([&] {
      copied = gate->answers().copied.join(QLatin1Char('\n'));
      boxed = gate->answers().boxed.join(QLatin1Char('\n'));
      return std::all_of(named.begin(), named.end(), [&](const auto& n) {
        const QString name = hashOf(n.second);
        return copied.contains(name) || boxed.contains(name);
      });
    });
    for (const auto& n : named) {
      SCOPED_TRACE(n.first->name);
      const QString name = hashOf(n.second);
      EXPECT_EQ(copied.contains(name), n.first->browsersDraw) << "drawn on the canvas";
      EXPECT_EQ(boxed.contains(name), !n.first->browsersDraw) << "boxed on the canvas";
    }

    const Result result = Export(window, boxes);
    const std::string alerts = Unbroken(result.alerts);
    if (drawn) {
      EXPECT_TRUE(result.boxShown) << alerts;
      EXPECT_EQ(result.title, QStringLiteral("Project Successfully Exported!"));
    } else {
      EXPECT_FALSE(result.boxShown) << "the export said: " << result.title.toStdString();
      EXPECT_NE(alerts.find("The project could not be exported"), std::string::npos) << alerts;
    }
    for (const auto& n : named) {
      SCOPED_TRACE(n.first->name);
      const std::string address = ProjectImages::Address(n.second);
      const std::string path = result.folder + "/" + address;
      if (n.first->browsersDraw) {
        EXPECT_EQ(alerts.find(address.substr(0, 19)), std::string::npos) << "named: " << alerts;
        if (drawn) {
          EXPECT_TRUE(fs::exists(path) && testenv::ReadFile(path) == n.first->bytes) << "not written whole";
        }
      } else {
        EXPECT_NE(alerts.find(address.substr(0, 19) + "\u2026.gif: Its bytes are no picture"), std::string::npos)
            << address << " is not named in " << alerts;
        EXPECT_FALSE(fs::exists(path)) << "written";
      }
    }
  }
}

// Flat BMPs of 48 MB deflate a thousand fold: three of them, the third past
// what the open writes, a PNG and an SVG are exported whole, byte for byte.
TEST(EditorExportPicturesEndToEnd, HonestPicturesThatZipWellAreExportedWhole) {
  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  std::map<std::string, std::string> images;
  std::string html;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::string bmp = zippingpictures::FlatBmp(4000, 4000, seed);
    ASSERT_LE(bmp.size(), ProjectImages::kMaxBytes);
    images[picturetest::PictureName(bmp, "bmp")] = bmp;
  }
  const std::string png = SmallPng(7);
  images[picturetest::PictureName(png, "png")] = png;
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"><rect width=\"40\" height=\"30\" "
      "fill=\"red\"/></svg>";
  images[picturetest::PictureName(svg, "svg")] = svg;
  for (const auto& image : images) html += Img(ProjectImages::Address(image.first));
  const std::string file = received::Project("flat", "<div>" + html + "</div>", images);
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened " << boxes.texts();

  const Result result = Export(window, boxes);
  EXPECT_TRUE(result.boxShown) << Unbroken(result.alerts);
  EXPECT_EQ(result.title, QStringLiteral("Project Successfully Exported!"));
  for (const auto& image : images) {
    const std::string path = result.folder + "/" + ProjectImages::Address(image.first);
    EXPECT_TRUE(fs::exists(path)) << image.first;
    EXPECT_TRUE(testenv::ReadFile(path) == image.second) << image.first << " is not whole";
  }
}

// A saved project of ten pictures, one (then two) taken out of its file as
// zip -d takes it: the open says it shows as missing, and the export's box
// says files are missing and names each, beside an address outside.
TEST(EditorExportPicturesEndToEnd, APictureTheFileLacksIsNamedInTheResultBox) {
  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  struct Case {
    const char* name;
    unsigned lacking;
    const char* outside;
  };
  for (const Case& c : {Case{"one", 1, nullptr}, Case{"two", 2, "/home/me/logo.svg"}}) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> images;
    std::vector<std::string> lacking;
    std::string html;
    for (unsigned seed = 1; seed <= 10; ++seed) {
      const std::string png = SmallPng(seed + 20);
      const std::string name = picturetest::PictureName(png, "png");
      html += Img(ProjectImages::Address(name));
      if (seed <= c.lacking)
        lacking.push_back(ProjectImages::Address(name));
      else
        images[name] = png;
    }
    if (c.outside) html += Img(c.outside);
    const std::string file = received::Project(c.name, "<div>" + html + "</div>", images);
    ASSERT_FALSE(file.empty());
    const size_t before = boxes.texts().size();
    ASSERT_TRUE(received::Open(window, file)) << "the project was not opened " << boxes.texts();
    qttest::WaitFor([&] { return boxes.texts().size() > before; });
    EXPECT_NE(Unbroken(boxes.texts().substr(before)).find(c.lacking == 1 ? "shows as missing" : "show as missing"),
              std::string::npos)
        << boxes.texts().substr(before);

    const Result result = Export(window, boxes);
    ASSERT_TRUE(result.boxShown) << Unbroken(result.alerts);
    EXPECT_EQ(result.title, QStringLiteral("Project Exported with Files Missing"));
    for (const std::string& address : lacking)
      EXPECT_TRUE(result.list.contains(QString::fromStdString(address))) << address << " is not in "
                                                                          << result.list.toStdString();
    if (c.outside) {
      EXPECT_TRUE(result.list.contains(QLatin1String(c.outside))) << result.list.toStdString();
    }
    unsigned held = 0;
    boost::system::error_code ec;
    for (fs::directory_iterator it(result.folder + "/images", ec), end; !ec && it != end; it.increment(ec)) ++held;
    EXPECT_EQ(held, 10 - c.lacking);
  }
}

}  // namespace
