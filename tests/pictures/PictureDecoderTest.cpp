// The program's picture helpers: a decode that passes its memory share or
// its time ends its helper, and the next picture gets a new one that
// decodes it; a real picture whose header understates its cost is still
// copied, by the one retry with the whole budget; several threads share a
// few helpers, started when asked for, below the interface's priority, and
// those idle past the few kept at rest are ended; with no helper installed
// every picture is a box of its own size, never decoded in the program. A
// copy is found by the picture's SHA-256, which a caller that knows it
// hands over (the bytes are not hashed again).

#include "CopyWrapper.h"
#include "DecodeBudget.h"
#include "DecodeLimits.h"
#include "PictureDecoder.h"
#include "QtTestApp.h"
#include "SvgDrawing.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/EventWait.h"
#include "tests/common/TestJpegs.h"
#include "TestEnv.h"
#include "core/Sha256.h"
#include "trace/LogSink.h"

#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<int>(s.size())); }

PictureDecoder::Answer Decode(PictureDecoder& decoder, const std::string& bytes) {
  return decoder.decode(Bytes(bytes), QSize(), 1920, decoderprotocol::kForEngine);
}

TEST(PictureDecoderTest, AHelperPastItsMemoryOrItsTimeEndsAndTheNextPictureGetsANewOne) {
  qttest::App();
  const std::string photo = testjpegs::Gradient(800, 600, 1);
  struct Case {
    const char* what;
    std::string bytes;
    int timeLimitMs;
  } cases[] = {
      {"past its memory: an icon of 16 x 16 over a 20000 x 20000 PNG",
       heavy::IconHolding(16, 16, heavy::ZeroPng(20000, 20000, 0, 8)), PictureDecoder::kTimeLimitMs},
      {"past its memory: a GIF screen of 16000 x 13000", heavy::GifScreenOverOnePixel(16000, 13000),
       PictureDecoder::kTimeLimitMs},
      {"past its time", heavy::OneColourGif(4000, 3000), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureDecoder decoder;
    ASSERT_FALSE(Decode(decoder, photo).bytes.isEmpty()) << "a helper at work";
    ASSERT_EQ(decoder.started(), 1);
    decoder.setTimeLimit(c.timeLimitMs);
    const PictureDecoder::Answer refused = Decode(decoder, c.bytes);
    EXPECT_TRUE(refused.bytes.isEmpty());
    EXPECT_EQ(decoder.running(), 0) << "the helper that failed was ended";
    decoder.setTimeLimit(PictureDecoder::kTimeLimitMs);
    // Another photo: the first one's copy is kept and answered again.
    const PictureDecoder::Answer next = Decode(decoder, testjpegs::Gradient(800, 600, 2));
    EXPECT_EQ(QImage::fromData(next.bytes).size(), QSize(800, 600));
    EXPECT_TRUE(next.jpeg);
    EXPECT_GE(decoder.started(), 2);
    EXPECT_EQ(decoder.running(), 1);
  }
}

// A real picture is copied whatever its header tells: an icon of 16 x 16
// over a 6000 x 6000 PNG holds 144 MB decoded, past the share its
// directory asks for, and is copied by the retry with the whole budget; a
// progressive JPEG with a stray byte before its frame is costed as
// progressive (300 MB of coefficients) and copied at once.
TEST(PictureDecoderTest, ARealPictureIsCopiedWhateverItsHeaderTells) {
  qttest::App();
  struct Case {
    const char* what;
    std::string bytes;
    QSize own, copy;
    int helpers;
  } cases[] = {
      {"an icon of 16 x 16 over a 6000 x 6000 PNG: by the retry in a new helper",
       heavy::IconHolding(16, 16, heavy::ZeroPng(6000, 6000, 0, 8)), QSize(16, 16), QSize(16, 16), 2},
      {"a progressive JPEG with a stray byte: in the first helper",
       testjpegs::ProgressiveWithStrayByte(10000, 10000), QSize(10000, 10000), QSize(1920, 1920), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureDecoder decoder;
    const PictureDecoder::Answer answer = Decode(decoder, c.bytes);
    EXPECT_EQ(answer.own, c.own);
    EXPECT_EQ(QImage::fromData(answer.bytes).size(), c.copy);
    EXPECT_EQ(decoder.started(), c.helpers);
  }
}

// An SVG that librsvg takes most of a minute to draw at 300 x 300: 250
// nested groups, each blurred and spread. n makes its bytes its own.
std::string SlowDrawing(int n) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"300\"><!-- " +
                    std::to_string(n) +
                    " --><defs><filter id=\"b\" x=\"-1\" y=\"-1\" width=\"3\" height=\"3\"><feGaussianBlur "
                    "stdDeviation=\"8\"/><feMorphology operator=\"dilate\" radius=\"6\"/></filter></defs>";
  for (int i = 0; i < 250; ++i)
    svg += "<g filter=\"url(#b)\"><circle cx=\"" + std::to_string(i * 3 % 290) + "\" cy=\"" +
           std::to_string(i * 7 % 290) + "\" r=\"9\"/>";
  for (int i = 0; i < 250; ++i) svg += "</g>";
  return svg + "</svg>";
}

// Slow drawings asked for before plain logos, more of them than helpers
// run at once: each held its helper for the picture's whole time (90 s),
// and the logos waited behind them. A drawing has a bounded time, after
// which it is boxed saying so; while slow it steps aside, and the logos
// are drawn while the slow ones are still at work.
TEST(PictureDecoderTest, SlowDrawingsHoldNoPictureAfterThem) {
  qttest::App();
  PictureDecoder decoder;
  const int slow = decoder.most() + 2;
  std::atomic<int> slowDone{0}, logosDone{0}, slowDoneAtLogos{-1};
  std::vector<PictureDecoder::Answer> slowAnswers(slow), logoAnswers(6);
  std::vector<std::thread> threads;
  for (int i = 0; i < slow; ++i)
    threads.emplace_back([&, i] {
      slowAnswers[i] = decoder.decode(Bytes(SlowDrawing(i)), QSize(), 800, decoderprotocol::kForEngine);
      ++slowDone;
    });
  // The logos come once every helper that may run at once holds a slow
  // drawing.
  ASSERT_TRUE(testwait::Until([&] { return decoder.running() >= decoder.most(); }));
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      const std::string logo = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\"><rect "
                               "width=\"120\" height=\"60\" fill=\"#" +
                               std::to_string(200000 + 111 * i) + "\"/></svg>";
      logoAnswers[i] = decoder.decode(Bytes(logo), QSize(), 800, decoderprotocol::kForEngine);
      if (++logosDone == 6) slowDoneAtLogos = slowDone.load();
    });
  for (std::thread& thread : threads) thread.join();
  for (const PictureDecoder::Answer& logo : logoAnswers) EXPECT_TRUE(logo.svg) << "a logo drawn";
  EXPECT_EQ(slowDoneAtLogos.load(), 0) << "slow drawings had ended before the last logo was drawn";
  for (const PictureDecoder::Answer& answer : slowAnswers) {
    EXPECT_TRUE(answer.bytes.isEmpty());
    EXPECT_EQ(answer.why, QStringLiteral("its drawing takes too long"));
    EXPECT_EQ(answer.own, QSize(300, 300));
  }
}

