// libFuzzer target over the program's reading of a picture helper's
// answer: the tests' stand-in helper answers each input as it stands (a
// header's worth of it first, the rest once the program has said go), to
// the program's ask for a copy of a small photo. Whatever a helper answers,
// the picture ends in a copy that is what was asked for (its kind and size
// as the program's own header reader reads them) or a box, within the
// picture's time, and the fuzzer's process holds no decoded picture. Built
// only by a compiler with libFuzzer (bench/README.md); never run in CI.
#include "FuzzCorpus.h"
#include "pictures/CopyWrapper.h"
#include "pictures/DecoderProtocol.h"
#include "pictures/PictureDecoder.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/TestJpegs.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

QString g_answerFile;
QByteArray g_photo;

std::string Answer(int64_t cost, uint32_t failure, bool jpeg, bool svg, const std::string& copy) {
  decoderprotocol::Header header;
  header.width = 640;
  header.height = 480;
  header.readable = 1;
  header.cost = cost;
  decoderprotocol::Copy answer;
  answer.failure = failure;
  answer.jpeg = jpeg ? 1 : 0;
  answer.svg = svg ? 1 : 0;
  answer.bytes = static_cast<uint32_t>(copy.size());
  return std::string(reinterpret_cast<const char*>(&header), sizeof header) +
         std::string(reinterpret_cast<const char*>(&answer), sizeof answer) + copy;
}

std::string Png(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toStdString();
}

void Seed(const QString& folder) {
  const std::string small = Png(64, 48);
  const std::string huge = heavy::ZeroPng(20000, 20000, 0, 8);
  const std::string wrapped =
      copywrapper::Write({"64", "48", "0 0 64 48", QByteArray(), QRectF(0, 0, 64, 48)}, QByteArray::fromStdString(small))
          .toStdString();
  const fuzzcorpus::Seeds seeds = {
      {"good-png", Answer(100000, decoderprotocol::kMade, false, false, small)},
      {"good-jpeg", Answer(100000, decoderprotocol::kMade, true, false, testjpegs::Gradient(64, 48, 1))},
      {"svg-wrapper", Answer(100000, decoderprotocol::kMade, false, true, wrapped)},
      {"oversized-png", Answer(100000, decoderprotocol::kMade, false, false, huge)},
      {"negative-cost", Answer(-(int64_t(1) << 40), decoderprotocol::kMade, false, false, small)},
      {"out-of-memory", Answer(100000, decoderprotocol::kOutOfMemory, false, false, "")},
      {"header-only", Answer(100000, 0, false, false, "").substr(0, sizeof(decoderprotocol::Header))},
  };
  fuzzcorpus::Write(folder, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("LOOMSTEAD_PICTURE_HELPER", LOOMSTEAD_FUZZ_STANDIN_HELPER, 1);
  ::setenv("LOOMSTEAD_STANDIN_ANSWER", "file", 1);
  static char name[] = "PictureAnswerFuzz";
  fuzzcorpus::StartQt(name);
  g_answerFile = QDir::tempPath() + QStringLiteral("/picture-answer-fuzz-%1").arg(QCoreApplication::applicationPid());
  ::setenv("LOOMSTEAD_STANDIN_ANSWER_FILE", QFile::encodeName(g_answerFile).constData(), 1);
  g_photo = QByteArray::fromStdString(testjpegs::Gradient(640, 480, 1));
  fuzzcorpus::SeedWhenEmpty(*argc, *argv, Seed);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    QFile file(g_answerFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  // A decoder of its own for each input: no copy is kept from the last. A
  // helper that stops answering is stuck as soon as its CPU time stops.
  PictureDecoder decoder(20000);
  decoder.setStuckLimit(300);
  for (const auto& asked : {std::make_pair(QSize(), decoderprotocol::kForEngine),
                            std::make_pair(QSize(320, 240), decoderprotocol::kPng)}) {
    const PictureDecoder::Answer answer = decoder.decode(g_photo, asked.first, 1920, asked.second);
    if (!answer.bytes.isEmpty() && !PictureDecoder::IsAsked(g_photo, answer, asked.first, 1920, asked.second))
      std::abort();
    if (!answer.own.isValid()) std::abort();
  }
  return 0;
}
