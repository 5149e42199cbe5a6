// Received projects whose pictures cost a decoder far more than their bytes,
// each opened by the real program (its own process, offscreen, a fresh
// home) as a user opens it, and shown: the program stays alive and its
// whole peak stays under 1 GB. The web engine once decoded each of them
// itself: an animated PNG claiming 2^28 frames ended the program inside the
// engine's decoder, one claiming 2^24 took 2 GB; a 400-megapixel PNG inline
// in an src or a style took 3.2 GB; three 100-megapixel GIFs (never copied)
// 2.4 GB; six 100-megapixel PNGs whose data stops early (no copy could be
// made, so their own files were shown) 4.7 GB. The copy maker then trusted
// each picture's header, which for some kinds understates what Qt's reader
// allocates: an icon of 16 x 16 holding a 400-megapixel PNG took 3.2 GB,
// three GIFs of a 16000 x 13000 screen over one pixel 2.45 GB, a 10000 x
// 10000 animated WebP 1.31 GB, six progressive 10000 x 10000 JPEGs with a
// stray byte before their frame 1.8 GB. Three backgrounds from a server
// sending a PNG header and zeros without end took 1.4-1.9 GB, most of it
// still held once their downloads had been stopped. The program's picture
// helpers are its own: their memory counts, and so does what any of them
// writes.

#include "ReceivedProjects.h"
#include "EditorQt.h"
#include "TestServers.h"
#include "tests/common/BoundedChild.h"
#include "tests/common/PeakMeter.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/PictureBytes.h"
#include "tests/common/TestJpegs.h"
#include "tests/interfaces/RawZip.h"

#include "EditorNetworkAccess.h"
#include "EditorWebPage.h"
#include "PhotoCopies.h"
#include "Loomstead.h"
#include "WebBrowser.h"
#include "core/ProjectImages.h"
#include "text/JsonText.h"


#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Past this the child is stopped: it has failed, and the machine is spared
// the gigabytes it would go on to take.
constexpr long kStopAtKb = 1536L * 1024;

// Past this much written by the program and its helpers, a picture went
// to the disk instead of the memory.
constexpr double kMostWrittenMb = 256;

struct ChildRun {
  bool ended = false;    // it ended by itself, 0: it showed the page and stayed alive
  int code = -1;         // its exit code, or the signal that ended it (negative)
  double peakMb = 0;     // the whole peak resident size of it and its own processes
  double programPeakMb = 0;  // the peak resident size of the program alone
  double writtenMb = 0;  // what it and its own processes wrote to files
  unsigned long long writtenBytes = 0;  // what the program handed to write calls
  unsigned long long readBytes = 0;  // what its read calls answered, to its end
  double exitSeconds = -1;  // from File > Exit (seen from here) to its end; -1: no Exit seen
  bool exitHung = false;    // killed: still running a minute after File > Exit
};