TEST(PictureDecoderTest, SeveralThreadsShareAFewHelpers) {
  qttest::App();
  PictureDecoder decoder;
  std::vector<std::string> photos;
  for (int i = 0; i < 16; ++i) photos.push_back(testjpegs::Gradient(640 + i, 480, i));
  std::vector<QByteArray> copies(photos.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (size_t i = t; i < photos.size(); i += 8)
        copies[i] = decoder.decode(Bytes(photos[i]), QSize(320, 240), 0, decoderprotocol::kPng).bytes;
    });
  for (std::thread& thread : threads) thread.join();
  for (const QByteArray& copy : copies) EXPECT_EQ(QImage::fromData(copy, "PNG").size(), QSize(320, 240));
  EXPECT_LE(decoder.started(), 8);
  EXPECT_EQ(decoder.started(), decoder.running()) << "every helper kept for the next pictures";
}

// A page of icons asked for all at once: each is decoded in less time than
// a helper takes to start and load its readers, so the helpers kept at
// rest do them all (a row of helpers started for them cost a page of 200
// icons two and a half times the CPU it took before). The photos above
// still get helpers of their own, up to the most that run at once.
TEST(PictureDecoderTest, IconsAskedAtOnceAreDecodedByTheHelpersKeptAtRest) {
  qttest::App();
  PictureDecoder decoder;
  decoder.setIdleLimit(1, 60000);
  std::vector<std::string> icons;
  for (int i = 0; i < 24; ++i) {
    if (i % 2) {
      icons.push_back(testjpegs::Gradient(48 + i, 48, i));
      continue;
    }
    QImage image(64 + i, 64, QImage::Format_ARGB32);
    image.fill(QColor(i * 10, 80, 200, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    icons.push_back(png.toStdString());
  }
  std::vector<QSize> sizes(icons.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (size_t i = t; i < icons.size(); i += 8) sizes[i] = QImage::fromData(Decode(decoder, icons[i]).bytes).size();
    });
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < icons.size(); ++i)
    EXPECT_EQ(sizes[i], QSize(i % 2 ? 48 + int(i) : 64 + int(i), i % 2 ? 48 : 64)) << "icon " << i;
  EXPECT_EQ(decoder.started(), 1) << "helpers started for icons past the one kept at rest";
}

TEST(PictureDecoderTest, WithoutAHelperEveryPictureIsABoxOfItsOwnSizeAndTheUserIsToldOnce) {
  qttest::App();
  const std::string helper = std::getenv("LOOMSTEAD_PICTURE_HELPER");
  ::setenv("LOOMSTEAD_PICTURE_HELPER", "/nonexistent/loomstead-picture", 1);
  std::vector<QString> told;
  PictureDecoder::SetHelperMissingNotice(
      [&](const QString& path, const QString& reason) { told.push_back(path + QStringLiteral(": ") + reason); });
  PictureDecoder decoder;
  const PictureDecoder::Answer answer = Decode(decoder, testjpegs::Gradient(800, 600, 1));
  Decode(decoder, testjpegs::Gradient(800, 600, 2));
  ::setenv("LOOMSTEAD_PICTURE_HELPER", helper.c_str(), 1);
  PictureDecoder::SetHelperMissingNotice(nullptr);
  EXPECT_TRUE(answer.bytes.isEmpty());
  EXPECT_EQ(answer.own, QSize(800, 600));
  EXPECT_EQ(decoder.running(), 0);
  ASSERT_EQ(told.size(), 1u) << "told once a run";
  EXPECT_EQ(told[0].toStdString(), "/nonexistent/loomstead-picture: it does not exist");
}

