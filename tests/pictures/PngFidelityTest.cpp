// PNG copies as a browser draws the PNG: every picture of PngSuite and
// libpng's test pictures (every bit depth and colour type, with and
// without gAMA, sRGB, cHRM and tRNS), and two of wide primaries (a cHRM
// with and without gAMA), through a picture helper as the canvas
// asks for it, against headless Chromium's drawing of it over white and
// over black (fixtures/png, made by make_png_references.py); the damaged
// files of libpng's crashers give a box or a copy, never a lost helper;
// a PNG carrying megabytes of text is drawn as any other; and a decode past
// its memory share, in libpng or beside it, is told from a damaged file.
// Qt's PNG reader applied no gamma (gAMA files came out up to 73/255 off)
// and garbled 16-bit pictures with a tRNS colour.

#include "PictureCopy.h"
#include "PictureDecoder.h"
#include "QtTestApp.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/LyingPictures.h"
#include "tests/common/PictureBytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// The pictures (the sets of fixtures/fidelity, and a few of our own: own/),
// and Chromium's drawings of them.
const QString kFidelity = QStringLiteral(LOOMSTEAD_FIDELITY_DIR "/png");
const QString kOwn = QStringLiteral(PNG_REFERENCES_DIR "/../png-own");
const QString kReferences = QStringLiteral(PNG_REFERENCES_DIR);
// A channel may differ by this much (of 255) on at most kMostDiffering of
// the pixels.
constexpr int kTolerance = 20;
constexpr double kMostDiffering = 0.01;

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The PNGs under folder (relative to it), the damaged ones apart or alone.
QStringList Pngs(const QString& folder, bool damaged) {
  QStringList names;
  QDirIterator it(folder, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString name = QDir(folder).relativeFilePath(it.next());
    if (name.startsWith(QLatin1String("testpngs/crashers/")) == damaged) names << name;
  }
  names.sort();
  return names;
}

// The share of pixels of image, over background, that differ from
// reference (at left in it) by more than kTolerance in a channel.
double Differing(const QImage& image, const QImage& reference, int left, QRgb background) {
  const int bgR = qRed(background), bgG = qGreen(background), bgB = qBlue(background);
  qint64 differing = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const QRgb r = reference.pixel(left + x, y);
      const int a = qAlpha(p);
      const auto over = [&](int c, int bg) { return (c * a + bg * (255 - a) + 127) / 255; };
      if (std::abs(over(qRed(p), bgR) - qRed(r)) > kTolerance ||
          std::abs(over(qGreen(p), bgG) - qGreen(r)) > kTolerance ||
          std::abs(over(qBlue(p), bgB) - qBlue(r)) > kTolerance)
        ++differing;
    }
  return double(differing) / (double(image.width()) * image.height());
}

TEST(PngFidelityTest, EveryPngIsCopiedAsABrowserDrawsIt) {
  qttest::App();
  ASSERT_TRUE(QDir(kFidelity).exists()) << "the fidelity pictures are missing: " << kFidelity.toStdString()
                                       ;
  QStringList names = Pngs(kFidelity, false);
  ASSERT_EQ(names.size(), 164) << "PngSuite and libpng's test pictures, whole";
  for (const QString& own : QDir(kOwn).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
    names << QStringLiteral("own/") + own;
  ASSERT_EQ(names.size(), 166) << "and our own";
  std::map<std::string, std::pair<int, int>> right;  // set: right, all
  std::map<std::string, std::pair<double, QString>> worst;  // set: the largest share differing, and where
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QImage reference(kReferences + QLatin1Char('/') + name);
    ASSERT_FALSE(reference.isNull()) << "no drawing of Chromium's: run make_png_references.py";
    const QString path =
        name.startsWith(QLatin1String("own/")) ? kOwn + name.mid(3) : kFidelity + QLatin1Char('/') + name;
    const PictureCopy::Result result = PictureCopy::ForEngine(Read(path), 1920, name);
    const QImage copy = QImage::fromData(result.bytes).convertToFormat(QImage::Format_ARGB32);
    const std::string set = name.section(QLatin1Char('/'), 0, 0).toStdString();
    ++right[set].second;
    EXPECT_TRUE(result.isCopy) << "a box";
    EXPECT_EQ(result.contentType, "image/png");
    if (!result.isCopy || copy.size() != QSize(reference.width() / 2, reference.height())) {
      ADD_FAILURE() << "a copy of " << copy.width() << " x " << copy.height();
      continue;
    }
    const double overWhite = Differing(copy, reference, 0, qRgb(255, 255, 255));
    const double overBlack = Differing(copy, reference, copy.width(), qRgb(0, 0, 0));
    EXPECT_LE(overWhite, kMostDiffering) << "over white";
    EXPECT_LE(overBlack, kMostDiffering) << "over black";
    if (overWhite <= kMostDiffering && overBlack <= kMostDiffering) ++right[set].first;
    if (std::max(overWhite, overBlack) >= worst[set].first) worst[set] = {std::max(overWhite, overBlack), name};
  }
  for (const auto& set : right)
    std::printf("%s: %d of %d drawn as the browser draws them (at most %.2f%% of pixels differing, %s)\n",
                set.first.c_str(), set.second.first, set.second.second, 100 * worst[set.first].first,
                qPrintable(worst[set.first].second));
}