// The peak resident size of pid alone, in kB (0 once it is gone).
long PeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// What the read calls of pid (all its threads) have answered so far.
unsigned long long ReadBytes(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string line;
  while (std::getline(io, line))
    if (line.compare(0, 6, "rchar:") == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  return 0;
}

// The bytes pid has had written to storage.
long long StoredBytes(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string line;
  while (std::getline(io, line))
    if (line.compare(0, 12, "write_bytes:") == 0) return std::strtoll(line.c_str() + 12, nullptr, 10);
  return 0;
}

// Opens one received file in the program, in a process of its own (this
// test program again, running DISABLED_OneFileInAProcessOfItsOwn with a
// fresh home), watched from here. background: the ids of elements a style
// gives a picture, between commas; pageMb, when above 0: each of those
// pictures is boxed, the child's peak grows by no more than that beside
// what the pictures may hold, and once they are drawn it comes back to
// within that of what it held before the open; pictures below 0: the page
// has that many, which are not waited for. holdSeconds: the page stays
// shown until that long after the open began; copied: parts of addresses
// (between commas) of which the gate must have answered a copy. exitAt,
// when not empty: once the canvas has its first copy, the program quits
// through File > Exit and writes there what its reads had answered then.
ChildRun InChild(const std::string& file, int pictures, const std::string& background, int pageMb = 0,
                 int holdSeconds = 0, const std::string& copied = "", const std::string& exitAt = "") {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("LOOMSTEAD_RECEIVED_FILE", file.c_str(), 1);
    ::setenv("LOOMSTEAD_RECEIVED_PICTURES", std::to_string(pictures).c_str(), 1);
    ::setenv("LOOMSTEAD_RECEIVED_BACKGROUND", background.c_str(), 1);
    ::setenv("LOOMSTEAD_RECEIVED_PAGE_MB", std::to_string(pageMb).c_str(), 1);
    ::setenv("LOOMSTEAD_RECEIVED_HOLD_S", std::to_string(holdSeconds).c_str(), 1);
    ::setenv("LOOMSTEAD_RECEIVED_COPIED", copied.c_str(), 1);
    ::setenv("LOOMSTEAD_RECEIVED_EXIT_AT", exitAt.c_str(), 1);
    ::execl("/proc/self/exe", "test_editor_webkit",
            "--gtest_filter=EditorReceivedPictures.DISABLED_OneFileInAProcessOfItsOwn",
            "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ChildRun run;
  long peakKb = 0;
  std::map<pid_t, long long> written;  // by process, its latest count
  const auto look = [&] {
    long kb = 0;
    for (const pid_t member : received::Tree(pid)) {
      kb += received::ResidentKb(member);
      const long long bytes = StoredBytes(member);
      written[member] = std::max(written[member], bytes);
    }
    peakKb = std::max(peakKb, kb);
    run.programPeakMb = std::max(run.programPeakMb, static_cast<double>(PeakKb(pid)) / 1024);
    run.writtenBytes = std::max(run.writtenBytes, testenv::WrittenBytes(pid));
    run.readBytes = std::max(run.readBytes, ReadBytes(pid));
    return kb;
  };
  // File > Exit is seen from here once the child has written its figure;
  // from then on the program has a minute to end.
  std::chrono::steady_clock::time_point exited{};
  const auto exitSeen = [&] {
    if (exitAt.empty()) return false;
    if (exited == std::chrono::steady_clock::time_point{}) {
      std::ifstream at(exitAt);
      unsigned long long figure = 0;
      if (!(at >> figure)) return false;
      exited = std::chrono::steady_clock::now();
    }
    return true;
  };
  int status = 0;
  rusage usage{};
  const bool reaped = testenv::WatchToItsEnd(
      pid,
      [&](bool ended) {
        const long kb = look();
        if (exitSeen()) {
          const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - exited).count();
          if (ended) run.exitSeconds = since;
          if (!ended && !run.exitHung && since * 1000 > testwait::kEventWaitMs) {
            run.exitHung = true;
            ::kill(pid, SIGKILL);
          }
        }
        if (!ended && kb > kStopAtKb) ::kill(pid, SIGKILL);
      },
      status, usage);
  if (!reaped) return run;
  run.ended = WIFEXITED(status);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  // The process's own peak, when it passed between two looks.
  run.peakMb = static_cast<double>(std::max<long>(peakKb, usage.ru_maxrss)) / 1024;
  for (const auto& member : written) run.writtenMb += static_cast<double>(member.second) / (1024 * 1024);
  return run;
}

std::string Inline(const std::string& bytes, const char* type = "image/png") {
  return std::string("data:") + type + ";base64," + picturetest::Base64(bytes);
}

std::string Img(const std::string& src) { return "<p><img src=\"" + src + "\" alt=\"\"></p>"; }

struct Case {
  std::string what;
  std::string html;
  std::map<std::string, std::string> images;
  int pictures;            // <img> elements
  const char* background;  // the ids of elements a style gives a picture (by commas), or ""
};

// Each case's project opened by the program in a process of its own.
void ExpectEachAliveAndSmall(const std::vector<Case>& cases, const std::string& prefix) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string file = received::Project(prefix + std::to_string(i), c.html, c.images);
    ASSERT_FALSE(file.empty());
    const ChildRun run = InChild(file, c.pictures, c.background);
    EXPECT_TRUE(run.ended && run.code == 0)
        << (run.ended ? "it did not show the page, code " : "it did not stay alive, signal ") << std::abs(run.code);
    EXPECT_LT(run.peakMb, 1024) << "the whole program's peak";
    EXPECT_LT(run.writtenMb, kMostWrittenMb);
    std::printf("[%s] peak %.0f MB, written %.1f MB\n", c.what.c_str(), run.peakMb, run.writtenMb);
  }
}