// Sets LOOMSTEAD_PICTURE_HELPER for its life.
class HelperChosen {
 public:
  explicit HelperChosen(const char* path) : m_before(std::getenv("LOOMSTEAD_PICTURE_HELPER")) {
    ::setenv("LOOMSTEAD_PICTURE_HELPER", path, 1);
  }
  ~HelperChosen() { ::setenv("LOOMSTEAD_PICTURE_HELPER", m_before.c_str(), 1); }

 private:
  std::string m_before;
};

// A helper is the process a hostile picture may have taken over: an answer
// that is not what was asked ends it as lost, the picture gets its box, the
// shared budget is whole after it, and the next picture is copied.
TEST(PictureDecoderTest, AHelperAnsweringAnythingButWhatWasAskedIsEndedAndThePictureBoxed) {
  qttest::App();
  const HelperChosen standin(LOOMSTEAD_TEST_STANDIN_HELPER);
  const std::string photo = testjpegs::Gradient(800, 600, 1);
  struct Case {
    const char* how;
    QSize scaled;
    int bound;
    decoderprotocol::Output output;
  } cases[] = {
      {"oversized", QSize(), 1920, decoderprotocol::kForEngine},
      {"oversized", QSize(320, 240), 0, decoderprotocol::kPng},
      {"svg-oversized", QSize(), 1920, decoderprotocol::kForEngine},
      {"svg-other", QSize(), 1920, decoderprotocol::kForEngine},
      {"gif", QSize(), 1920, decoderprotocol::kForEngine},
      {"gif", QSize(320, 240), 0, decoderprotocol::kJpeg},
      {"negative", QSize(), 1920, decoderprotocol::kForEngine},
      {"int64min", QSize(), 1920, decoderprotocol::kForEngine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    PictureDecoder decoder;
    const QByteArray hostile = Bytes(photo) + "standin:" + c.how + ";";
    const PictureDecoder::Answer answer = decoder.decode(hostile, c.scaled, c.bound, c.output);
    EXPECT_TRUE(answer.bytes.isEmpty()) << "the answer was taken";
    EXPECT_EQ(answer.own, QSize(800, 600)) << "the box's size, by the program's own reader";
    EXPECT_EQ(decoder.running(), 0) << "the helper was ended";
    const PictureDecoder::Answer next = decoder.decode(Bytes(photo), c.scaled, c.bound, c.output);
    EXPECT_FALSE(next.bytes.isEmpty()) << "the next picture";
    // The whole budget is free once no decode holds a share.
    EXPECT_TRUE(DecodeBudget::Instance().take(decodelimits::kBudget));
    DecodeBudget::Instance().give(decodelimits::kBudget);
  }
}

// A logo of w x h, its view box its size, with a comment of note in it.
QByteArray Logo(int w, int h, const QByteArray& note = QByteArray()) {
  return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"
                        "<!--%3--><rect width=\"%1\" height=\"%2\" fill=\"#d02020\"/></svg>")
      .arg(w)
      .arg(h)
      .arg(QString::fromLatin1(note))
      .toUtf8();
}

// The size of the drawing an SVG's copy holds; invalid when it holds none.
QSize DrawingSize(const PictureDecoder::Answer& answer) {
  return answer.svg ? QImage::fromData(copywrapper::DrawingOf(answer.bytes), "PNG").size() : QSize();
}

