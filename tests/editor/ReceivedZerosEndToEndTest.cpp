// A received project whose pictures are gigabytes of nothing, opened in the
// real program (main window, the editor page in QtWebKit, the real
// receivers) as a user opens it: handed to the program at its start.

#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "tests/interfaces/InlineZerosFile.h"
#include "tests/interfaces/RawZip.h"
#include "EditorQt.h"
#include "EditorNetworkAccess.h"
#include "EditorWebPage.h"
#include "WebBrowser.h"
#include "TestEnv.h"

#include "BoundedChild.h"
#include "BusCall.h"
#include "CustomMessageBox.h"
#include "PeakMeter.h"
#include "PictureBytes.h"
#include "LyingPictures.h"
#include "core/ProjectImages.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every message box shown from now on, for as long as the list lives,
// answered; their texts. However long the open keeps the interface thread
// before its box shows, the box is answered.
std::shared_ptr<QStringList> AnsweredBoxes() {
  struct Answerer {
    QTimer timer;
    QStringList texts;
  };
  auto answerer = std::make_shared<Answerer>();
  Answerer* a = answerer.get();
  QObject::connect(&a->timer, &QTimer::timeout, [a] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<CustomMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      a->texts.append(box->text());
      box->accept();
    }
  });
  a->timer.start(20);
  return std::shared_ptr<QStringList>(answerer, &a->texts);
}

// Shows window, handed a file at its start, until the start has ended and
// the open has shown a box (boxes, from AnsweredBoxes). The open works
// beside the interface thread: each wait is bounded from the start's last
// step (what it has written, a box).
::testing::AssertionResult StartsShowingABox(Loomstead& window, const QStringList& boxes) {
  window.resize(1400, 900);
  window.show();
  const auto steps = [&] { return testenv::WrittenBytes(::getpid()) + static_cast<unsigned>(boxes.size()); };
  if (!qttest::WaitForSteps([&] { return programtest::EditorStarted(window) && window.isStartFinished(); }, steps))
    return ::testing::AssertionFailure() << "the editor did not start";
  if (!qttest::WaitForSteps([&] { return !boxes.isEmpty(); }, steps))
    return ::testing::AssertionFailure() << "no box";
  return ::testing::AssertionSuccess();
}

// The pictures a received project's file holds, each its first bytes
// followed by zeros, and the page that shows them all.
struct ZerosFile {
  const char* name;
  int pictures;
  uint32_t mebibytes;
  // The first bytes of picture i.
  std::function<std::string(int)> first;
  // Whether those bytes show a picture (else it is refused by them).
  std::function<bool(int)> showsAPicture;
};