TEST(EditorReceivedPictures, EachOpensAndShowsWithTheProgramAliveAndUnderOneGigabyte) {
  std::vector<Case> cases;
  for (const uint32_t frames : {0x10000000u, 0x1000000u}) {
    const std::string apng = heavy::ApngClaiming(frames);
    const std::string name = picturetest::PictureName(apng, "png");
    const std::string label = frames == 0x10000000u ? "2^28" : "2^24";
    cases.push_back({"an animated PNG claiming " + label + " frames in images/", Img("images/" + name),
                     {{name, apng}}, 1, ""});
    cases.push_back({"an animated PNG claiming " + label + " frames inline", Img(Inline(apng)), {}, 1, ""});
  }
  const std::string huge = heavy::ZeroPng(20000, 20000, 0, 8);
  cases.push_back({"a 400-megapixel PNG inline in an src", Img(Inline(huge)), {}, 1, ""});
  cases.push_back({"a 400-megapixel PNG inline in a style",
                   "<div id=\"styled\" style=\"width: 600px; height: 400px; background-image: url(" + Inline(huge) +
                       ")\">styled</div>",
                   {}, 0, "styled"});
  Case gifs{"three 100-megapixel GIFs on one page", "", {}, 3, ""};
  for (int i = 0; i < 3; ++i) {
    const std::string gif = heavy::OneColourGif(10000, 10000, "gif " + std::to_string(i));
    const std::string name = picturetest::PictureName(gif, "gif");
    gifs.html += Img("images/" + name);
    gifs.images[name] = gif;
  }
  cases.push_back(gifs);
  Case cut{"six 100-megapixel PNGs whose data stops early", "", {}, 6, ""};
  for (int i = 0; i < 6; ++i) {
    const std::string png = heavy::ZeroPng(10000, 10000, 2, 8, heavy::PngText(std::to_string(i)), 500);
    const std::string name = picturetest::PictureName(png, "png");
    cut.html += Img("images/" + name);
    cut.images[name] = png;
  }
  cases.push_back(cut);

  ExpectEachAliveAndSmall(cases, "received");
}

// Pictures whose first header understates what Qt's readers allocate.
TEST(EditorReceivedPictures, PicturesWhoseHeadersUnderstateShowWithTheProgramAliveAndUnderOneGigabyte) {
  std::vector<Case> cases;
  cases.push_back({"an icon of 16 x 16 holding a 20000 x 20000 PNG, inline",
                   Img(Inline(heavy::IconHolding(16, 16, heavy::ZeroPng(20000, 20000, 0, 8)), "image/x-icon")),
                   {}, 1, ""});
  Case screens{"three GIFs of a 16000 x 13000 screen over one pixel, inline in styles", "", {}, 0, ""};
  for (int i = 0; i < 3; ++i) {
    const std::string id = "screen" + std::to_string(i);
    screens.html += "<div id=\"" + id + "\" style=\"width: 300px; height: 200px; background-image: url(" +
                    Inline(heavy::GifScreenOverOnePixel(16000, 13000, "gif " + std::to_string(i)), "image/gif") +
                    ")\">" + id + "</div>";
  }
  screens.background = "screen0,screen1,screen2";
  cases.push_back(screens);
  cases.push_back({"an animated WebP of 10000 x 10000, two frames, inline",
                   Img(Inline(heavy::AnimatedWebp(10000, 10000, 2), "image/webp")), {}, 1, ""});
  Case strays{"six progressive 10000 x 10000 JPEGs with a stray byte before their frame", "", {}, 6, ""};
  for (int i = 0; i < 6; ++i) {
    const std::string jpeg = testjpegs::ProgressiveWithStrayByte(10000, 10000, "jpeg " + std::to_string(i));
    const std::string name = picturetest::PictureName(jpeg, "jpg");
    strays.html += Img("images/" + name);
    strays.images[name] = jpeg;
  }
  cases.push_back(strays);
  ExpectEachAliveAndSmall(cases, "understating");
}

// Three backgrounds from a server on 127.0.0.1 that sends a PNG header and
// zeros without end (with no length, and with one past what a picture may
// be): each is boxed, the program stays alive and under 1 GB, writes
// little, and gives back what the downloads held.
TEST(EditorReceivedPictures, BackgroundsFromAServerWithoutEndStopAndGiveTheirMemoryBack) {
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("endless"), false));
  const struct Case {
    const char* what;
    std::string query;
  } cases[] = {
      {"with no length", ""},
      {"with a length past what a picture may be", "length=" + std::to_string(20ull << 30) + "&"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    std::string html, ids;
    for (int k = 0; k < 3; ++k) {
      const std::string id = "endless" + std::to_string(k);
      html += "<div id=\"" + id + "\" style=\"width: 600px; height: 300px; background-image: url(" +
              server.BaseUrl() + "/endless?" + c.query + "n=" + std::to_string(k) + ")\"></div>";
      ids += (ids.empty() ? "" : ",") + id;
    }
    const std::string file = received::Project("endless" + std::to_string(i), html);
    ASSERT_FALSE(file.empty());
    // Beside the pictures' loads, the page and the editor's own work on it
    // take less than this.
    const ChildRun run = InChild(file, 0, ids, 128);
    EXPECT_TRUE(run.ended && run.code == 0)
        << (run.ended ? "it failed, code " : "it did not stay alive, signal ") << std::abs(run.code);
    EXPECT_LT(run.peakMb, 1024) << "the whole program's peak";
    EXPECT_LT(run.writtenBytes, 256ull << 20) << "what it wrote";
    EXPECT_LT(run.writtenMb, kMostWrittenMb) << "what it and its helpers wrote to files";
    std::printf("[%s] peak %.0f MB, wrote %.0f MB\n", c.what, run.peakMb,
                static_cast<double>(run.writtenBytes) / (1 << 20));
  }
  server.Stop();
}