// A helper a picture took over tells an SVG of 240 x 120 to be 1 x 100000
// and draws whatever size it is asked at: the program took its word, asked
// for drawings of 96 x 9600000 and took one of 96 x 400000 back. The SVG's
// size is the program's own reading; no drawing past a screenful is taken.
TEST(PictureDecoderTest, AHelpersWordNeverSetsAnSvgsSizeNorTakesADrawingPastTheBound) {
  qttest::App();
  const HelperChosen standin(LOOMSTEAD_TEST_STANDIN_HELPER);
  const QByteArray logo = Logo(240, 120, "standin:svg-tall;");
  constexpr int kScreen = 1920;
  struct Case {
    const char* what;
    QSize scaled;
    bool taken;
  } cases[] = {
      {"at its own size (the helper draws 16 x 16)", QSize(), true},
      {"at the size the helper's word makes of a box 96 wide", QSize(96, 9600000), false},
      {"at a size past a screenful", QSize(300, 400000), false},
      {"at a size within it", QSize(960, 480), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureDecoder decoder;
    const PictureDecoder::Answer answer = decoder.decode(logo, c.scaled, kScreen, decoderprotocol::kForEngine);
    EXPECT_EQ(answer.own, QSize(240, 120)) << "the program's own reading, not the helper's 1 x 100000";
    EXPECT_EQ(!answer.bytes.isEmpty(), c.taken);
    if (!answer.bytes.isEmpty()) {
      const QSize drawn = DrawingSize(answer);
      EXPECT_LE(qint64(drawn.width()) * drawn.height(), qint64(kScreen) * kScreen) << drawn.width() << " x "
                                                                                   << drawn.height();
    }
    EXPECT_EQ(decoder.running(), c.taken ? 1 : 0);
  }
}

// The helper draws an SVG asked at a size at the scale that covers it; the
// program once checked the drawing against the size asked, and a logo of
// 200 x 57 asked at 1024 x 292 (drawn 1025 x 292) was boxed and its helper
// ended. An honest drawing is as wide as asked and taken.
TEST(PictureDecoderTest, HonestLogosAreDrawnAsWideAsAskedAndNoHelperIsEnded) {
  qttest::App();
  PictureDecoder decoder;
  for (const svgdrawing::ShownLogo& c : svgdrawing::kShownLogos) {
    SCOPED_TRACE(c.name());
    const QSize asked(c.width, static_cast<int>(std::lround(double(c.own.height()) * c.width / c.own.width())));
    const PictureDecoder::Answer answer =
        decoder.decode(Logo(c.own.width(), c.own.height()), asked, 1920, decoderprotocol::kForEngine);
    EXPECT_EQ(DrawingSize(answer), asked);
    EXPECT_EQ(answer.own, c.own);
  }
  EXPECT_EQ(decoder.started(), 1) << "a helper was ended";
}

// A helper starts in an empty folder of the program's, never in the
// program's working folder: a path a picture names finds nothing.
TEST(PictureDecoderTest, AHelperStartsInAnEmptyFolder) {
  qttest::App();
  const HelperChosen standin(LOOMSTEAD_TEST_STANDIN_HELPER);
  const std::string report = testenv::MakeTempDir("cwd") + "/report";
  ::setenv("LOOMSTEAD_STANDIN_REPORT", report.c_str(), 1);
  PictureDecoder decoder;
  const std::string photo = testjpegs::Gradient(64, 48, 1) + "standin:cwd;";
  EXPECT_FALSE(decoder.decode(Bytes(photo), QSize(), 1920, decoderprotocol::kForEngine).bytes.isEmpty());
  ::unsetenv("LOOMSTEAD_STANDIN_REPORT");
  std::ifstream in(report);
  std::string folder, entry;
  ASSERT_TRUE(std::getline(in, folder)) << "the stand-in reported nothing";
  EXPECT_NE(QDir(QString::fromStdString(folder)).canonicalPath(), QDir::current().canonicalPath());
  EXPECT_FALSE(std::getline(in, entry)) << "the folder holds " << entry;
}

// stop() ends a helper that hangs and every wait at once: the decode at
// work, one waiting for its share, and one waiting for the same copy.
TEST(PictureDecoderTest, StopEndsEveryHelperAndEveryWaitAtOnce) {
  qttest::App();
  const HelperChosen standin(LOOMSTEAD_TEST_STANDIN_HELPER);
  PictureDecoder decoder;
  const QByteArray hanging = Bytes(testjpegs::Gradient(64, 48, 1)) + "standin:hang;";
  std::atomic<int> returned{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&] {
      decoder.decode(hanging, QSize(), 1920, decoderprotocol::kForEngine);
      ++returned;
    });
  // The whole budget held elsewhere: a decode waits for its share.
  ASSERT_TRUE(DecodeBudget::Instance().take(decodelimits::kBudget));
  threads.emplace_back([&] {
    decoder.decode(Bytes(testjpegs::Gradient(64, 48, 2)), QSize(), 1920, decoderprotocol::kForEngine);
    ++returned;
  });
  // Two decodes in helpers that never answer, one waiting for its share:
  // none of them can have returned.
  ASSERT_TRUE(testwait::Until([&] { return decoder.running() == 2 && DecodeBudget::Instance().waiting() == 1; }));
  EXPECT_EQ(returned.load(), 0);
  decoder.stop();
  EXPECT_TRUE(testwait::Until([&] { return returned.load() == 3; })) << "returned " << returned.load();
  for (std::thread& thread : threads) thread.join();
  DecodeBudget::Instance().give(decodelimits::kBudget);
  EXPECT_EQ(decoder.running(), 0) << "every helper at work was ended";
  EXPECT_TRUE(decoder.decode(Bytes(testjpegs::Gradient(64, 48, 3)), QSize(), 1920, decoderprotocol::kForEngine)
                  .bytes.isEmpty())
      << "still stopped";
  decoder.resume();
  EXPECT_FALSE(decoder.decode(Bytes(testjpegs::Gradient(64, 48, 3)), QSize(), 1920, decoderprotocol::kForEngine)
                   .bytes.isEmpty());
}

// A helper whose CPU time stops growing is stuck: ended, its picture boxed.
TEST(PictureDecoderTest, AStuckHelperIsEndedAndItsPictureBoxed) {
  qttest::App();
  const HelperChosen standin(LOOMSTEAD_TEST_STANDIN_HELPER);
  PictureDecoder decoder;
  decoder.setStuckLimit(2000);
  const PictureDecoder::Answer answer = decoder.decode(Bytes(testjpegs::Gradient(64, 48, 1)) + "standin:hang;",
                                                       QSize(), 1920, decoderprotocol::kForEngine);
  EXPECT_TRUE(answer.bytes.isEmpty());
  EXPECT_EQ(answer.own, QSize(64, 48));
  EXPECT_EQ(decoder.running(), 0);
}

