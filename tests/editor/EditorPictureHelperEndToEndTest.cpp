// The program's picture helpers as the user meets them, in the real program
// (its own process, offscreen, a fresh home): a helper that answers what
// was not asked (a 20000 x 20000 PNG as a copy, inside the program's SVG
// wrapper too, a cost below 0 or of INT64_MIN: the tests' stand-in helper)
// costs its picture a box, never the program its memory, and the pictures
// after it are drawn; a helper that hangs, or a page of 30 compressed SVGs
// that each fail on their share and then 10 PNGs, still lets every picture
// end drawn or boxed and File > Exit return within seconds; with no helper
// the user is told once, over the canvas. Before: the program took 1.9 GB
// decoding a helper's oversized copy, a helper's INT64_MIN cost left every
// later picture waiting for ever and Exit with it, and Exit waited up to
// 74 s for the helpers.

#include "ReceivedProjects.h"
#include "EditorQt.h"
#include "TestServers.h"
#include "tests/common/BoundedChild.h"
#include "tests/common/EventWait.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/PictureBytes.h"

#include "CustomMessageBox.h"
#include "EditorNetworkAccess.h"
#include "EditorWebPage.h"
#include "Loomstead.h"
#include "WebBrowser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr long kStopAtKb = 1536L * 1024;

struct ChildRun {
  int code = -1;        // the child's exit code, or minus the signal that ended it
  double peakMb = 0;    // the peak of it and its helpers together
  bool helpersLeft = false;  // a helper outlived it
};

// The program of one case, in a process of its own (this test program
// again), watched from here.
ChildRun InChild(const std::string& file, int pictures, int boxes, int copies, const std::string& helper, int exitAfterMs,
            int told) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("LOOMSTEAD_HELPER_FILE", file.c_str(), 1);
    ::setenv("LOOMSTEAD_HELPER_PICTURES", std::to_string(pictures).c_str(), 1);
    ::setenv("LOOMSTEAD_HELPER_BOXES", std::to_string(boxes).c_str(), 1);
    ::setenv("LOOMSTEAD_HELPER_COPIES", std::to_string(copies).c_str(), 1);
    ::setenv("LOOMSTEAD_HELPER_EXIT_AFTER_MS", std::to_string(exitAfterMs).c_str(), 1);
    ::setenv("LOOMSTEAD_HELPER_TOLD", std::to_string(told).c_str(), 1);
    if (!helper.empty()) ::setenv("LOOMSTEAD_PICTURE_HELPER", helper.c_str(), 1);
    ::execl("/proc/self/exe", "test_editor_webkit", "--gtest_filter=EditorPictureHelper.DISABLED_OneCase",
            "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ChildRun run;
  long peakKb = 0;
  std::vector<pid_t> helpers;
  int status = 0;
  rusage usage{};
  testenv::WatchToItsEnd(
      pid,
      [&](bool ended) {
        long kb = 0;
        for (const pid_t member : received::Tree(pid)) {
          kb += received::ResidentKb(member);
          if (member != pid && std::find(helpers.begin(), helpers.end(), member) == helpers.end())
            helpers.push_back(member);
        }
        peakKb = std::max(peakKb, kb);
        if (!ended && kb > kStopAtKb) ::kill(pid, SIGKILL);
      },
      status, usage);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.peakMb = static_cast<double>(std::max<long>(peakKb, usage.ru_maxrss)) / 1024;
  // A helper ends with the program: at once, or at its next read.
  const auto alive = [](pid_t helper) {
    std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
    std::string line;
    // Gone, or a zombie left for its new parent to reap.
    return std::getline(stat, line) && line.find(") Z ") == std::string::npos;
  };
  run.helpersLeft = !testwait::Until(
      [&] { return std::none_of(helpers.begin(), helpers.end(), alive); }, 10000);
  return run;
}

std::string Png(const std::string& text) { return heavy::ZeroPng(64, 48, 2, 8, heavy::PngText(text)); }