// Pages whose pictures come from servers that code them with gzip whatever
// the program asks for, or that send more than a picture may be, shown for
// a minute: the program and its helpers stay under 1 GB, and every picture
// ends drawn or boxed. Qt's inflating once handed over what a few coded
// bytes make before any bound counted it: four backgrounds of 4 MB each
// inflating to 4 GiB of zeros took 1.07 GB at 40 s, 3.08 GB at 60 s and
// rising; thirty-two 50 KB pictures inflating to 49 MiB PNGs 949 MB and
// rising. Nothing bounded all downloads together either: 32 backgrounds
// and 8 pictures of hostile servers took 1.36 GB in the program alone.
struct HostilePage {
  std::string html;
  int pictures = 0;        // <img> elements
  std::string background;  // ids of elements a style gives a picture
  int backgrounds = 0;
  std::string copied;  // addresses (parts) that must be drawn from a copy
  // Whether the page's pictures are all drawn within the minute (else only
  // the first of them, the rest still coming when it ends).
  bool drawnWithin = true;
};

void AddBackground(HostilePage& page, const std::string& address) {
  const std::string id = "bg" + std::to_string(page.backgrounds++);
  page.html += "<div id=\"" + id + "\" style=\"width: 300px; height: 120px; background-image: url(" + address +
               ")\"></div>";
  page.background += (page.background.empty() ? "" : ",") + id;
}

void AddPicture(HostilePage& page, const std::string& address) {
  page.html += Img(address);
  ++page.pictures;
}

void ExpectShownForAMinuteUnderOneGigabyte(const char* what, const HostilePage& page, int pageMb = 0) {
  const std::string file = received::Project(what, page.html);
  ASSERT_FALSE(file.empty());
  const ChildRun run =
      InChild(file, page.drawnWithin ? page.pictures : -page.pictures, page.background, pageMb, 60, page.copied);
  EXPECT_TRUE(run.ended && run.code == 0)
      << (run.ended ? "it failed, code " : "it did not stay alive, signal ") << std::abs(run.code);
  EXPECT_LT(run.peakMb, 1024) << "the whole program's peak, with its helpers";
  EXPECT_LT(run.writtenMb, kMostWrittenMb) << "what it and its helpers wrote to files";
  std::printf("[%s] peak %.0f MB, wrote %.0f MB\n", what, run.peakMb,
              static_cast<double>(run.writtenBytes) / (1 << 20));
}

TEST(EditorReceivedPictures, BackgroundsThatInflateToGigabytesAreBoxedUnderOneGigabyte) {
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("gzip"), false));
  HostilePage page;
  for (int k = 0; k < 4; ++k)
    AddBackground(page, server.BaseUrl() + "/gzip/endless?" + (k % 2 ? "mib=4096&length=1&" : "") + "n=" +
                            std::to_string(k));
  // Beside the pictures' loads, the page and the editor's own work on it
  // take less than this.
  ExpectShownForAMinuteUnderOneGigabyte("gzip-zeros", page, 128);
  server.Stop();
}

TEST(EditorReceivedPictures, SmallPicturesThatInflateToLargeOnesAreShownUnderOneGigabyte) {
  testservers::HttpStandin server;
  ASSERT_TRUE(server.Start(testenv::MakeTempDir("gzip"), false));
  HostilePage page;
  for (int k = 0; k < 32; ++k) AddPicture(page, server.BaseUrl() + "/gzip/png?mib=49&n=" + std::to_string(k));
  // Each is a 51-megapixel decode for a helper (seconds on a busy machine):
  // they take minutes to draw, all of them.
  page.drawnWithin = false;
  ExpectShownForAMinuteUnderOneGigabyte("gzip-pngs", page);
  server.Stop();
}

TEST(EditorReceivedPictures, ManyPicturesOfHostileServersAtOnceAreShownUnderOneGigabyte) {
  // Qt opens six connections to each: four servers, 24 downloads at once.
  std::vector<std::unique_ptr<testservers::HttpStandin>> servers;
  for (int k = 0; k < 4; ++k) {
    servers.emplace_back(new testservers::HttpStandin);
    ASSERT_TRUE(servers.back()->Start(testenv::MakeTempDir("hostile"), false));
  }
  // An ordinary picture some servers send gzip-coded: drawn from its copy.
  testenv::WriteFile(servers[0]->Root() + "/photo.png", heavy::ZeroPng(640, 480, 2, 8));
  HostilePage page;
  const std::string routes[] = {"/endless?", "/endless?length=" + std::to_string(20ull << 30) + "&",
                                "/gzip/endless?", "/gzip/png?mib=49&"};
  for (int k = 0; k < 32; ++k)
    AddBackground(page, servers[k % 4]->BaseUrl() + routes[(k / 4) % 4] + "n=" + std::to_string(k));
  for (int k = 0; k < 7; ++k)
    AddPicture(page, servers[(k + 1) % 4]->BaseUrl() + routes[k % 4] + "p=" + std::to_string(k));
  AddPicture(page, servers[0]->BaseUrl() + "/gzip/file/photo.png");
  page.copied = "/gzip/file/photo.png";
  ExpectShownForAMinuteUnderOneGigabyte("hostile", page);
  for (const auto& server : servers) server->Stop();
}