// The same bytes asked for the same copy by many at once are decoded once.
TEST(PictureDecoderTest, TheSamePictureAskedManyTimesIsDecodedOnce) {
  qttest::App();
  PictureDecoder decoder;
  const QByteArray photo = Bytes(testjpegs::Gradient(2000, 1500, 4));
  std::vector<QByteArray> copies(12);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < copies.size(); ++i)
    threads.emplace_back([&, i] { copies[i] = decoder.decode(photo, QSize(), 1920, decoderprotocol::kForEngine).bytes; });
  for (std::thread& thread : threads) thread.join();
  copies.push_back(decoder.decode(photo, QSize(), 1920, decoderprotocol::kForEngine).bytes);
  for (const QByteArray& copy : copies) EXPECT_EQ(QImage::fromData(copy).size(), QSize(2000, 1500));
  EXPECT_EQ(decoder.started(), 1) << "one decode, in one helper";
}

// A BMP of width x height of 32 bits a pixel (a picture's own bytes the
// helper holds through its decode: 48 MB at 4000 x 3000), its pixels a
// gradient.
std::string GradientBmp(int width, int height) {
  const auto le32 = [](uint32_t v) {
    return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
  };
  const uint32_t pixels = uint32_t(width) * uint32_t(height) * 4;
  std::string bmp = "BM" + le32(14 + 40 + pixels) + le32(0) + le32(14 + 40) + le32(40) + le32(uint32_t(width)) +
                    le32(uint32_t(height)) + std::string("\x01\x00\x20\x00", 4) + le32(0) + le32(pixels) +
                    le32(3780) + le32(3780) + le32(0) + le32(0);
  bmp.resize(bmp.size() + pixels);
  char* p = &bmp[54];
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += 4) {
      p[0] = char(x * 255 / width);
      p[1] = char(y * 255 / height);
      p[2] = char((x + y) & 0xff);
      p[3] = '\xff';
    }
  return bmp;
}

QByteArray Fixture(const char* name) {
  return Bytes(testenv::ReadFile(testenv::SourceDir() + "/tests/pictures/fixtures/svg-own/" + name));
}

// Ordinary pictures are drawn on their first share: a large uncompressed
// one (whose own bytes the helper holds beside its share), SVGs whose text
// and filters start threads in the renderer's libraries. Each is asked as
// the gate asks, six times, each time as bytes of its own (in three new
// helpers, two decodes each: a helper's first, then a later one): no
// retry, no helper ended. They failed their share, or ended their helper,
// when the share left out the picture's bytes or the stacks of those
// threads. Three helpers work at once (as many drawings of the logos at
// 3x as the budget holds together), as the canvas's pool asks: one after
// the other, ten such drawings took a helper below the interface's
// priority five minutes beside a busy machine's loops.
struct OrdinaryPicture {
  const char* name;
  QByteArray (*bytes)();
  double scale;
  QSize own;
};

void PrintTo(const OrdinaryPicture& picture, std::ostream* out) { *out << picture.name; }

QByteArray LargeBmp() { return Bytes(GradientBmp(4000, 3000)); }
QByteArray TextSizes() { return Fixture("text-sizes.svg"); }
QByteArray LogosPage() { return Fixture("logos-page.svg"); }

class AnOrdinaryPicture : public ::testing::TestWithParam<OrdinaryPicture> {};

TEST_P(AnOrdinaryPicture, IsDrawnOnItsFirstShare) {
  qttest::App();
  // What the decoder logs (a helper's end, a retry) is shown with a failure.
  const std::string log = testenv::MakeTempDir("decoder-log") + "/trace.log";
  ASSERT_TRUE(LogSink::Shared().Open(log));
  struct ShowLog {
    std::string path;
    ~ShowLog() {
      LogSink::Shared().Close();
      if (::testing::Test::HasFailure()) std::cout << "The decoder's log:\n" << testenv::ReadFile(path) << std::flush;
    }
  } showLog{log};
  const OrdinaryPicture& c = GetParam();
  const QByteArray picture = c.bytes();
  ASSERT_FALSE(picture.isEmpty());
  const bool svg = picture.startsWith('<');
  std::vector<std::thread> helpers;
  for (int helper = 0; helper < 3; ++helper)
    helpers.emplace_back([&, helper] {
      SCOPED_TRACE(helper);
      PictureDecoder decoder;
      for (int run = 2 * helper; run < 2 * helper + 2; ++run) {
        // Bytes of their own each time: no copy made before answers them.
        QByteArray bytes = picture;
        if (svg)
          bytes += "<!-- " + QByteArray::number(run) + " -->\n";
        else
          bytes[54] = char(run + 1);
        const PictureDecoder::Answer answer =
            decoder.decode(bytes, QSize(), 1920, decoderprotocol::kForEngine, c.scale);
        EXPECT_FALSE(answer.bytes.isEmpty()) << "drawn, run " << run << ": " << answer.why.toStdString();
        EXPECT_EQ(answer.own, c.own);
      }
      EXPECT_EQ(decoder.retried(), 0) << "no decode was tried again";
      EXPECT_EQ(decoder.started(), 1) << "one helper";
      EXPECT_EQ(decoder.running(), 1) << "the helper was kept";
    });
  for (std::thread& helper : helpers) helper.join();
}