// 42 pictures of 48 MiB of zeros in a project file of 2 MB wrote 2 GB at
// its open, and the window came 14.5 s later; a valid PNG header of 64 x 64
// in front of the zeros got them past a look at the first bytes. Then 20
// pictures of 49 MiB of zeros behind the header of a 16-bit PNG of 2500 x
// 2500, a file of 1 MB, wrote 983 MB: each stayed under what a picture of
// its size can need. The program stays, the box names the pictures refused
// by their bytes, the project's page shows, and the open writes what a file
// of its size may. Those past that bound stay in the file, writing nothing
// either, and are named too: their bytes are not their names'.
TEST(ReceivedZerosEndToEnd, AProjectOfGigabytesOfZerosOpensWritingLittle) {
  const std::string png16 =
      std::string("\x89PNG\r\n\x1a\n", 8) +
      picturetest::lying::PngChunk("IHDR", picturetest::Be32(2500) + picturetest::Be32(2500) +
                                               std::string("\x10\x06\x00\x00\x00", 5));
  const ZerosFile files[] = {
      {"zeros", 16, 48,
       [](int i) { return (i % 2 ? picturetest::Png(64, 64, 0) : std::string()) + std::to_string(i); },
       [](int i) { return i % 2 == 1; }},
      {"deep", 8, 49, [&](int i) { return png16 + std::to_string(i); }, [](int) { return true; }},
  };
  EditorApp();
  for (const ZerosFile& z : files) {
    SCOPED_TRACE(z.name);
    const std::string folder = testenv::MakeTempDir("zeros");
    const std::string file = folder + "/" + z.name + ".wvxp";
    std::vector<rawzip::Entry> entries;
    // All in one paragraph, near the window: the canvas asks for each.
    std::string html = "<h1>Zeros</h1><p>";
    for (int i = 0; i < z.pictures; ++i) {
      const std::string first = z.first(i);
      const std::string name = picturetest::PictureName(first, "png");
      entries.push_back(rawzip::Zeros("images/" + name, z.mebibytes, first));
      html += "<img src=\"images/" + name + "\" alt=\"\" width=\"16\" height=\"16\">";
    }
    Json::Value model(Json::objectValue);
    model["framework"] = "quernstone";
    model["layout_name"] = "Zeros";
    model["pages"] = ParseJson(R"([{"name":"Index","headerContent":""}])");
    model["pages"][0]["html"] = html;
    entries.insert(entries.begin(), rawzip::File("project.json", WriteJson(model)));
    rawzip::Write(file, entries);
    ASSERT_LT(boost::filesystem::file_size(file), 4u << 20);
    // Left out: those whose first bytes show no picture, and those the open
    // writes within the file's bound, in the file's order, each whole or
    // not at all (each is then refused for its bytes); the rest stay in the
    // file.
    int leftOut = 0, inFile = 0;
    uint64_t room = ProjectImages::MostOpenedBytes(boost::filesystem::file_size(file));
    for (int i = 0; i < z.pictures; ++i) {
      const uint32_t size = entries[i + 1].size;
      if (!z.showsAPicture(i)) {
        ++leftOut;
      } else if (size <= room) {
        room -= size;
        ++leftOut;
      } else {
        ++inFile;
      }
    }
    ASSERT_GT(leftOut, 0);
    ASSERT_GT(inFile, 0);

    const unsigned long long writtenBefore = testenv::WrittenBytes(::getpid());
    const std::shared_ptr<QStringList> boxes = AnsweredBoxes();
    Loomstead window(QStringList{QStringLiteral("loomstead"), QString::fromStdString(file)});
    DispatcherManager* d = window.dispatcher();
    ASSERT_TRUE(StartsShowingABox(window, *boxes));
    EXPECT_EQ(json::GetString(ParseJson(BusCall(d, 10000, 10111, std::string())), "projectName"), z.name);
    EXPECT_TRUE(qttest::WaitFor([&] {
      return programtest::RunInPage(window, QStringLiteral("LoomsteadEditor.canvas.document().querySelectorAll("
                                                           "'img').length"))
                 .toInt() == z.pictures;
    })) << "the page does not show";
    // The box names every picture refused: their bytes are not the
    // pictures their names stand for, those the file keeps past what the
    // open writes as much as those written within it.
    Json::Value working(Json::objectValue);
    working["path_id"] = 13201;
    const std::string images =
        json::GetString(ParseJson(BusCall(d, 13000, 13102, working)), "path") + "/editor/layout/images";
    int taken = 0;
    boost::system::error_code ec;
    for (boost::filesystem::directory_iterator it(images, ec), end; !ec && it != end; it.increment(ec)) ++taken;
    EXPECT_EQ(taken, 0);
    const QString text = boxes->front();
    // Every picture is named: those the file keeps as much as the others.
    const int named = leftOut + inFile;
    const unsigned long long written = testenv::WrittenBytes(::getpid()) - writtenBefore;
    EXPECT_LT(written, 256ULL << 20) << "wrote " << (written >> 20) << " MB";
    EXPECT_LT(PeakMeter::ProcessPeakMb(), 1024.0);
    EXPECT_FALSE(text.contains(QStringLiteral("would take more than"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("%1 pictures of this project were left out and show as missing:\n\n"
                                               "\u2022 images/")
                                    .arg(named)))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\u2022 images/")), std::min(named, 5)) << text.toStdString();
    if (named > 5) {
      EXPECT_TRUE(text.endsWith(QStringLiteral("\nand %1 more.").arg(named - 5))) << text.toStdString();
    }
  }
}

// An older project file of 300 KB whose page held eight pictures inline,
// each a PNG header and 36 MiB of zeros, wrote 288 MB at its open. Those
// past what the file may write stay in the page, and then it holds more
// text than a project keeps: the box says the file is too large, the start
// goes on, and the open wrote little.
TEST(ReceivedZerosEndToEnd, AnOlderProjectOfInlineZerosWritesLittle) {
  EditorApp();
  const std::string folder = testenv::MakeTempDir("inline");
  const std::string file = folder + "/inline.wvxp";
  std::vector<std::string> firsts;
  for (int i = 0; i < 8; ++i) firsts.push_back(picturetest::Png(64 + i, 64, 0));
  rawzip::Write(file, {rawzip::InlineZerosProjectJson(firsts, 48)});
  ASSERT_LT(boost::filesystem::file_size(file), 1u << 20);

  const unsigned long long writtenBefore = testenv::WrittenBytes(::getpid());
  const std::shared_ptr<QStringList> boxes = AnsweredBoxes();
  Loomstead window(QStringList{QStringLiteral("loomstead"), QString::fromStdString(file)});
  ASSERT_TRUE(StartsShowingABox(window, *boxes));
  EXPECT_EQ(boxes->front(), QStringLiteral("The file \"inline.wvxp\" could not be opened because it is too large. "
                                           "It holds more than 128 MB of text besides its pictures, the most a "
                                           "project file may hold."));
  const unsigned long long written = testenv::WrittenBytes(::getpid()) - writtenBefore;
  EXPECT_LT(written, 256ULL << 20) << "wrote " << (written >> 20) << " MB";
  EXPECT_LT(PeakMeter::ProcessPeakMb(), 1024.0);
}

}  // namespace