// A BMP of width x height of zeros but its first pixel's blue, n.
std::string ZeroBmp(uint32_t width, uint32_t height, unsigned char n) {
  const uint32_t row = (width * 3 + 3) / 4 * 4;
  const uint32_t pixels = row * height;
  std::string bmp = "BM" + picturetest::Le32(54 + pixels) + picturetest::Le32(0) + picturetest::Le32(54) +
                    picturetest::Le32(40) + picturetest::Le32(width) + picturetest::Le32(height) +
                    picturetest::Le16(1) + picturetest::Le16(24) + picturetest::Le32(0) + picturetest::Le32(pixels) +
                    picturetest::Le32(2835) + picturetest::Le32(2835) + picturetest::Le32(0) + picturetest::Le32(0);
  bmp.resize(54 + pixels, '\0');
  bmp[54] = static_cast<char>(n);
  return bmp;
}

// A received project of one page showing 20 BMPs of 4000 x 4000 zeros 48
// pixels wide, each its own file of images/ (1 MB in all); with padding, a
// stored file beside them makes the project's file large enough that its
// open writes all of them. Answers its path.
std::string BmpsProject(const std::string& name, uint32_t paddingMib) {
  std::vector<rawzip::Entry> entries;
  std::string html = "<h1>BMPs</h1><p>";
  for (int i = 0; i < 20; ++i) {
    const std::string bmp = ZeroBmp(4000, 4000, static_cast<unsigned char>(i + 1));
    const std::string picture = picturetest::PictureName(bmp, "bmp");
    entries.push_back(rawzip::File("images/" + picture, bmp));
    html += "<img src=\"images/" + picture + "\" alt=\"\" width=\"48\" height=\"48\">";
  }
  Json::Value model(Json::objectValue);
  model["framework"] = "quernstone";
  model["layout_name"] = "BMPs";
  model["pages"] = ParseJson(R"([{"name":"Index","headerContent":""}])");
  model["pages"][0]["html"] = html + "</p>";
  entries.insert(entries.begin(), rawzip::File("project.json", WriteJson(model)));
  if (paddingMib > 0) {
    const std::string zeros(static_cast<size_t>(paddingMib) << 20, '\0');
    rawzip::Entry padding;
    padding.name = "padding.bin";
    padding.method = 0;
    padding.data = zeros;
    padding.crc = rawzip::Crc(zeros);
    padding.size = static_cast<uint32_t>(zeros.size());
    entries.push_back(padding);
  }
  const std::string file = testenv::MakeTempDir("bmps") + "/" + name + ".wvxp";
  rawzip::Write(file, entries);
  return file;
}

// Pictures the project keeps in its file (its open writes no more than a
// bound that follows the file's size) got no copy at the width the canvas
// draws them: the engine got a copy as wide as the screen of each, 15 MB
// decoded on the interface's thread, and 30 such BMPs took the program to
// 921 MB where the same pictures written took it to 480 MB. Kept or
// written, each picture is copied as wide as it is drawn and costs about
// the same.
TEST(EditorReceivedPictures, PicturesKeptInTheFileCostWhatTheSamePicturesWrittenCost) {
  // A screenful's copy costs what it costs on a screen as wide as most:
  // ctest runs this under Xvfb (xvfb1920), never on the offscreen screen of
  // 800 pixels.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") GTEST_SKIP() << "told on a screen 1920 pixels wide only";
  // 20 x 48 MB: the small file's open writes two of them, keeps the rest;
  // 112 MiB beside them lets the large file's open write all.
  const std::string kept = BmpsProject("kept", 0);
  const std::string written = BmpsProject("written", 112);
  ASSERT_LT(ProjectImages::MostOpenedBytes(static_cast<uint64_t>(QFileInfo(QString::fromStdString(kept)).size())), 20ull * 48000054);
  ASSERT_GT(ProjectImages::MostOpenedBytes(static_cast<uint64_t>(QFileInfo(QString::fromStdString(written)).size())), 20ull * 48000054);
  const ChildRun keptRun = InChild(kept, 20, "", 0, 0, "-48w.jpg");
  const ChildRun writtenRun = InChild(written, 20, "", 0, 0, "-48w.jpg");
  for (const ChildRun* run : {&keptRun, &writtenRun})
    EXPECT_TRUE(run->ended && run->code == 0)
        << (run->ended ? "it did not show the page, code " : "it did not stay alive, signal ") << std::abs(run->code);
  EXPECT_LE(keptRun.programPeakMb, 1.25 * writtenRun.programPeakMb)
      << "kept " << keptRun.programPeakMb << " MB, written " << writtenRun.programPeakMb << " MB";
  std::printf("the program's peak: kept %.0f MB, written %.0f MB\n", keptRun.programPeakMb,
              writtenRun.programPeakMb);
}