INSTANTIATE_TEST_SUITE_P(
    PictureDecoderTest, AnOrdinaryPicture,
    ::testing::Values(OrdinaryPicture{"Bmp4000x3000Of48MB", LargeBmp, 1, QSize(4000, 3000)},
                      OrdinaryPicture{"ThirtyTextSizesAtScale1", TextSizes, 1, QSize(400, 400)},
                      OrdinaryPicture{"ThirtyTextSizesAtScale3", TextSizes, 3, QSize(400, 400)},
                      OrdinaryPicture{"PageOf30LogosAtScale1", LogosPage, 1, QSize(920, 580)},
                      OrdinaryPicture{"PageOf30LogosAtScale3", LogosPage, 3, QSize(920, 580)}),
    [](const ::testing::TestParamInfo<OrdinaryPicture>& info) { return std::string(info.param.name); });

// The retry's wait for the whole budget holds back no share asked after it.
TEST(PictureDecoderTest, AWaitForTheWholeBudgetHoldsBackNoLaterShare) {
  DecodeBudget& budget = DecodeBudget::Instance();
  ASSERT_TRUE(budget.take(1000));
  std::atomic<bool> whole{false};
  std::thread retry([&] { whole = budget.take(decodelimits::kBudget, DecodeBudget::Clock::now() + std::chrono::seconds(60)); });
  ASSERT_TRUE(testwait::Until([&] { return budget.waiting() == 1; })) << "the retry waits";
  EXPECT_TRUE(budget.take(5000, DecodeBudget::Clock::now() + std::chrono::seconds(5))) << "held back";
  budget.give(5000);
  budget.give(1000);
  retry.join();
  EXPECT_TRUE(whole.load());
  budget.give(decodelimits::kBudget);
}

TEST(PictureDecoderTest, TheBudgetRefusesANegativeOrOversizedTake) {
  DecodeBudget& budget = DecodeBudget::Instance();
  for (const qint64 bytes : {qint64(-1), -(qint64(1) << 40), std::numeric_limits<qint64>::min(),
                             qint64(decodelimits::kBudget + 1), std::numeric_limits<qint64>::max()}) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(budget.take(bytes));
  }
  ASSERT_TRUE(budget.take(decodelimits::kBudget)) << "the budget is whole";
  budget.give(decodelimits::kBudget);
}

// A 4096 x 4096 SVG on a dense screen (a bound of 3840) is drawn, not
// boxed, its drawing as large as the budget holds and of its shape.
TEST(PictureDecoderTest, ALargeSvgOnADenseScreenIsDrawnWithinTheBudget) {
  qttest::App();
  PictureDecoder decoder;
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const PictureDecoder::Answer answer =
        decoder.decode(Logo(4096, 4096, QByteArray::number(scale)), QSize(), 3840, decoderprotocol::kForEngine, scale);
    ASSERT_TRUE(answer.svg) << "drawn";
    EXPECT_EQ(answer.own, QSize(4096, 4096));
    const QSize drawn = DrawingSize(answer);
    EXPECT_EQ(drawn.width(), drawn.height());
    EXPECT_LE(drawn.width(), 3840);
    EXPECT_GE(drawn.width(), 3600);
  }
}

// The 95th percentile of the per-pixel difference of two pictures of one
// size (the largest of a pixel's three channels), in levels.
int P95Difference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  std::vector<int> differences;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      differences.push_back(std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q))}));
    }
  std::sort(differences.begin(), differences.end());
  return differences[differences.size() * 95 / 100];
}

