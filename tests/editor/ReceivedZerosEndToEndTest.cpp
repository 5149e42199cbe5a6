// A received project whose pictures are gigabytes of nothing, opened in the
// real program (main window, the editor page in QtWebKit, the real
// receivers) as a user opens it: handed to the program at its start.

#include "tests/common/ProgramPage.h"
#include "tests/common/QtWait.h"
#include "tests/interfaces/RawZip.h"
#include "EditorQt.h"
#include "TestEnv.h"

#include "BoundedChild.h"
#include "BusCall.h"
#include "CustomMessageBox.h"
#include "PeakMeter.h"
#include "PictureBytes.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using programtest::WhileShown;

// 42 pictures of 48 MiB of zeros in a project file of 2 MB wrote 2 GB at
// its open, and the window came 14.5 s later; a valid PNG header of 64 x 64
// in front of the zeros got them past a look at the first bytes. The program
// stays, the box names the refused pictures, the project's page shows, and
// the open writes a few megabytes.
TEST(ReceivedZerosEndToEnd, AProjectOfGigabytesOfZerosOpensWritingLittle) {
  EditorApp();
  const std::string folder = testenv::MakeTempDir("zeros");
  const std::string file = folder + "/zeros.wvxp";
  std::vector<rawzip::Entry> entries;
  std::string html = "<h1>Zeros</h1>";
  for (int i = 0; i < 42; ++i) {
    // Every other one behind a picture's header.
    const std::string first = i % 2 ? picturetest::Png(64, 64, 0) : std::string();
    const std::string name = picturetest::PictureName(first + std::to_string(i), "png");
    entries.push_back(rawzip::Zeros("images/" + name, 48, first));
    html += "<p><img src=\"images/" + name + "\" alt=\"\"></p>";
  }
  Json::Value model(Json::objectValue);
  model["framework"] = "quernstone";
  model["layout_name"] = "Zeros";
  model["pages"] = ParseJson(R"([{"name":"Index","headerContent":""}])");
  model["pages"][0]["html"] = html;
  entries.insert(entries.begin(), rawzip::File("project.json", WriteJson(model)));
  rawzip::Write(file, entries);
  ASSERT_LT(boost::filesystem::file_size(file), 4u << 20);

  const unsigned long long writtenBefore = testenv::WrittenBytes(::getpid());
  auto boxes = std::make_shared<QStringList>();
  WhileShown<CustomMessageBox>([boxes](CustomMessageBox* box) {
    boxes->append(box->text());
    box->accept();
  });
  Loomstead window(QStringList{QStringLiteral("loomstead"), QString::fromStdString(file)});
  DispatcherManager* d = window.dispatcher();
  window.resize(1400, 900);
  window.show();
  ASSERT_TRUE(qttest::WaitFor([&] { return programtest::EditorStarted(window) && window.isStartFinished(); }))
      << "the editor did not start";
  ASSERT_TRUE(qttest::WaitFor([&] { return !boxes->isEmpty(); })) << "no box";
  EXPECT_TRUE(boxes->front().startsWith(
      QStringLiteral("42 pictures of this project were left out and show as missing:\n\n\u2022 images/")))
      << boxes->front().toStdString();
  EXPECT_TRUE(boxes->front().endsWith(QStringLiteral("\nand 37 more."))) << boxes->front().toStdString();
  EXPECT_EQ(json::GetString(ParseJson(BusCall(d, 10000, 10111, std::string())), "projectName"), "zeros");
  EXPECT_TRUE(qttest::WaitFor([&] {
    return programtest::RunInPage(window, QStringLiteral("LoomsteadEditor.canvas.document().querySelectorAll("
                                                         "'img').length"))
               .toInt() == 42;
  })) << "the page does not show";

  const unsigned long long written = testenv::WrittenBytes(::getpid()) - writtenBefore;
  EXPECT_LT(written, 256ULL << 20) << "wrote " << (written >> 20) << " MB";
  EXPECT_LT(PeakMeter::ProcessPeakMb(), 1024.0);
}

}  // namespace