// File > Exit while the canvas was making its copies of 20 BMPs of 4000 x
// 4000 written to the working folder waited for every copy maker at work
// and every one queued to read its 48 MB picture whole (each then found
// the helpers ended). Exit ends the reads of the pictures under way at
// their next piece, kept in the file or written, and starts no other:
// less than one picture is read from the Exit on.
TEST(EditorReceivedPictures, ExitWhileTheCanvasMakesItsCopiesReadsNoMoreOfItsPictures) {
  const struct Case {
    const char* what;
    uint32_t paddingMib;
  } cases[] = {
      {"pictures written to the working folder", 112},
      {"pictures kept in the project's file", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = BmpsProject(c.paddingMib ? "written" : "kept", c.paddingMib);
    const std::string exitAt = testenv::MakeTempDir("exit") + "/read-at-exit";
    const ChildRun run = InChild(file, -1, "", 0, 0, "", exitAt);
    ASSERT_FALSE(run.exitHung) << "the program was still running a minute after File > Exit";
    ASSERT_TRUE(run.ended && run.code == 0)
        << (run.ended ? "it did not quit whole, code " : "it did not end by itself, signal ") << std::abs(run.code);
    std::ifstream at(exitAt);
    unsigned long long before = 0;
    ASSERT_TRUE(at >> before) << "the program did not quit through File > Exit";
    ASSERT_GE(run.readBytes, before);
    EXPECT_LT(run.readBytes - before, 48000054ull) << "read from File > Exit on";
    EXPECT_GE(run.exitSeconds, 0) << "the end came before File > Exit was seen";
    std::printf("[%s] %.1f MB read from File > Exit on, ended %.1f s after it\n", c.what,
                static_cast<double>(run.readBytes - before) / (1 << 20), run.exitSeconds);
  }
}

// A received project naming 26 pictures of 12 kinds, each large on the
// screen or hostile to a decoder, 300 times (each address its own load),
// shown 64 pixels wide as an img's src, and 24 wide (all of them in the
// window at once) as a background of an element's style and of a style
// sheet, and as a srcset's candidate: every picture
// the gate answered got a copy as wide as the screen, decoded by the engine
// on the interface's thread, and the program alone took 1.9 GB. Each is
// copied as wide as it is drawn.
TEST(EditorReceivedPictures, ManyLargePicturesNamedManyTimesCostWhatTheyTakeOnTheScreen) {
  const std::string folder = testenv::MakeTempDir("named");
  std::vector<std::string> files;
  const auto add = [&](const std::string& bytes, const char* extension) {
    const std::string path = folder + "/picture" + std::to_string(files.size()) + "." + extension;
    testenv::WriteFile(path, bytes);
    files.push_back(path);
  };
  for (const uint32_t side : {3000u, 4000u}) {
    const std::string tag = std::to_string(side);
    add(heavy::ZeroPng(side, side, 2, 8, heavy::PngText(tag)), "png");
    add(heavy::ZeroPng(side, side, 6, 8, heavy::PngText(tag)), "png");
    add(heavy::ZeroPng(side, side, 0, 8, heavy::PngText(tag)), "png");
    add(heavy::ZeroPng(side * 5 / 8, side * 5 / 8, 6, 16, heavy::PngText(tag)), "png");
    add(ZeroBmp(side, side, static_cast<unsigned char>(side % 251)), "bmp");
    add(heavy::OneColourGif(side, side, "gif " + tag), "gif");
    add(heavy::GifScreenOverOnePixel(side * 4, side * 3, "screen " + tag), "gif");
    add(heavy::IconHolding(64, 64, heavy::ZeroPng(side, side, 2, 8, heavy::PngText(tag))), "ico");
    add(heavy::FlatVp8l(side, side + 1), "webp");
    add(heavy::AnimatedWebp(side, side, 2), "webp");
    add(testjpegs::ProgressiveWithStrayByte(side, side, "jpeg " + tag), "jpg");
    add(testjpegs::Gradient(static_cast<int>(side), static_cast<int>(side * 3 / 4), static_cast<int>(side)), "jpg");
  }
  add(heavy::ApngClaiming(0x1000000u), "png");
  add(heavy::ZeroPng(4000, 4000, 2, 8, heavy::PngText("cut"), 100), "png");
  ASSERT_EQ(files.size(), 26u);
  constexpr int kNamed = 300;
  // The k-th naming's address: its own load.
  const auto address = [&](int k) {
    return QUrl::fromLocalFile(QString::fromStdString(files[k % files.size()]))
               .toString(QUrl::FullyEncoded)
               .toStdString() +
           "?n=" + std::to_string(k);
  };
  // The boxes of a background's elements waited for: those of the first
  // picture (opaque black), one in each row of 26.
  std::string drawnIds;
  for (int k = 0; k < kNamed; k += static_cast<int>(files.size()))
    drawnIds += (drawnIds.empty() ? "b" : ",b") + std::to_string(k);
  const struct Form {
    const char* what;
    std::function<std::string(int k)> naming;
    std::string head;
    int pictures;           // <img> elements
    std::string waitedIds;  // elements a background is waited for
  } forms[] = {
      {"as an img's src", [&](int k) { return "<img src=\"" + address(k) + "\" alt=\"\" width=\"64\" height=\"64\">"; },
       "", kNamed, ""},
      {"as a background of an element's style",
       [&](int k) {
         return "<span id=\"b" + std::to_string(k) +
                "\" style=\"display: inline-block; width: 24px; height: 24px; background: url(" + address(k) +
                ") center / cover no-repeat\"></span>";
       },
       "", -1, drawnIds},
      {"as a background of a style sheet",
       [&](int k) { return "<span id=\"b" + std::to_string(k) + "\" class=\"n" + std::to_string(k) + "\"></span>"; },
       [&] {
         std::string sheet = "<style>span { display: inline-block; width: 24px; height: 24px; }";
         for (int k = 0; k < kNamed; ++k)
           sheet += " .n" + std::to_string(k) + " { background-image: url(" + address(k) +
                    "); background-size: 100% 100%; }";
         return sheet + "</style>";
       }(),
       -1, drawnIds},
      {"as a srcset's candidate",
       [&](int k) {
         return "<img src=\"" + address(k) + "\" srcset=\"" + address(k) +
                "&amp;s 1x\" alt=\"\" width=\"24\" "
                "height=\"24\">";
       },
       "", kNamed, ""},
  };
  for (size_t f = 0; f < sizeof forms / sizeof forms[0]; ++f) {
    const Form& form = forms[f];
    SCOPED_TRACE(form.what);
    std::string html = form.head + "<h1>Pictures</h1><p>";
    for (int k = 0; k < kNamed; ++k) html += form.naming(k);
    const std::string file = received::Project("named" + std::to_string(f), html + "</p>");
    ASSERT_FALSE(file.empty());
    const ChildRun run = InChild(file, form.pictures, form.waitedIds);
    EXPECT_TRUE(run.ended && run.code == 0)
        << (run.ended ? "it did not show the page, code " : "it did not stay alive, signal ") << std::abs(run.code);
    EXPECT_LT(run.programPeakMb, 512) << "the program's peak";
    std::printf("[%s] the program's peak %.0f MB, with its helpers %.0f MB\n", form.what, run.programPeakMb,
                run.peakMb);
  }
}

// The program of one case: started as a user starts it, the file opened
// through File > Open, its pictures shown and the whole view drawn.
TEST(EditorReceivedPictures, DISABLED_OneFileInAProcessOfItsOwn) {
  const char* file = std::getenv("LOOMSTEAD_RECEIVED_FILE");
  ASSERT_NE(file, nullptr) << "run by EachOpensAndShowsWithTheProgramAliveAndUnderOneGigabyte";
  const int pictures = std::atoi(std::getenv("LOOMSTEAD_RECEIVED_PICTURES"));
  const QStringList backgrounds =
      QString::fromUtf8(std::getenv("LOOMSTEAD_RECEIVED_BACKGROUND")).split(QLatin1Char(','), Qt::SkipEmptyParts);
  const char* page = std::getenv("LOOMSTEAD_RECEIVED_PAGE_MB");
  const double pageMb = page ? std::atof(page) : 0;
  const char* hold = std::getenv("LOOMSTEAD_RECEIVED_HOLD_S");
  const int holdSeconds = hold ? std::atoi(hold) : 0;
  const QStringList copied =
      QString::fromUtf8(std::getenv("LOOMSTEAD_RECEIVED_COPIED")).split(QLatin1Char(','), Qt::SkipEmptyParts);
  const char* exitAtVar = std::getenv("LOOMSTEAD_RECEIVED_EXIT_AT");
  const std::string exitAt = exitAtVar ? exitAtVar : "";
  // Six progressive 10000 x 10000 JPEGs take the helpers 18 s on a quiet
  // machine and about a minute beside 16 busy loops on 8 cores: the
  // pictures are waited for three minutes, and only a child that hangs
  // (a start, two such waits and the page held) meets the alarm.
  constexpr int kPicturesWaitMs = 3 * testwait::kEventWaitMs;
  ::alarm(600 + holdSeconds);
  EditorApp();
  received::BoxAnswerer boxes;
  Loomstead window(QStringList{QStringLiteral("loomstead")});
  ASSERT_TRUE(received::Start(window)) << "the editor did not start";
  const double before = PeakMeter::ProcessMb();
  const PeakMeter peak;
  QElapsedTimer opened;
  opened.start();
  ASSERT_TRUE(received::Open(window, file)) << "the file was not opened";
  if (!exitAt.empty()) {
    // File > Exit as the program's loop runs it, once the canvas has asked
    // for its first copy, its copies on their way. (The reads counted take
    // in those of the helpers the program reaps at its end: none holds a
    // picture yet.)
    const PhotoCopies* copies = window.webBrowser()->photoCopies();
    ASSERT_NE(copies, nullptr);
    ASSERT_TRUE(qttest::WaitFor([&] { return copies->makingCount() + copies->madeCount() >= 1; }, kPicturesWaitMs))
        << "the canvas asked for no copy";
    QTimer::singleShot(0, &window, [&] {
      std::ofstream(exitAt) << ReadBytes(::getpid());
      window.ui()->actionClose->trigger();
    });
    QApplication::exec();
    return;
  }
  if (pictures >= 0)
    ASSERT_TRUE(qttest::WaitFor([&] { return received::CanvasPicturesLoaded(window, pictures); }, kPicturesWaitMs))
        << "the canvas did not show its pictures";
  for (const QString& id : backgrounds)
    ASSERT_TRUE(qttest::WaitFor([&] { return received::Drawn(window, id.toUtf8().constData()); }, kPicturesWaitMs))
        << "the style's picture was not drawn: " << id.toStdString();
  if (pageMb > 0) {
    const auto* gate = qobject_cast<EditorNetworkAccess*>(window.webBrowser()->page()->networkAccessManager());
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(qttest::WaitFor([&] {
      for (const QString& id : backgrounds) received::Drawn(window, id.toUtf8().constData());
      return gate->answers().boxes >= backgrounds.size();
    })) << "boxed: " << gate->answers().boxed.join(QLatin1Char(' ')).toStdString();
    const double pictureMb = static_cast<double>(ProjectImages::kMaxBytes) / (1 << 20);
    EXPECT_LT(peak.addedMb(), backgrounds.size() * pictureMb + pageMb) << "what the pictures' loads held together";
    EXPECT_TRUE(qttest::WaitFor([&] { return PeakMeter::ProcessMb() < before + pageMb; }))
        << "held after the pictures were shown: " << PeakMeter::ProcessMb() - before << " MB more than before";
    std::printf("peak %.0f MB and then %.0f MB more than before the open\n", peak.addedMb(),
                PeakMeter::ProcessMb() - before);
  }
  if (!copied.isEmpty()) {
    const auto* gate = qobject_cast<EditorNetworkAccess*>(window.webBrowser()->page()->networkAccessManager());
    ASSERT_NE(gate, nullptr);
    for (const QString& part : copied) {
      const QStringList& answered = gate->answers().copied;
      EXPECT_TRUE(std::any_of(answered.begin(), answered.end(), [&](const QString& a) { return a.contains(part); }))
          << "no copy of " << part.toStdString()
          << "; boxed: " << gate->answers().boxed.join(QLatin1Char(' ')).toStdString();
    }
  }
  // The page stays shown, what it asked for still coming, as a user looks.
  if (holdSeconds > 0)
    qttest::WaitFor([&] { return opened.elapsed() >= holdSeconds * 1000LL; }, holdSeconds * 1000 + 1000);
  if (pictures < 0) {
    // Pictures that take longer than the minute to draw, all of them:
    // they are coming, one after the other (each within a minute of the
    // one before).
    const auto* gate = qobject_cast<EditorNetworkAccess*>(window.webBrowser()->page()->networkAccessManager());
    ASSERT_NE(gate, nullptr);
    const auto answered = [gate] { return gate->answers().copies + gate->answers().boxes; };
    std::printf("%d of %d pictures answered within the minute\n", answered(), -pictures);
    EXPECT_TRUE(qttest::WaitForSteps([&] { return answered() >= 2; }, answered))
        << answered() << " of " << -pictures << " answered";
  }
  // Drawn once more, all of it: the engine decodes what it draws.
  received::Shot(window);
  std::printf("shown; the open's boxes: %s\n", boxes.texts().c_str());
}

}  // namespace
