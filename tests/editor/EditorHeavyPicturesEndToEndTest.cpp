// Pictures whose files are mostly metadata or repeated frames, saved in a
// project and opened in the real program (main window, the editor page in
// QtWebKit, the real receivers) as a user opens it. They zip a hundred fold
// and more, and the open refused them as holding more than a picture of
// their size can need: the canvas showed the missing mark, and a box named
// them. The canvas shows each, and no box comes.

#include "ReceivedProjects.h"
#include "EditorQt.h"
#include "tests/common/MetadataPictures.h"
#include "tests/common/PictureBytes.h"
#include "tests/common/ZippingPictures.h"

#include "EditorNetworkAccess.h"
#include "EditorWebPage.h"
#include "WebBrowser.h"
#include "core/ProjectImages.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <map>
#include <string>

namespace {

TEST(EditorHeavyPicturesEndToEnd, PicturesHeavyWithMetadataOrFramesShowWithNoBox) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* ext;
    int width, height;
  };
  const Case cases[] = {
      {"xmp", metadatapictures::JpegWithXmpHistory(200, 150, 4 << 20), "jpg", 200, 150},
      {"itxt", metadatapictures::PngWithXmpHistory(200, 150, 4 << 20), "png", 200, 150},
      {"frames", metadatapictures::RepeatedFrameGif(100, 100, 400), "gif", 100, 100},
  };
  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = picturetest::PictureName(c.bytes, c.ext);
    const std::string file = received::Project(
        c.name, "<p><img id=\"heavy\" src=\"images/" + name + "\" alt=\"\"></p>", {{name, c.bytes}});
    ASSERT_FALSE(file.empty());
    ASSERT_GT(c.bytes.size(), 100 * boost::filesystem::file_size(file)) << "it zips a hundred fold";
    ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
    ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, 1); }))
        << "the canvas did not show its picture";
    const QString size = programtest::RunInPage(window, QStringLiteral("(function () { var i = LoomsteadEditor.canvas"
                                                                       ".document().getElementById('heavy');"
                                                                       " return i.naturalWidth + 'x' +"
                                                                       " i.naturalHeight; })()"))
                             .toString();
    EXPECT_EQ(size.toStdString(), std::to_string(c.width) + "x" + std::to_string(c.height)) << "as its header says";
    EXPECT_TRUE(qttest::WaitFor([&] { return received::Drawn(window, "heavy"); })) << "the canvas draws it";
    EXPECT_EQ(boxes.texts(), "");
  }
}

// 25 flat screens of 1920 x 1080 as BMP, 155 MB in a file of 0.2 MB, pass
// what an open writes of its file: four were shown as missing, and a box
// said the user's own file "would take more than 130 MB to open". Those
// past it stay in the file, and the canvas reads them from there: each is
// drawn, none missing, and no box comes.
TEST(EditorHeavyPicturesEndToEnd, PicturesPastWhatAnOpenWritesAreDrawnFromTheFile) {
  const int kCount = 25;
  std::map<std::string, std::string> images;
  std::string html = "<p>";
  uint64_t bytes = 0;
  for (int i = 0; i < kCount; ++i) {
    const std::string bmp = zippingpictures::FlatBmp(1920, 1080, static_cast<unsigned>(i + 1));
    const std::string name = picturetest::PictureName(bmp, "bmp");
    bytes += bmp.size();
    images[name] = bmp;
    html += "<img id=\"p" + std::to_string(i) + "\" src=\"images/" + name + "\" alt=\"\" width=\"48\">";
  }
  html += "</p>";
  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  const std::string file = received::Project("screens", html, images);
  ASSERT_FALSE(file.empty());
  images.clear();
  ASSERT_GT(bytes, ProjectImages::MostOpenedBytes(boost::filesystem::file_size(file))) << "past what an open writes";
  ASSERT_TRUE(received::Open(window, file)) << "the project was not opened";
  ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, kCount); }))
      << "the canvas did not show its pictures";
  const int missing = programtest::RunInPage(window, QStringLiteral("LoomsteadEditor.canvas.document()"
                                                                    ".querySelectorAll('img.ls-missing').length"))
                          .toInt();
  EXPECT_EQ(missing, 0);
  for (int i = 0; i < kCount; ++i) {
    const std::string id = "p" + std::to_string(i);
    EXPECT_TRUE(qttest::WaitFor([&] { return received::Drawn(window, id.c_str()); })) << id;
  }
  auto* gate = qobject_cast<EditorNetworkAccess*>(window.webBrowser()->page()->networkAccessManager());
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->answers().boxes, 0) << gate->answers().boxed.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(boxes.texts(), "");
}

}  // namespace
