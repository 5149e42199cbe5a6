// libFuzzer target over the copy maker's decode of one picture, as the
// program runs it: any bytes handed to PictureCopy::ForEngine go to a
// picture helper (loomstead-picture) and end in a copy or a box, while
// this process holds no decoded picture (its whole size stays under
// libFuzzer's -rss_limit_mb, run under AddressSanitizer; the helper runs
// apart, so the fuzzer's coverage is the program's side of the decode). Built only by a
// compiler with libFuzzer (bench/README.md); never run in CI. An empty
// corpus folder is first seeded with the pictures that once took the
// program past 1 GB or ended it.
#include "FuzzCorpus.h"
#include "pictures/PictureCopy.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/TestJpegs.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

void Seed(const QString& folder) {
  const fuzzcorpus::Seeds seeds = {
      {"icon-16-over-20000.ico", heavy::IconHolding(16, 16, heavy::ZeroPng(20000, 20000, 0, 8))},
      {"gif-screen-16000x13000.gif", heavy::GifScreenOverOnePixel(16000, 13000)},
      {"webp-animated-10000.webp", heavy::AnimatedWebp(10000, 10000, 2)},
      {"jpeg-progressive-stray-10000.jpg", testjpegs::ProgressiveWithStrayByte(10000, 10000)},
      {"apng-2-28-frames.png", heavy::ApngClaiming(0x10000000)},
      {"png-400-megapixels.png", heavy::ZeroPng(20000, 20000, 0, 8)},
      {"png-cut-short.png", heavy::ZeroPng(3000, 2000, 2, 8, "", 100)},
      {"gif-one-colour.gif", heavy::OneColourGif(600, 300)},
      {"jpeg-photo.jpg", testjpegs::Gradient(640, 480, 1)},
      {"bmp-header.bmp", picturetest::Bmp(300, -200)},
  };
  fuzzcorpus::Write(folder, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The build's helper, unless another is named.
  ::setenv("LOOMSTEAD_PICTURE_HELPER", LOOMSTEAD_FUZZ_PICTURE_HELPER, 0);
  // Qt's image readers find their plugins through the application.
  static char name[] = "PictureCopyFuzz";
  fuzzcorpus::StartQt(name);
  // The first folder named: the corpus, seeded when empty.
  fuzzcorpus::SeedWhenEmpty(*argc, *argv, Seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  const PictureCopy::Result result = PictureCopy::ForEngine(bytes, 1920, QStringLiteral("fuzzed"));
  // Every picture is answered: a copy of a screenful at most, or a box.
  if (result.bytes.isEmpty() || result.contentType.isEmpty()) std::abort();
  return 0;
}