// A JPEG of text and line art in colours keeps its edges and colours in
// its copy, at its own size (the gate's), at half (a scaled copy's) and
// between the two, as the engine's own decode of it shows them: scaled
// smoothly, sampled between its pixels where it is shown larger than half
// its size (an average over each copy pixel's area blurred thin lines and
// text there).
TEST(PictureDecoderTest, AJpegOfTextAndLinesKeepsItsEdgesInItsCopy) {
  qttest::App();
  QImage drawing(800, 600, QImage::Format_RGB32);
  drawing.fill(Qt::white);
  {
    QPainter painter(&drawing);
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(11);
    painter.setFont(font);
    for (int y = 12; y < drawing.height(); y += 14) {
      painter.setPen(QColor((y * 7) % 200, (y * 3) % 120, (y * 5) % 255));
      painter.drawText(4, y, QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 ").repeated(3));
    }
    painter.setPen(Qt::red);
    for (int x = 0; x < drawing.width(); x += 37) painter.drawLine(x, 0, drawing.width() - x, drawing.height());
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(drawing.save(&buffer, "JPG", 95));
  const QImage decoded = QImage::fromData(jpeg, "JPG");
  PictureDecoder decoder;
  struct Case {
    const char* what;
    QSize size;
    decoderprotocol::Output output;
    int most = 20;
  } cases[] = {
      {"at its own size, for the engine", QSize(), decoderprotocol::kForEngine},
      {"at half its size, a scaled copy", QSize(400, 300), decoderprotocol::kJpeg},
      {"at 0.54 of its size, a scaled copy", QSize(432, 324), decoderprotocol::kJpeg},
      {"at 0.8 of its size, a scaled copy", QSize(640, 480), decoderprotocol::kJpeg},
      // Decoded at a half and a quarter inside the DCT, the largest
      // reductions that leave room above the copy. The engine keeps a
      // picture drawn at less than half its size scaled over each pixel's
      // whole area, which these copies are as near as a decode of the whole
      // picture scaled as a copy is (30 and 26).
      {"at 0.24 of its size, a scaled copy", QSize(192, 144), decoderprotocol::kJpeg, 32},
      {"at 0.13 of its size, a scaled copy", QSize(104, 78), decoderprotocol::kJpeg, 32},
      // Decoded at an eighth, each block's mean: at the copy's size, and
      // scaled between its pixels to a copy a little smaller.
      {"at an eighth of its size, a scaled copy", QSize(100, 75), decoderprotocol::kJpeg, 32},
      {"at 0.115 of its size, a scaled copy", QSize(92, 69), decoderprotocol::kJpeg, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureDecoder::Answer answer = decoder.decode(jpeg, c.size, 1920, c.output);
    ASSERT_TRUE(answer.jpeg);
    const QImage copy = QImage::fromData(answer.bytes);
    // The engine's drawing of the picture in a box of the copy's size; one
    // drawn at less than half its size it keeps scaled smoothly.
    QImage shown = decoded;
    if (c.size.isValid() && 2 * c.size.width() < decoded.width()) {
      shown = decoded.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (c.size.isValid()) {
      shown = QImage(c.size, QImage::Format_RGB32);
      QPainter painter(&shown);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(QRect(QPoint(0, 0), c.size), decoded);
    }
    ASSERT_EQ(copy.size(), shown.size());
    EXPECT_LT(P95Difference(copy, shown), c.most);
  }
}

}  // namespace

namespace {

std::string HashOf(const std::string& bytes) { return Sha256::Of(bytes.data(), bytes.size()); }

// The picture helpers this process started and has not reaped yet, but
// those of others.
std::vector<pid_t> HelperChildren(const std::vector<pid_t>& others = std::vector<pid_t>()) {
  std::vector<pid_t> helpers;
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& pid : children.readAll().split(' ')) {
      if (pid.trimmed().isEmpty()) continue;
      QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
      const pid_t child = static_cast<pid_t>(pid.trimmed().toInt());
      if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("loomstead-pict") &&
          std::find(others.begin(), others.end(), child) == others.end())
        helpers.push_back(child);
    }
  }
  return helpers;
}

}  // namespace

// The pictures of the project's "images" are named by the SHA-256 of their
// bytes: their copies are found by that name, the bytes never hashed again.
// The copy cache hashed every picture's bytes to find its copy.
TEST(PictureDecoderTest, APictureNamedByItsHashIsNotHashedAgainToFindItsCopy) {
  qttest::App();
  PictureDecoder decoder;
  const std::string photo = testjpegs::Gradient(800, 600, 11);
  const PictureDecoder::Answer first =
      decoder.decode(Bytes(photo), QSize(400, 300), 0, decoderprotocol::kJpeg, 1.0, HashOf(photo));
  const PictureDecoder::Answer again =
      decoder.decode(Bytes(photo), QSize(400, 300), 0, decoderprotocol::kJpeg, 1.0, HashOf(photo));
  EXPECT_EQ(QImage::fromData(first.bytes).size(), QSize(400, 300));
  EXPECT_EQ(again.bytes, first.bytes);
  EXPECT_EQ(decoder.hashed(), 0);
  EXPECT_EQ(decoder.started(), 1) << "one decode: the second was answered with the first's copy";
  // Unnamed, the same bytes are hashed, and find the same copy.
  EXPECT_EQ(decoder.decode(Bytes(photo), QSize(400, 300), 0, decoderprotocol::kJpeg).bytes, first.bytes);
  EXPECT_EQ(decoder.hashed(), 1);
  EXPECT_EQ(decoder.started(), 1);
}