std::string Img(const std::string& src) { return "<p><img src=\"" + src + "\" alt=\"\"></p>"; }

std::string Gzip(const std::string& text) {
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, text.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// A compressed SVG of a great many small shapes: its drawing holds far
// more than its text and its size tell.
std::string SvgzOfShapes(int n) {
  std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\"><g id=\"" +
                     std::to_string(n) + "\">";
  const std::string shape = "<rect x=\"1\" y=\"1\" width=\"9\" height=\"9\" fill=\"#a52\"/>";
  while (text.size() + shape.size() < 15u * 1024 * 1024) text += shape;
  return Gzip(text + "</g></svg>");
}

// A project of pictures in its images/ folder: for each, its text chunk.
std::string ProjectOf(const std::string& name, const std::vector<std::string>& texts) {
  std::string html;
  std::map<std::string, std::string> images;
  for (const std::string& text : texts) {
    const std::string png = Png(text);
    const std::string file = picturetest::PictureName(png, "png");
    html += Img("images/" + file);
    images[file] = png;
  }
  return received::Project(name, html, images);
}

void ExpectExitsWhole(const ChildRun& run) {
  EXPECT_EQ(run.code, 0) << "the program's case failed, or it did not end (a negative code is a signal)";
  EXPECT_LT(run.peakMb, 1024) << "the program and its helpers together";
  EXPECT_FALSE(run.helpersLeft) << "a helper outlived the program";
  std::printf("peak %.0f MB\n", run.peakMb);
}

TEST(EditorPictureHelper, AHelpersAnswerNotAskedForBoxesItsPictureAndTheNextAreDrawn) {
  const struct Case {
    const char* what;
    std::vector<std::string> texts;
    int boxes, copies, exitAfterMs;
  } cases[] = {
      {"a 20000 x 20000 PNG, the same in the SVG wrapper, a cost below 0 and of INT64_MIN",
       {"standin:oversized;", "standin:svg-oversized;", "standin:negative;", "standin:int64min;", "good 1",
        "good 2", "good 3"},
       4, 3, 0},
      {"a helper that hangs, left at work at Exit", {"standin:hang;", "standin:hang; 2", "good 1", "good 2"}, 0, 2,
       3000},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string file = ProjectOf("helper" + std::to_string(i), c.texts);
    ASSERT_FALSE(file.empty());
    const ChildRun run = InChild(file, c.exitAfterMs ? 0 : static_cast<int>(c.texts.size()), c.boxes, c.copies,
                            LOOMSTEAD_TEST_STANDIN_HELPER, c.exitAfterMs, -1);
    ExpectExitsWhole(run);
  }
}

TEST(EditorPictureHelper, ThirtyCompressedSvgsThenTenPngsAllEndDrawnOrBoxed) {
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("svgz"), false));
  std::string html;
  for (int i = 0; i < 30; ++i) {
    testenv::WriteFile(server.Root() + "/shapes" + std::to_string(i) + ".svgz", SvgzOfShapes(i));
    html += Img("SERVER/file/shapes" + std::to_string(i) + ".svgz");
  }
  for (int i = 0; i < 10; ++i) {
    testenv::WriteFile(server.Root() + "/photo" + std::to_string(i) + ".png", Png("photo " + std::to_string(i)));
    html += Img("SERVER/file/photo" + std::to_string(i) + ".png");
  }
  for (size_t at = html.find("SERVER"); at != std::string::npos; at = html.find("SERVER"))
    html.replace(at, 6, server.BaseUrl());
  const std::string file = received::Project("svgz", html);
  ASSERT_FALSE(file.empty());
  const ChildRun run = InChild(file, 40, 0, 10, "", 0, -1);
  ExpectExitsWhole(run);
  server.Stop();
}

