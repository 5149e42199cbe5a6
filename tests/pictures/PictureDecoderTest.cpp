// The program's picture helpers: a decode that passes its memory share or
// its time ends its helper, and the next picture gets a new one that
// decodes it; a real picture whose header understates its cost is still
// copied, by the one retry with the whole budget; several threads share a
// few helpers; with no helper installed every picture is a box of its own
// size, never decoded in the program.

#include "PictureDecoder.h"
#include "QtTestApp.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/TestJpegs.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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
    const PictureDecoder::Answer next = Decode(decoder, photo);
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

TEST(PictureDecoderTest, WithoutAHelperEveryPictureIsABoxOfItsOwnSize) {
  qttest::App();
  const std::string helper = std::getenv("LOOMSTEAD_PICTURE_HELPER");
  ::setenv("LOOMSTEAD_PICTURE_HELPER", "/nonexistent/loomstead-picture", 1);
  PictureDecoder decoder;
  const PictureDecoder::Answer answer = Decode(decoder, testjpegs::Gradient(800, 600, 1));
  ::setenv("LOOMSTEAD_PICTURE_HELPER", helper.c_str(), 1);
  EXPECT_TRUE(answer.bytes.isEmpty());
  EXPECT_EQ(answer.own, QSize(800, 600));
  EXPECT_EQ(decoder.running(), 0);
}

}  // namespace