// Each damaged file ends in a box or a copy in a helper that is still
// there for the next picture, as the canvas asks and as a decoder of its
// own asks (one helper for all).
TEST(PngFidelityTest, ADamagedPngIsABoxOrACopyAndItsHelperLives) {
  qttest::App();
  const QString crashers = kFidelity + QStringLiteral("/testpngs/crashers");
  ASSERT_TRUE(QDir(crashers).exists()) << "the fidelity pictures are missing: " << crashers.toStdString();
  const QStringList names = Pngs(kFidelity, true);
  ASSERT_EQ(names.size(), 23);
  PictureDecoder decoder;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray bytes = Read(kFidelity + QLatin1Char('/') + name);
    const PictureCopy::Result result = PictureCopy::ForEngine(bytes, 1920, name);
    if (result.isCopy)
      EXPECT_FALSE(QImage::fromData(result.bytes).isNull());
    else
      EXPECT_TRUE(result.bytes.startsWith("<svg")) << "a box";
    const PictureDecoder::Answer answer = decoder.decode(bytes, QSize(), 1920, decoderprotocol::kForEngine);
    std::printf("%s: %s\n", qPrintable(name), answer.bytes.isEmpty() ? "a box" : "a copy");
    EXPECT_EQ(decoder.started(), 1) << "the helper was lost";
    EXPECT_EQ(decoder.running(), 1);
  }
  const PictureDecoder::Answer next =
      decoder.decode(Read(kFidelity + QStringLiteral("/pngsuite/basn2c08.png")), QSize(), 1920,
                     decoderprotocol::kForEngine);
  EXPECT_EQ(QImage::fromData(next.bytes).size(), QSize(32, 32));
}

std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size()), 6);
  out.resize(size);
  return out;
}

// Words, as an editor's notes are: size bytes of them.
std::string Words(size_t size, unsigned seed) {
  static const char* const kWords[] = {"picture ", "colour ", "layer ", "export ", "note ", "draft ", "page "};
  std::string text;
  unsigned s = seed;
  while (text.size() < size) {
    s = s * 1103515245u + 12345u;
    text += kWords[(s >> 16) % 7];
  }
  text.resize(size);
  return text;
}

// An RGB gradient of 8 or 16 bits a channel (red across, green down, blue
// 0x80 of full scale), its text chunks before its pixels.
std::string Gradient(int width, int height, int bits, const std::string& chunks) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x) {
      const uint32_t channel[3] = {uint32_t(x * 65535 / (width - 1)), uint32_t(y * 65535 / (height - 1)), 0x8080};
      for (const uint32_t c : channel) {
        if (bits == 16) raw += static_cast<char>(c >> 8);
        raw += static_cast<char>(bits == 16 ? c : c >> 8);
      }
    }
  }
  const std::string header = picturetest::Be32(width) + picturetest::Be32(height) + static_cast<char>(bits) +
                             std::string{'\2', '\0', '\0', '\0'};
  using picturetest::lying::PngChunk;
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + chunks + PngChunk("IDAT", Deflated(raw)) +
         PngChunk("IEND", "");
}