TEST(EditorPictureHelper, WithoutAHelperTheUserIsToldOnce) {
  const std::string file = ProjectOf("nohelper", {"one", "two", "three"});
  ASSERT_FALSE(file.empty());
  const ChildRun run = InChild(file, 3, 3, 0, "/nonexistent/loomstead-picture", 0, 1);
  ExpectExitsWhole(run);
}

// One case's program: started as a user starts it, the file opened through
// File > Open, its pictures awaited (or some time), then File > Exit.
TEST(EditorPictureHelper, DISABLED_OneCase) {
  const char* file = std::getenv("LOOMSTEAD_HELPER_FILE");
  ASSERT_NE(file, nullptr) << "run by the cases above";
  const int pictures = std::atoi(std::getenv("LOOMSTEAD_HELPER_PICTURES"));
  const int boxes = std::atoi(std::getenv("LOOMSTEAD_HELPER_BOXES"));
  const int copies = std::atoi(std::getenv("LOOMSTEAD_HELPER_COPIES"));
  const int exitAfterMs = std::atoi(std::getenv("LOOMSTEAD_HELPER_EXIT_AFTER_MS"));
  const int told = std::atoi(std::getenv("LOOMSTEAD_HELPER_TOLD"));
  // A start, the pictures' two minutes and the exit, with room to spare.
  ::alarm(420);
  EditorApp();
  int toldBoxes = 0;
  Loomstead::setBoxRunner([&](CustomMessageBox& box) {
    if (box.informativeText().contains(QStringLiteral("picture helper"))) ++toldBoxes;
    return int(QMessageBox::Ok);
  });
  received::BoxAnswerer others;
  QElapsedTimer exit;
  {
    Loomstead window(QStringList{QStringLiteral("loomstead")});
    ASSERT_TRUE(received::Start(window)) << "the editor did not start";
    ASSERT_TRUE(received::Open(window, file)) << "the file was not opened";
    const auto* gate = qobject_cast<EditorNetworkAccess*>(window.webBrowser()->page()->networkAccessManager());
    ASSERT_NE(gate, nullptr);
    if (exitAfterMs > 0) {
      EXPECT_TRUE(qttest::WaitFor([&] { return gate->answers().copies >= copies; }))
          << "copies " << gate->answers().copies;
      QEventLoop wait;
      QTimer::singleShot(exitAfterMs, &wait, &QEventLoop::quit);
      wait.exec();
    } else {
      EXPECT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, pictures); }, 120000))
          << "not every picture ended drawn or boxed: copies " << gate->answers().copies << ", boxes "
          << gate->answers().boxes;
      EXPECT_GE(gate->answers().boxes, boxes) << "boxed: " << gate->answers().boxed.join(' ').toStdString();
      EXPECT_GE(gate->answers().copies, copies) << "copied: " << gate->answers().copied.join(' ').toStdString();
      std::printf("copies %d, boxes %d\n", gate->answers().copies, gate->answers().boxes);
    }
    if (told >= 0) {
      QEventLoop settle;
      QTimer::singleShot(500, &settle, &QEventLoop::quit);
      settle.exec();
      // Told over the canvas, never in a box: a box's event loop ran the
      // page under it.
      const QStringList notices = window.toldNotices().filter(QStringLiteral("picture helper"));
      EXPECT_EQ(notices.size(), told) << "the user told of the missing helper: "
                                      << window.toldNotices().join(QLatin1Char('|')).toStdString();
      EXPECT_EQ(toldBoxes, 0) << "a box told of the missing helper";
    }
    // File > Exit, as the program's loop runs it; a loop that never ends
    // is ended by the alarm.
    QTimer::singleShot(0, &window, [&] {
      exit.start();
      window.ui()->actionClose->trigger();
    });
    QApplication::exec();
  }
  const qint64 ms = exit.elapsed();
  std::printf("Exit took %lld ms\n", static_cast<long long>(ms));
  EXPECT_LT(ms, 15000) << "File > Exit";
  Loomstead::setBoxRunner(Loomstead::BoxRunner());
}

}  // namespace