// Another picture never gets a copy made for one named by its hash: it is
// hashed whenever what it is named by is no SHA-256, and a copy is of bytes
// of one size only.
TEST(PictureDecoderTest, AnotherPictureNeverGetsTheCopyOfOneNamedByItsHash) {
  qttest::App();
  const std::string named = testjpegs::Gradient(800, 600, 12);
  struct Case {
    const char* what;
    std::string bytes;
    std::string sha256;
    int hashed;
  } cases[] = {
      {"another photo, no name", testjpegs::Gradient(640, 480, 13), "", 1},
      {"another photo, named by its own hash", testjpegs::Gradient(640, 480, 13), HashOf(testjpegs::Gradient(640, 480, 13)), 0},
      {"another photo, a file name for a hash", testjpegs::Gradient(640, 480, 13), HashOf(named) + ".jpg", 1},
      {"another photo, the hash in capitals", testjpegs::Gradient(640, 480, 13), QString::fromStdString(HashOf(named)).toUpper().toStdString(), 1},
      {"another photo of another size, named by the first's hash", testjpegs::Gradient(640, 480, 13), HashOf(named), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureDecoder decoder;
    const PictureDecoder::Answer first =
        decoder.decode(Bytes(named), QSize(), 1920, decoderprotocol::kForEngine, 1.0, HashOf(named));
    ASSERT_EQ(QImage::fromData(first.bytes).size(), QSize(800, 600));
    const PictureDecoder::Answer other =
        decoder.decode(Bytes(c.bytes), QSize(), 1920, decoderprotocol::kForEngine, 1.0, c.sha256);
    EXPECT_EQ(QImage::fromData(other.bytes).size(), QSize(640, 480));
    EXPECT_EQ(other.own, QSize(640, 480));
    EXPECT_EQ(decoder.hashed(), c.hashed);
  }
}

// A helper kept at rest that still holds what a decode took (its
// libraries' threads' heaps are not all given back) is ended once idle
// for its time; the next picture gets a fresh one. One stayed at 137 MB
// at rest for the rest of the run.
TEST(PictureDecoderTest, AHelperHoldingMuchAtRestIsEndedAndTheNextPictureCopied) {
  qttest::App();
  const HelperChosen standin(LOOMSTEAD_TEST_STANDIN_HELPER);
  PictureDecoder decoder;
  decoder.setIdleLimit(2, 100);
  const PictureDecoder::Answer held =
      decoder.decode(Bytes(testjpegs::Gradient(64, 48, 1)) + "standin:keep;", QSize(), 800, decoderprotocol::kPng);
  EXPECT_FALSE(held.bytes.isEmpty());
  EXPECT_TRUE(testwait::Until([&] { return decoder.running() == 0; })) << "the helper holding 96 MB stayed";
  const PictureDecoder::Answer next =
      decoder.decode(Bytes(testjpegs::Gradient(64, 48, 2)), QSize(), 800, decoderprotocol::kPng);
  EXPECT_FALSE(next.bytes.isEmpty());
  EXPECT_EQ(decoder.started(), 2);
  // One holding little stays at rest once its memory has been looked at.
  EXPECT_TRUE(testwait::Until([&] { return decoder.restChecked() == 1; }));
  EXPECT_EQ(decoder.running(), 1);
}

// A helper kept at rest loads the picture readers while it waits (Qt asks
// every reader installed about a picture's first bytes, loading each), as
// it sets up its SVG renderer: a page's first pictures found four helpers
// each loading ten readers and their libraries.
TEST(PictureDecoderTest, AHelperKeptAtRestHasItsReadersBeforeItsFirstPicture) {
  qttest::App();
  const std::vector<pid_t> others = HelperChildren();
  PictureDecoder decoder;
  decoder.setIdleLimit(1, 60000);
  decoder.warmUp();
  const std::vector<pid_t> helpers = HelperChildren(others);
  ASSERT_EQ(helpers.size(), 1u);
  const auto maps = [&] {
    QFile file(QStringLiteral("/proc/%1/maps").arg(helpers[0]));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  EXPECT_TRUE(testwait::Until([&] { return maps().contains("imageformats/libqjpeg.so"); }))
      << "the JPEG reader is not loaded";
  EXPECT_TRUE(maps().contains("imageformats/libqgif.so")) << "the GIF reader is not loaded";
}

// Helpers start when asked for, at a lower priority than the program's;
// past those kept at rest, one idle for its time is ended, and the kept
// ones stay for the next pictures. A page of photos left a row of idle
// helpers holding their memory.
TEST(PictureDecoderTest, HelpersIdlePastThoseKeptAreEndedAfterTheirIdleTime) {
  qttest::App();
  const std::vector<pid_t> others = HelperChildren();
  PictureDecoder decoder;
  EXPECT_EQ(decoder.running(), 0) << "no helper before one is asked for";
  decoder.setIdleLimit(2, 60000);
  decoder.warmUp();
  ASSERT_EQ(decoder.running(), 2) << "the helpers kept at rest";
  const std::vector<pid_t> helpers = HelperChildren(others);
  ASSERT_EQ(helpers.size(), 2u);
  const int own = ::getpriority(PRIO_PROCESS, 0);
  for (const pid_t pid : helpers) {
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(pid)), std::max(own, PictureDecoder::kHelperNice))
        << "helper " << pid;
  }
  // One kept: the other goes once idle for its time, not before.
  decoder.setIdleLimit(1, 60000);
  EXPECT_GT(decoder.nextIdleEnd(), PictureDecoder::Clock::now() + std::chrono::seconds(50)) << "due before its idle time";
  EXPECT_EQ(decoder.running(), 2) << "ended before its idle time";
  decoder.setIdleLimit(1, 100);
  EXPECT_TRUE(testwait::Until([&] { return decoder.running() == 1; }));
  EXPECT_TRUE(testwait::Until([&] { return HelperChildren(others).size() == 1; })) << "reaped";
  EXPECT_EQ(decoder.nextIdleEnd(), PictureDecoder::Clock::time_point::max()) << "the helper kept at rest is due to go";
  EXPECT_EQ(decoder.running(), 1) << "the helper kept at rest stays";
  // The next picture is copied by the helper kept.
  EXPECT_EQ(QImage::fromData(Decode(decoder, testjpegs::Gradient(64, 48, 14)).bytes).size(), QSize(64, 48));
  EXPECT_EQ(decoder.started(), 2);
  // None kept: the last goes too.
  decoder.setIdleLimit(0, 100);
  EXPECT_TRUE(testwait::Until([&] { return decoder.running() == 0; }));
}