// A PNG carrying megabytes of text (an editor's notes and history) is
// copied whole, whatever its depth: 16 bits with 3 MB of tEXt, 3 MB of text
// in a zTXt and a 1 MB iTXt was a box.
TEST(PngFidelityTest, APngCarryingMegabytesOfTextIsCopied) {
  qttest::App();
  using picturetest::lying::PngChunk;
  const std::string text = PngChunk("tEXt", "Comment" + std::string(1, '\0') + Words(3 << 20, 1));
  const std::string ztext =
      PngChunk("zTXt", "Description" + std::string(2, '\0') + Deflated(Words(3 << 20, 2)));
  const std::string itext = PngChunk("iTXt", "XML:com.adobe.xmp" + std::string(5, '\0') + Words(1 << 20, 3));
  struct Case {
    const char* what;
    int bits;
    std::string chunks;
  } cases[] = {
      {"16 bits, the three chunks", 16, text + ztext + itext},
      {"8 bits, the three chunks", 8, text + ztext + itext},
      {"16 bits, the tEXt alone", 16, text},
      {"16 bits, the zTXt alone", 16, ztext},
      {"16 bits, the iTXt alone", 16, itext},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string png = Gradient(800, 600, c.bits, c.chunks);
    const PictureCopy::Result result =
        PictureCopy::ForEngine(QByteArray(png.data(), static_cast<int>(png.size())), 1920, QStringLiteral("notes.png"));
    EXPECT_TRUE(result.isCopy) << "a box";
    EXPECT_EQ(result.size, QSize(800, 600));
    const QImage copy = QImage::fromData(result.bytes);
    ASSERT_EQ(copy.size(), QSize(800, 600));
    for (const QPoint p : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 599), QPoint(400, 300), QPoint(799, 599)}) {
      const QRgb pixel = copy.pixel(p);
      EXPECT_NEAR(qRed(pixel), p.x() * 255 / 799, 2) << p.x() << "," << p.y();
      EXPECT_NEAR(qGreen(pixel), p.y() * 255 / 599, 2) << p.x() << "," << p.y();
      EXPECT_NEAR(qBlue(pixel), 0x80, 1);
    }
  }
}

bool ReadExactly(QProcess& helper, void* data, qint64 size) {
  while (helper.bytesAvailable() < size)
    if (!helper.waitForReadyRead(60000)) return false;
  return helper.read(static_cast<char*>(data), size) == size;
}

// What a helper answers for bytes when the program gives the decode share
// bytes of memory (0: what its header asks).
decoderprotocol::Copy DecodeWithShare(const std::string& bytes, qint64 share) {
  QProcess helper;
  helper.start(QString::fromLocal8Bit(qgetenv("LOOMSTEAD_PICTURE_HELPER")), QStringList());
  decoderprotocol::Copy copy;
  copy.tag = 0;
  if (!helper.waitForStarted(60000)) return copy;
  decoderprotocol::Ask ask;
  ask.bound = 1920;
  ask.bytes = static_cast<uint32_t>(bytes.size());
  helper.write(reinterpret_cast<const char*>(&ask), sizeof ask);
  helper.write(bytes.data(), static_cast<qint64>(bytes.size()));
  decoderprotocol::Header header;
  if (ReadExactly(helper, &header, sizeof header) && header.readable) {
    decoderprotocol::Go go;
    go.share = share > 0 ? share : header.cost;
    helper.write(reinterpret_cast<const char*>(&go), sizeof go);
    ReadExactly(helper, &copy, sizeof copy);
  }
  helper.closeWriteChannel();
  helper.waitForFinished(60000);
  return copy;
}

// libpng's allocations and the picture's own pass the helper's allocation
// functions: a PNG decode past its share (the picture itself: 96 MB; or
// libpng's rows: two of 8 MB beside the 8 MB picture) says so, and the
// program retries it with the whole budget; a damaged one does not.
TEST(PngFidelityTest, ADecodePastItsShareIsToldFromADamagedOne) {
  const std::string damaged = Read(kFidelity + QStringLiteral("/testpngs/crashers/badcrc.png")).toStdString();
  ASSERT_FALSE(damaged.empty()) << "the fidelity pictures are missing";
  struct Case {
    const char* what;
    std::string bytes;
    qint64 share;
    uint32_t failure;
  } cases[] = {
      {"6000 x 4000 on one byte", heavy::ZeroPng(6000, 4000, 2, 8), 1, decoderprotocol::kOutOfMemory},
      {"1000000 x 2 of 16 bits on one byte", heavy::ZeroPng(1000000, 2, 2, 16), 1, decoderprotocol::kOutOfMemory},
      {"1000000 x 2 of 16 bits on its share", heavy::ZeroPng(1000000, 2, 2, 16), 0, decoderprotocol::kMade},
      {"6000 x 4000 on its share", heavy::ZeroPng(6000, 4000, 2, 8), 0, decoderprotocol::kMade},
      {"a damaged file on the whole budget", damaged, decodelimits::kBudget, decoderprotocol::kUndecodable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const decoderprotocol::Copy copy = DecodeWithShare(c.bytes, c.share);
    ASSERT_EQ(copy.tag, decoderprotocol::kCopy) << "an answer";
    EXPECT_EQ(copy.failure, c.failure);
  }
}

}  // namespace
