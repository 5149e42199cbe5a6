// The canvas's scaled copies of a project's photos: which pictures get one,
// that a copy is made once, off the interface's thread, at the width the
// canvas draws the picture at, that the engine's load of a copy still being
// made waits for it, and that the engine's load of a picture by its own
// address gets a copy too, or an empty box when none can be made (a GIF
// once got no copy and a damaged file was handed to the engine as it was). A photo gets a handful of copies
// whatever widths a page asks for, and none is written through a link.
// A copy is made by a decode at its size and looks as the photo scaled
// down whatever the JPEG's kind (progressive, grey, CMYK, turned by its
// EXIF data, cut off).

#include "EditorNetworkAccess.h"
#include "PhotoCopies.h"
#include "PictureDecoder.h"
#include "helper/PictureDecode.h"
#include "QtMessages.h"
#include "QtTestApp.h"
#include "SvgDrawing.h"
#include "TestEnv.h"
#include "platform/Paths.h"
#include "tests/common/EventWait.h"
#include "tests/common/GifPictures.h"
#include "tests/common/HeavyPictures.h"
#include "tests/common/PictureBytes.h"
#include "tests/common/TestJpegs.h"

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>

namespace {

// Each JPEG decode of this program: the photo's width, the width libjpeg
// was asked to decode it at and the bytes of each pixel it gives.
struct JpegDecode {
  unsigned width, decodedWidth;
  int pixelBytes;
};
std::mutex g_decodesLock;
std::vector<JpegDecode> g_decodes;

}  // namespace

// Every JPEG decode passes here on its way to libjpeg (the test program
// exports this name, so the image reader's plugin calls it).
extern "C" boolean jpeg_start_decompress(j_decompress_ptr info) {
  using Start = boolean (*)(j_decompress_ptr);
  static const Start start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "jpeg_start_decompress"));
  const boolean started = start(info);
  std::lock_guard<std::mutex> lock(g_decodesLock);
  g_decodes.push_back({info->image_width, info->output_width, info->output_components});
  return started;
}

namespace {

constexpr int kWidth = 400;

std::string Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// A photo-like picture: a gradient with a disc, so that its scaled copy can
// be told from noise.
QImage Picture(int width, int height, bool transparent) {
  QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  image.fill(transparent ? Qt::transparent : Qt::white);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, Qt::darkBlue);
  gradient.setColorAt(1, Qt::yellow);
  painter.setBrush(gradient);
  painter.drawEllipse(0, 0, width, height);
  return image;
}

// A CMYK JPEG whose ink makes image's colours.
std::string CmykJpeg(const QImage& image) {
  return testjpegs::Cmyk(
      image.width(), image.height(),
      [&image](int x, int y, unsigned char* ink) {
        const QRgb rgb = image.pixel(x, y);
        ink[0] = static_cast<unsigned char>(qRed(rgb));
        ink[1] = static_cast<unsigned char>(qGreen(rgb));
        ink[2] = static_cast<unsigned char>(qBlue(rgb));
        ink[3] = 255;
      },
      90);
}

// A JPEG whose EXIF data says the camera was turned (orientation 6).
std::string Turned(const std::string& jpeg) {
  const std::string tiff = std::string("II*\0", 4) + picturetest::Le32(8) + picturetest::Le16(1) +
                           picturetest::Le16(0x0112) + picturetest::Le16(3) + picturetest::Le32(1) +
                           picturetest::Le16(6) + picturetest::Le16(0) + picturetest::Le32(0);
  return jpeg.substr(0, 2) + picturetest::JpegSegment(0xe1, std::string("Exif\0\0", 6) + tiff) + jpeg.substr(2);
}

// The mean difference of two pictures of one size, in levels of a channel.
double MeanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

class PhotoCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qttest::App();
    m_layout = QString::fromStdString(testenv::MakeTempDir("layout"));
    QDir().mkpath(m_layout + QStringLiteral("/images"));
  }
  // Writes bytes as the project picture name and answers its page address.
  QString put(const std::string& bytes, const std::string& name) {
    QFile file(m_layout + QStringLiteral("/images/") + QString::fromStdString(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return QStringLiteral("images/") + QString::fromStdString(name);
  }
  // What the engine gets for an address: the bytes, or empty on a failure.
  QByteArray load(QNetworkAccessManager& access, const QString& address) {
    std::unique_ptr<QNetworkReply> reply(
        access.get(QNetworkRequest(QUrl::fromLocalFile(m_layout + QLatin1Char('/') + address))));
    EXPECT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); })) << address.toStdString();
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
  }
  QString m_layout;
};

TEST_F(PhotoCopiesTest, ShowsWidePicturesFromACopyOfTheWidthTheCanvasDraws) {
  const std::string photo = Encoded(Picture(1600, 1200, false), "JPG");
  const std::string logo = Encoded(Picture(1000, 500, true), "PNG");
  const std::string other = Encoded(Picture(1200, 900, false), "JPG");
  struct Case {
    const char* what;
    std::string bytes;
    std::string name;  // "" : the name its bytes give it
    const char* kind;  // extension of the name
    const char* copy;  // the copy's extension, "" when shown from its own address
    int copyHeight;    // 0: no copy can be made (the load of its address gets a box)
    // Shown from its own address, what the engine's load of it gets: "copy"
    // (the gate's), "box" or "" (it fails: no file).
    const char* ownLoad = "";
  } cases[] = {
      {"a camera photo wider than the canvas", photo, "", "jpg", "jpg", 300},
      {"a transparent PNG keeps its transparency", logo, "", "png", "png", 200},
      {"a picture the canvas draws whole", Encoded(Picture(kWidth, 300, false), "JPG"), "", "jpg", "", 0, "copy"},
      {"a picture barely wider: a copy would save little", Encoded(Picture(kWidth * 3 / 2 - 1, 300, false), "JPG"),
       "", "jpg", "", 0, "copy"},
      {"a GIF: a copy of its first frame", heavy::OneColourGif(800, 600), "", "gif", "png", 300},
      {"a GIF that is only a header", std::string("GIF89a") + picturetest::Le16(800) + picturetest::Le16(600) +
       picturetest::Noise(64, 3), "", "gif", "", 0, "box"},
      {"a photo missing from the project", "", std::string(64, '0') + ".jpg", "jpg", "", 0},
      {"a damaged photo: a header, then no picture", picturetest::Jpeg(3000, 2000, 4096), "", "jpg", "", 0, "box"},
      {"a PNG whose data stops early", heavy::ZeroPng(3000, 2000, 2, 8, "", 100), "", "png", "jpg", 0},
      {"a GIF none of whose frames gives a pixel", gifpictures::FrameOfZeros(4096), "", "gif", "png", 0},
      // Pictures are checked against their names when taken in; a copy is
      // made of what the file holds, which the engine would show anyway.
      {"bytes under another picture's name: a copy of the bytes", other,
       picturetest::PictureName(photo, "jpg").replace(0, 1, "f"), "jpg", "jpg", 300},
  };
  PhotoCopies copies(m_layout, kWidth);
  EditorNetworkAccess access(&copies, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.name.empty() ? picturetest::PictureName(c.bytes, c.kind) : c.name;
    const QString src = c.bytes.empty() ? QStringLiteral("images/") + QString::fromStdString(name) : put(c.bytes, name);
    const QString address = copies.addressFor(src);
    if (!*c.copy) {
      EXPECT_EQ(address, QString());
      const QByteArray own = load(access, src);
      if (std::string(c.ownLoad) == "box") {
        EXPECT_TRUE(own.startsWith("<svg")) << own.left(40).toStdString();
      } else if (*c.ownLoad) {
        EXPECT_FALSE(QImage::fromData(own).isNull());
        EXPECT_NE(own.toStdString(), c.bytes) << "the gate's copy, not the picture's own bytes";
      } else {
        EXPECT_TRUE(own.isEmpty());
      }
      continue;
    }
    const QString hash = QString::fromStdString(name.substr(0, 64));
    EXPECT_EQ(address, QStringLiteral("scaled/%1-%2w.%3").arg(hash).arg(kWidth).arg(QLatin1String(c.copy)));
    // Asked for at once, as the engine does: the load waits for the copy.
    const EditorNetworkAccess::Answers before = access.answers();
    const QByteArray bytes = load(access, address);
    EXPECT_EQ(access.answers().boxes - before.boxes, c.copyHeight ? 0 : 1) << "the gate counts what it answered";
    EXPECT_EQ(access.answers().copies - before.copies, c.copyHeight ? 1 : 0);
    if (!c.copyHeight) {
      EXPECT_TRUE(bytes.startsWith("<svg")) << "no copy can be made: a box";
      EXPECT_FALSE(QFile::exists(m_layout + QLatin1Char('/') + address));
      EXPECT_EQ(copies.addressFor(src), QString()) << "from now on its own address";
      EXPECT_TRUE(load(access, src).startsWith("<svg")) << "whose load gets the box";
      continue;
    }
    const QImage copy = QImage::fromData(bytes);
    EXPECT_EQ(copy.size(), QSize(kWidth, c.copyHeight));
    if (c.kind != std::string("gif")) EXPECT_EQ(copy.hasAlphaChannel(), std::string(c.copy) == "png");
    QFile file(m_layout + QLatin1Char('/') + address);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the copy lies beside the pictures";
    EXPECT_EQ(file.readAll(), bytes);
  }
  EXPECT_EQ(copies.madeCount(), 4);
}

// A picture of "images" is named by the SHA-256 of its bytes, checked when
// it was taken in: its copies, the canvas's and the gate's, are found by
// that name, its bytes never hashed again. A file elsewhere proves nothing
// by its name: it is hashed, and gets a copy of its own bytes, never that
// of the picture it is named after. Every copy hashed its picture's bytes.
TEST_F(PhotoCopiesTest, APictureOfTheProjectIsNotHashedAgainToFindItsCopy) {
  const std::string photo = Encoded(Picture(1604, 1203, false), "JPG");
  const std::string whole = Encoded(Picture(kWidth, 301, false), "JPG");
  const std::string name = picturetest::PictureName(photo, "jpg");
  const QString src = put(photo, name);
  const QString wholeSrc = put(whole, picturetest::PictureName(whole, "jpg"));
  PhotoCopies copies(m_layout, kWidth);
  EditorNetworkAccess access(&copies, nullptr);
  PictureDecoder& decoder = PictureDecoder::Shared();
  const int hashed = decoder.hashed();
  const QString address = copies.addressFor(src);
  ASSERT_FALSE(address.isEmpty());
  EXPECT_EQ(QImage::fromData(load(access, address)).size(), QSize(kWidth, 300));
  // Drawn whole, from its own address: the gate's copy.
  EXPECT_EQ(copies.addressFor(wholeSrc), QString());
  EXPECT_EQ(QImage::fromData(load(access, wholeSrc)).size(), QSize(kWidth, 301));
  // And the photo's own address, asked by the engine.
  const QSize own = QImage::fromData(load(access, src)).size();
  EXPECT_GT(own.width(), own.height()) << "a copy of the photo";
  EXPECT_EQ(decoder.hashed(), hashed) << "a picture of images was hashed";

  // Another picture under the photo's name outside the project's images
  // (and outside the editor's folder beside it, whose files are its own).
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString elsewhere = folder.path() + QStringLiteral("/images");
  QDir().mkpath(elsewhere);
  QFile file(elsewhere + QLatin1Char('/') + QString::fromStdString(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const std::string other = Encoded(Picture(1604, 1604, false), "JPG");
  file.write(other.data(), static_cast<qint64>(other.size()));
  file.close();
  std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(QUrl::fromLocalFile(file.fileName()))));
  ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
  const QByteArray answer = reply->readAll();
  EXPECT_FALSE(answer.startsWith("<svg")) << "a box";
  const QSize copy = QImage::fromData(answer).size();
  EXPECT_FALSE(copy.isEmpty());
  EXPECT_EQ(copy.width(), copy.height()) << "a copy of its own bytes, not the photo's";
  EXPECT_EQ(decoder.hashed(), hashed + 1);
}

TEST_F(PhotoCopiesTest, MakesACopyOnceAndAgainOnlyWhenItsFileIsGone) {
  const std::string photo = Encoded(Picture(1600, 1200, false), "JPG");
  const QString src = put(photo, picturetest::PictureName(photo, "jpg"));
  PhotoCopies copies(m_layout, kWidth);
  EditorNetworkAccess access(&copies, nullptr);
  const QString address = copies.addressFor(src);
  EXPECT_EQ(copies.addressFor(src), address) << "asked again while it is being made";
  EXPECT_FALSE(load(access, address).isEmpty());
  EXPECT_FALSE(load(access, address).isEmpty()) << "a made copy is read as a file";
  EXPECT_EQ(copies.addressFor(src), address);
  EXPECT_EQ(copies.madeCount(), 1);

  // Another project opened meanwhile emptied the folder.
  QDir(copies.folder()).removeRecursively();
  EXPECT_EQ(copies.addressFor(src), address);
  EXPECT_FALSE(load(access, address).isEmpty());
  EXPECT_EQ(copies.madeCount(), 2);

  // A copy of another width is another file.
  PhotoCopies twice(m_layout, 2 * kWidth);
  const QString wider = twice.addressFor(src);
  EXPECT_NE(wider, address);
  EditorNetworkAccess access2(&twice, nullptr);
  EXPECT_EQ(QImage::fromData(load(access2, wider)).width(), 2 * kWidth);
}

TEST_F(PhotoCopiesTest, MakesTheCopyAsWideAsThePictureIsDrawnInDevicePixels) {
  const std::string photo = Encoded(Picture(3000, 2000, false), "JPG");
  const std::string name = picturetest::PictureName(photo, "jpg");
  const QString src = put(photo, name);
  struct Case {
    const char* what;
    const char* width;  // the drawn width in CSS pixels, as the page sends it; nullptr: none
    double scale;       // device pixels per CSS pixel
    int copyWidth;      // 0: shown from its own file
    const char* left = nullptr;  // the left edge in CSS pixels, as the page sends it; nullptr: none
  } cases[] = {
      {"a 400-pixel column at 96 DPI", "400", 1, 400},
      {"the same column at 192 DPI", "400", 2, 800},
      {"a third of a column: rounded up", "212.328125", 2, 425},
      {"a width reckoned a hair over a whole pixel", "359.0001", 1, 359},
      {"a third of a column from the page's edge: the pixels it covers", "212.328125", 2, 425, "8"},
      {"the next third: one pixel fewer", "212.328125", 2, 424, "236.328125"},
      {"a left edge that is no number: rounded up", "212.328125", 2, 425, "\"x\""},
      {"a wide column at 192 DPI", "880", 2, 1760},
      {"the same column again", "880", 2, 1760},
      {"drawn nearly at its own width", "1400", 2, 0},
      {"drawn wider than the screen", "2500", 2, 0},
      {"no width (an older page): as wide as the screen", nullptr, 1, 0},
      {"a width that is no number", "\"wide\"", 1, 0},
      {"a negative width", "-400", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each a page shown afresh: the photo's first copy is as wide as drawn.
    // A 3840-pixel screen: the bound alone would leave a camera photo whole.
    PhotoCopies copies(m_layout, 3840);
    copies.setScale([&] { return c.scale; });
    EditorNetworkAccess access(&copies, nullptr);
    QString params = c.width ? QStringLiteral("{\"src\":\"%1\",\"width\":%2").arg(src, QLatin1String(c.width))
                             : QStringLiteral("{\"src\":\"%1\"").arg(src);
    if (c.left) params += QStringLiteral(",\"left\":%1").arg(QLatin1String(c.left));
    params += QLatin1Char('}');
    const QString address = QJsonDocument::fromJson(QByteArray::fromStdString(copies.answer(params.toStdString())))
                                .object()
                                .value(QStringLiteral("src"))
                                .toString();
    if (!c.copyWidth) {
      EXPECT_EQ(address, QString());
      continue;
    }
    EXPECT_EQ(address, QStringLiteral("scaled/%1-%2w.jpg").arg(QString::fromStdString(name.substr(0, 64))).arg(c.copyWidth));
    EXPECT_EQ(QImage::fromData(load(access, address)).size(), QSize(c.copyWidth, static_cast<int>(std::lround(c.copyWidth * 2.0 / 3))));
    EXPECT_EQ(copies.madeCount(), 1);
  }
  EXPECT_EQ(QDir(m_layout + QStringLiteral("/scaled")).entryList(QDir::Files).size(), 6)
      << "one file a width: 400, 800, 425, 359, 424 and 1760";
}

// A copy looks as the photo itself scaled down by the image reader would:
// the same orientation and colours, whatever the JPEG's kind and size.
TEST_F(PhotoCopiesTest, CopiesLookLikeTheirPhotoScaledDown) {
  const QImage picture = Picture(2000, 1500, false);
  const std::string baseline = testjpegs::Written(picture, false);
  struct Case {
    const char* what;
    std::string bytes;
    int drawnWidth;  // device pixels
    QSize copy;
  } cases[] = {
      {"a photo a quarter as wide", baseline, 500, QSize(500, 375)},
      {"a third as wide", baseline, 700, QSize(700, 525)},
      {"a little over half as wide", baseline, 1100, QSize(1100, 825)},
      {"an odd size", testjpegs::Written(Picture(1999, 1333, false), false), 700, QSize(700, 467)},
      {"a tall photo", testjpegs::Written(Picture(1200, 2400, false), false), 300, QSize(300, 600)},
      {"a progressive JPEG", testjpegs::Written(picture, true), 700, QSize(700, 525)},
      {"a grey JPEG", testjpegs::Written(picture.convertToFormat(QImage::Format_Grayscale8), false), 700,
       QSize(700, 525)},
      {"a CMYK JPEG", CmykJpeg(picture), 700, QSize(700, 525)},
      {"a photo the camera says was turned: upright, as browsers show it", Turned(baseline), 700, QSize(700, 933)},
      {"a photo cut off in its data: the rest grey, as before", baseline.substr(0, baseline.size() * 2 / 3), 700,
       QSize(700, 525)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each a page shown afresh: the photo's first copy is as wide as drawn.
    PhotoCopies copies(m_layout, 2048);
    EditorNetworkAccess access(&copies, nullptr);
    const QString src = put(c.bytes, picturetest::PictureName(c.bytes, "jpg"));
    const QString address = copies.addressFor(src, c.drawnWidth);
    ASSERT_FALSE(address.isEmpty());
    const QImage copy = QImage::fromData(load(access, address));
    ASSERT_EQ(copy.size(), c.copy);
    QByteArray original = QByteArray::fromStdString(c.bytes);
    QBuffer buffer(&original);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage whole = reader.read();
    ASSERT_FALSE(whole.isNull());
    EXPECT_LT(MeanDifference(copy, whole.scaled(c.copy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 2.5);
  }
}

// The widths a page asks for, with 14107's params; what was answered: the
// width of the copy shown for each, 0 for the photo's own file.
std::vector<int> AskWidths(PhotoCopies& copies, const QString& src, const std::vector<int>& widths) {
  std::vector<int> shown;
  for (const int width : widths) {
    const QString address =
        QJsonDocument::fromJson(QByteArray::fromStdString(copies.answer(
                                    QStringLiteral("{\"src\":\"%1\",\"width\":%2}").arg(src).arg(width).toStdString())))
            .object()
            .value(QStringLiteral("src"))
            .toString();
    const int dash = address.lastIndexOf(QLatin1Char('-'));
    shown.push_back(address.isEmpty() ? 0 : address.mid(dash + 1, address.lastIndexOf(QLatin1Char('w')) - dash - 1).toInt());
  }
  return shown;
}

// A page that asks for a photo at every width it likes gets a handful of
// copies, not one a width: a narrower width is served by a wider copy the
// photo has, and no width by a narrower one.
TEST_F(PhotoCopiesTest, APhotoGetsAHandfulOfCopiesWhateverWidthsThePageAsksFor) {
  const std::string photo = Encoded(Picture(3200, 2400, false), "JPG");
  const QString src = put(photo, picturetest::PictureName(photo, "jpg"));
  std::vector<int> upward, downward, turns;
  for (int width = 1; width <= 2000; ++width) upward.push_back(width);
  downward.assign(upward.rbegin(), upward.rend());
  for (int i = 0; i < 1000; ++i) turns.insert(turns.end(), {1 + i, 2000 - i});
  struct Case {
    const char* what;
    std::vector<int> widths;  // asked in this order, in device pixels
    std::vector<int> copies;  // the widths of the copies on disk after
  } cases[] = {
      {"widths 1 to 2000", upward, {1, 256, 512, 2048}},
      {"widths 2000 down to 1", downward, {2000}},
      {"the narrowest and the widest left in turn", turns, {1, 2048}},
      {"a wide column, then a narrow one: served by the wide one", {1760, 400}, {1760}},
      {"a narrow column, then a wider one", {400, 880}, {400, 1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(m_layout + QStringLiteral("/scaled")).removeRecursively();
    PhotoCopies copies(m_layout, 2048);
    const std::vector<int> shown = AskWidths(copies, src, c.widths);
    for (size_t i = 0; i < shown.size(); ++i)
      ASSERT_GE(shown[i], c.widths[i]) << "asked " << c.widths[i] << ", shown from a copy " << shown[i] << " wide";
    ASSERT_TRUE(qttest::WaitFor([&] { return copies.madeCount() >= static_cast<int>(c.copies.size()); }));
    std::vector<int> widths;
    for (const QString& file : QDir(copies.folder()).entryList(QDir::Files))
      widths.push_back(file.mid(65, file.indexOf(QLatin1String("w.")) - 65).toInt());
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, c.copies);
    EXPECT_EQ(copies.madeCount(), static_cast<int>(c.copies.size()));
  }
}

// The copies' folder and a copy's name are the program's own; a link
// planted at either is replaced, and nothing is written where it leads,
// in the working folder (where the program keeps its copies) or elsewhere.
TEST_F(PhotoCopiesTest, WritesNothingThroughALinkAtTheCopiesFolderOrACopysName) {
  const std::string photo = Encoded(Picture(1600, 1200, false), "JPG");
  const std::string name = picturetest::PictureName(photo, "jpg");
  const QString copyName = QString::fromStdString(name.substr(0, 64)) + QStringLiteral("-400w.jpg");
  enum Plant { FolderLink, NameLink, DanglingNameLink };
  struct Case {
    const char* what;
    Plant plant;
  } cases[] = {
      {"\"scaled\" a link to a folder outside", FolderLink},
      {"the copy's name a link to a file outside", NameLink},
      {"the copy's name a link to no file yet, outside", DanglingNameLink},
  };
  int made = 0;
  for (const bool inWorkingFolder : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (inWorkingFolder ? ", in the working folder" : ", elsewhere"));
      const QString layout =
          inWorkingFolder ? QString::fromStdString(platform::WorkingFolder()) + QStringLiteral("/editor/layout%1").arg(++made)
                          : QString::fromStdString(testenv::MakeTempDir("layout"));
      const QString outside = QString::fromStdString(testenv::MakeTempDir("outside"));
      ASSERT_TRUE(QDir().mkpath(layout + QStringLiteral("/images")));
      testenv::WriteFile((layout + QStringLiteral("/images/")).toStdString() + name, photo);
      testenv::WriteFile((outside + QStringLiteral("/kept")).toStdString(), "mine");
      const QString scaled = layout + QStringLiteral("/scaled");
      if (c.plant == FolderLink) {
        ASSERT_EQ(::symlink(outside.toUtf8().constData(), scaled.toUtf8().constData()), 0);
      } else {
        ASSERT_TRUE(QDir().mkpath(scaled));
        const QString target = outside + (c.plant == NameLink ? QStringLiteral("/kept") : QStringLiteral("/new.jpg"));
        ASSERT_EQ(::symlink(target.toUtf8().constData(), (scaled + QLatin1Char('/') + copyName).toUtf8().constData()), 0);
      }

      PhotoCopies copies(layout, 2048);
      EditorNetworkAccess access(&copies, nullptr);
      const QString address = copies.addressFor(QStringLiteral("images/") + QString::fromStdString(name), 400);
      ASSERT_EQ(address, QStringLiteral("scaled/") + copyName);
      std::unique_ptr<QNetworkReply> reply(
          access.get(QNetworkRequest(QUrl::fromLocalFile(layout + QLatin1Char('/') + address))));
      ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
      const QByteArray bytes = reply->readAll();
      EXPECT_EQ(QImage::fromData(bytes).width(), 400);

      EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("kept")});
      EXPECT_EQ(testenv::ReadFile((outside + QStringLiteral("/kept")).toStdString()), "mine");
      EXPECT_TRUE(QFileInfo(scaled).isDir() && !QFileInfo(scaled).isSymLink());
      const QFileInfo copy(scaled + QLatin1Char('/') + copyName);
      EXPECT_TRUE(copy.isFile() && !copy.isSymLink());
      EXPECT_EQ(testenv::ReadFile(copy.filePath().toStdString()), bytes.toStdString());
    }
  }
}

// The copy of a JPEG comes from a decode near its size: libjpeg is asked
// for the photo scaled inside the DCT (the smallest of its halving steps,
// down to an eighth, at least one and a half times as wide as the copy:
// a decode twice as large took four times the samples), and the copy
// looks as the whole photo scaled down does, within the scaler's rounding. The helper's
// decode runs here in this process too, where libjpeg's calls are seen.
TEST_F(PhotoCopiesTest, MakesAJpegsCopyByADecodeAtTheCopysSize) {
  const QImage picture = Picture(3200, 2400, false);
  struct Case {
    const char* what;
    std::string bytes;
    int width;      // the copy's
    unsigned step;  // the width libjpeg decodes the photo at
    int pixelBytes = 4;  // libjpeg's pixels: 32-bit ones, as the copy's
  } cases[] = {
      // An eighth is each block's mean alone, the engine's own average
      // over the copy's pixels: decoded there whenever it is at least the
      // copy's size (a quarter took four times the samples).
      {"an eighth of the photo: an eighth", testjpegs::Written(picture, false), 400, 400},
      {"less than an eighth: an eighth", testjpegs::Written(picture, false), 360, 400},
      {"a progressive JPEG at an eighth", testjpegs::Written(picture, true), 380, 400},
      {"a grey JPEG at an eighth", testjpegs::Written(picture.convertToFormat(QImage::Format_Grayscale8), false), 400,
       400, 1},
      {"a sixth of the photo: a quarter", testjpegs::Written(picture, false), 520, 800},
      {"a third of the photo: a half", testjpegs::Written(picture, false), 1000, 1600},
      {"more than a third: the whole", testjpegs::Written(picture, false), 1100, 3200},
      {"a progressive JPEG at two eighths: a half", testjpegs::Written(picture, true), 700, 1600},
      {"a grey JPEG", testjpegs::Written(picture.convertToFormat(QImage::Format_Grayscale8), false), 500, 800, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhotoCopies copies(m_layout, 3840);
    EditorNetworkAccess access(&copies, nullptr);
    const QString src = put(c.bytes, picturetest::PictureName(c.bytes, "jpg"));
    {
      std::lock_guard<std::mutex> lock(g_decodesLock);
      g_decodes.clear();
    }
    const QString address = copies.addressFor(src, c.width);
    ASSERT_FALSE(address.isEmpty());
    const QImage copy = QImage::fromData(load(access, address));
    ASSERT_EQ(copy.size(), QSize(c.width, c.width * 3 / 4));
    const QByteArray bytes = QByteArray::fromStdString(c.bytes);
    PictureDecode decode(bytes);
    decode.header(copy.size(), 0);
    bool jpeg = false;
    EXPECT_FALSE(decode.copy(decoderprotocol::kJpeg, &jpeg).isEmpty());
    std::vector<JpegDecode> decodedAt;
    {
      std::lock_guard<std::mutex> lock(g_decodesLock);
      for (const auto& decode : g_decodes)
        if (decode.width == 3200u) decodedAt.push_back(decode);
    }
    ASSERT_EQ(decodedAt.size(), 1u) << "the photo decoded once, for its copy";
    EXPECT_EQ(decodedAt[0].decodedWidth, c.step);
    // A colour photo is decoded straight into the copy's 32-bit pixels: Qt's
    // reader had libjpeg give 24-bit rows and converted each.
    EXPECT_EQ(decodedAt[0].pixelBytes, c.pixelBytes);
    const QImage whole = QImage::fromData(QByteArray::fromStdString(c.bytes));
    EXPECT_LT(MeanDifference(copy, whole.scaled(copy.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 1.5);
  }
}

// The PNG a copy of an SVG holds, as the engine gets it.
QImage DrawingInside(const QByteArray& svg) {
  const int at = svg.indexOf("base64,");
  if (at < 0) return QImage();
  const int end = svg.indexOf('"', at);
  return QImage::fromData(QByteArray::fromBase64(svg.mid(at + 7, end - at - 7)), "PNG");
}

// An SVG shown larger than its own size is drawn again at the size the
// canvas shows it at, by the address the engine loaded it from (a file, an
// inline address; a download is answered as an inline one's bytes are),
// at the view's scale, once a size: the gate drew it at its own size and
// the engine stretched that drawing, soft.
TEST_F(PhotoCopiesTest, DrawsAnSvgAgainAtTheSizeTheCanvasShowsIt) {
  const std::string icon =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path d=\"M2 2L22 22\" stroke=\"#000\"/></svg>";
  const std::string logo =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"120\" viewBox=\"0 0 240 120\">"
      "<rect width=\"240\" height=\"120\" fill=\"#d02020\"/></svg>";
  const QString iconFile = QString::fromStdString(testenv::MakeTempDir("svg")) + QStringLiteral("/icon.svg");
  {
    QFile file(iconFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(icon.data(), static_cast<qint64>(icon.size()));
  }
  const QString iconAddress = QUrl::fromLocalFile(iconFile).toString(QUrl::FullyEncoded);
  const QString logoAddress =
      QStringLiteral("loomstead-inline:image/svg+xml;base64,") + QString::fromStdString(picturetest::Base64(logo));
  struct Case {
    const char* what;
    const QString& address;
    double scale;
    int width, height;  // the box it is shown in, CSS pixels
    QSize drawn;        // its drawing's size; invalid: none (the gate's is as large)
  } cases[] = {
      {"an icon shown four times its size", iconAddress, 1, 96, 96, QSize(96, 96)},
      {"the same at 144 DPI", iconAddress, 1.5, 96, 96, QSize(144, 144)},
      {"the same at 192 DPI", iconAddress, 2, 96, 96, QSize(192, 192)},
      {"an icon at its own size", iconAddress, 2, 24, 24, QSize()},
      {"an icon shown smaller", iconAddress, 1, 16, 16, QSize()},
      {"a logo shown three times its size", logoAddress, 1, 720, 360, QSize(720, 360)},
      {"the same at 192 DPI", logoAddress, 2, 720, 360, QSize(1440, 720)},
      {"a logo in a box of another shape: drawn to cover it", logoAddress, 1, 480, 480, QSize(960, 480)},
      {"a logo wider than the bound: drawn as wide as the bound", logoAddress, 2, 3000, 1500, QSize(4096, 2048)},
      {"an address the gate never answered", QStringLiteral("file:///nowhere/else.svg"), 1, 96, 96, QSize()},
  };
  // The editor's folder holds the layout folder: the icon's file lies
  // outside both, as a file an address names does.
  const QString layout = m_layout + QStringLiteral("/editor/layout");
  QDir().mkpath(layout);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(layout + QStringLiteral("/scaled")).removeRecursively();
    PhotoCopies copies(layout, 4096);
    copies.setScale([&c] { return c.scale; });
    EditorNetworkAccess access(&copies, nullptr);
    // The engine's load by the picture's address: the gate's drawing, at
    // its own size.
    std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(QUrl(c.address))));
    ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
    const QByteArray first = reply->readAll();
    const QString params = QStringLiteral("{\"src\":\"%1\",\"width\":%2,\"height\":%3,\"left\":10,\"top\":20}")
                               .arg(c.address)
                               .arg(c.width)
                               .arg(c.height);
    const auto ask = [&] {
      return QJsonDocument::fromJson(QByteArray::fromStdString(copies.answer(params.toStdString())))
          .object()
          .value(QStringLiteral("src"))
          .toString();
    };
    const QString address = ask();
    if (!c.drawn.isValid()) {
      EXPECT_EQ(address, QString());
      continue;
    }
    ASSERT_TRUE(first.startsWith("<svg")) << first.left(60).toStdString();
    EXPECT_TRUE(address.startsWith(QStringLiteral("scaled/")) && address.endsWith(QStringLiteral("w.svg")))
        << address.toStdString();
    EXPECT_EQ(ask(), address) << "asked again";
    std::unique_ptr<QNetworkReply> drawn(access.get(QNetworkRequest(QUrl::fromLocalFile(layout + QLatin1Char('/') + address))));
    ASSERT_TRUE(qttest::WaitFor([&] { return drawn->isFinished(); }));
    const QByteArray drawing = drawn->readAll();
    ASSERT_TRUE(drawing.startsWith("<svg")) << drawing.left(60).toStdString();
    EXPECT_EQ(DrawingInside(drawing).size(), c.drawn);
    // Around it, the picture's own sizing, as the gate's drawing has it.
    EXPECT_EQ(drawing.left(drawing.indexOf("base64,")), first.left(first.indexOf("base64,")));
    EXPECT_EQ(copies.madeCount(), 1);
  }
}

// The address the canvas loads a logo of w x h from (a note in a comment).
QString LogoAddress(int w, int h, const char* note = "") {
  const std::string logo = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
                           std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
                           "\"><!--" + note + "--><rect width=\"" + std::to_string(w) + "\" height=\"" +
                           std::to_string(h) + "\" fill=\"#d02020\"/></svg>";
  return QStringLiteral("loomstead-inline:image/svg+xml;base64,") + QString::fromStdString(picturetest::Base64(logo));
}

// The address of the drawing the canvas gets for the SVG it loaded from
// address, shown width x height CSS pixels at its place (10, 20).
QString DrawingAddress(PhotoCopies& copies, const QString& address, double width, double height) {
  const QString params = QStringLiteral("{\"src\":\"%1\",\"width\":%2,\"height\":%3,\"left\":10,\"top\":20}")
                             .arg(address)
                             .arg(width, 0, 'g', 12)
                             .arg(height, 0, 'g', 12);
  return QJsonDocument::fromJson(QByteArray::fromStdString(copies.answer(params.toStdString())))
      .object()
      .value(QStringLiteral("src"))
      .toString();
}

// A logo shown wider than its own size is drawn as wide as it is shown: the
// canvas's box of a logo of 200 x 57 shown 1024 wide is 1024 x 292 device
// pixels, and the program once asked for a drawing 1025 wide, which the
// engine then scaled down by a pixel. Shown narrower than the gate's
// drawing, it gets none.
TEST_F(PhotoCopiesTest, DrawsALogoAsWideAsTheCanvasShowsIt) {
  const QString layout = m_layout + QStringLiteral("/editor/layout");
  QDir().mkpath(layout);
  for (const svgdrawing::ShownLogo& c : svgdrawing::kShownLogos) {
    SCOPED_TRACE(c.name());
    QDir(layout + QStringLiteral("/scaled")).removeRecursively();
    PhotoCopies copies(layout, 1920);
    EditorNetworkAccess access(&copies, nullptr);
    const QString address = LogoAddress(c.own.width(), c.own.height());
    std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(QUrl(address))));
    ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
    ASSERT_TRUE(reply->readAll().startsWith("<svg"));
    const double height = double(c.own.height()) * c.width / c.own.width();
    const QString drawn = DrawingAddress(copies, address, c.width, height);
    if (c.width <= c.own.width()) {
      EXPECT_EQ(drawn, QString()) << "the gate's drawing is as wide";
      continue;
    }
    EXPECT_EQ(drawn.toStdString(), QStringLiteral("scaled/%1-%2w.svg").arg(drawn.mid(7, 64)).arg(c.width).toStdString());
    std::unique_ptr<QNetworkReply> drawing(
        access.get(QNetworkRequest(QUrl::fromLocalFile(layout + QLatin1Char('/') + drawn))));
    ASSERT_TRUE(qttest::WaitFor([&] { return drawing->isFinished(); }));
    EXPECT_EQ(DrawingInside(drawing->readAll()).size(),
              QSize(c.width, static_cast<int>(std::lround(height))))
        << "not drawn, or not as wide as shown";
  }
}

// What the copies' folder keeps of an SVG drawn again at the size the canvas
// shows it: its drawing, whole and as drawn (straight alpha back from the
// renderer's premultiplied pixels), in about what a drawing of flat
// colours and gradients deflates to. A redraw once held a PNG a third as
// large again as that, written with every row's filter tried.
TEST_F(PhotoCopiesTest, KeepsAnSvgsDrawingInWhatItsPixelsNeed) {
  const std::string page =
      testenv::ReadFile(testenv::SourceDir() + "/tests/pictures/fixtures/svg-own/logos-page.svg");
  const std::string logo =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\" viewBox=\"0 0 200 200\">"
      "<circle cx=\"100\" cy=\"100\" r=\"90\" fill=\"#d02020\" fill-opacity=\".5\" stroke=\"#202080\" "
      "stroke-width=\"6\"/><text x=\"100\" y=\"110\" font-family=\"sans-serif\" font-size=\"28\" "
      "text-anchor=\"middle\">Logo</text></svg>";
  ASSERT_FALSE(page.empty());
  struct Case {
    const char* what;
    const std::string& svg;
    QSize shown;       // CSS pixels, at a scale of 1
    QPoint at;         // a pixel of the drawing and its colour there
    QRgb colour;
    qint64 mostBytes;  // of the file the folder keeps
  } cases[] = {
      {"a page of 30 logos (gradients, masks, text) at twice its size", page, QSize(1840, 1160), QPoint(920, 290),
       qRgba(244, 244, 240, 255), 400 * 1000},
      {"a half-transparent logo at three times its size", logo, QSize(600, 600), QPoint(300, 150),
       qRgba(208, 32, 32, 128), 44 * 1000},
  };
  const QString layout = m_layout + QStringLiteral("/editor/layout");
  QDir().mkpath(layout);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(layout + QStringLiteral("/scaled")).removeRecursively();
    PhotoCopies copies(layout, 1920);
    EditorNetworkAccess access(&copies, nullptr);
    const QString address =
        QStringLiteral("loomstead-inline:image/svg+xml;base64,") + QString::fromStdString(picturetest::Base64(c.svg));
    std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(QUrl(address))));
    ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
    ASSERT_TRUE(reply->readAll().startsWith("<svg"));
    const QString drawn = DrawingAddress(copies, address, c.shown.width(), c.shown.height());
    ASSERT_TRUE(drawn.startsWith(QStringLiteral("scaled/"))) << drawn.toStdString();
    std::unique_ptr<QNetworkReply> drawing(
        access.get(QNetworkRequest(QUrl::fromLocalFile(layout + QLatin1Char('/') + drawn))));
    ASSERT_TRUE(qttest::WaitFor([&] { return drawing->isFinished(); }));
    const QByteArray kept = drawing->readAll();
    const QImage inside = DrawingInside(kept).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(inside.size(), c.shown);
    const QRgb p = inside.pixel(c.at);
    EXPECT_LE(std::abs(qRed(p) - qRed(c.colour)) + std::abs(qGreen(p) - qGreen(c.colour)) +
                  std::abs(qBlue(p) - qBlue(c.colour)) + std::abs(qAlpha(p) - qAlpha(c.colour)),
              4)
        << qRed(p) << " " << qGreen(p) << " " << qBlue(p) << " " << qAlpha(p);
    EXPECT_EQ(QFileInfo(layout + QLatin1Char('/') + drawn).size(), kept.size());
    EXPECT_LE(kept.size(), c.mostBytes);
  }
}

// A helper a picture took over tells the SVG of 240 x 120 it draws to be
// 1 x 100000, and draws whatever size it is asked at: the program took its
// word for the SVG's size, asked for drawings of 96 x 9600000 and showed
// one of 96 x 400000. The canvas's program is run in a process of its own
// (this test program again) with the tests' stand-in as its helper; every
// size it asks for and every drawing it shows is within a screenful.
TEST_F(PhotoCopiesTest, AHelpersWordNeverSetsTheSizeOfAnSvgTheCanvasShows) {
  const std::string asks = testenv::MakeTempDir("asks") + "/asks";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("LOOMSTEAD_PICTURE_HELPER", LOOMSTEAD_TEST_STANDIN_HELPER, 1);
    ::setenv("LOOMSTEAD_STANDIN_ASKS", asks.c_str(), 1);
    ::execl("/proc/self/exe", "test_pictures", "--gtest_filter=PhotoCopiesTest.DISABLED_ShowsAnSvgOfAHelpersWord",
            "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  const bool ended = testwait::Until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 120000);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the canvas's side failed (above)";
  std::ifstream in(asks);
  long long w = 0, h = 0, bound = 0;
  int asked = 0;
  while (in >> w >> h >> bound) {
    ++asked;
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " within " + std::to_string(bound));
    if (w > 0) EXPECT_LE(w * h, bound * bound + w + h) << "asked for a drawing past a screenful";
  }
  EXPECT_GE(asked, 3) << "the gate's drawing and two more";
}

// The canvas's side of the test above, with the stand-in as its helper.
TEST_F(PhotoCopiesTest, DISABLED_ShowsAnSvgOfAHelpersWord) {
  ASSERT_NE(std::getenv("LOOMSTEAD_STANDIN_ASKS"), nullptr) << "run by the test above";
  constexpr int kScreen = 1920;
  const QString layout = m_layout + QStringLiteral("/editor/layout");
  QDir().mkpath(layout);
  PhotoCopies copies(layout, kScreen);
  EditorNetworkAccess access(&copies, nullptr);
  const QString address = LogoAddress(240, 120, "standin:svg-tall;");
  std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(QUrl(address))));
  ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
  const QByteArray first = reply->readAll();
  ASSERT_TRUE(first.contains(" width=\"240\" height=\"120\"")) << first.left(200).toStdString();
  // Boxes of the logo's shape, of another, and past the screen.
  struct Case {
    double width, height;
    QSize drawn;  // its drawing's size; invalid: none (the gate's covers it)
  } cases[] = {{96, 96, QSize()}, {960, 480, QSize(300, 480)}, {4000, 2000, QSize(300, 960)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const QString drawn = DrawingAddress(copies, address, c.width, c.height);
    if (!c.drawn.isValid()) {
      EXPECT_EQ(drawn, QString());
      continue;
    }
    ASSERT_FALSE(drawn.isEmpty());
    std::unique_ptr<QNetworkReply> drawing(
        access.get(QNetworkRequest(QUrl::fromLocalFile(layout + QLatin1Char('/') + drawn))));
    ASSERT_TRUE(qttest::WaitFor([&] { return drawing->isFinished(); }));
    const QByteArray bytes = drawing->readAll();
    const QSize inside = DrawingInside(bytes).size();
    EXPECT_LE(qint64(inside.width()) * inside.height(), qint64(kScreen) * kScreen)
        << inside.width() << " x " << inside.height() << " shown";
    EXPECT_EQ(inside, c.drawn) << "the stand-in draws what it is asked at, 300 wide at most";
    EXPECT_TRUE(bytes.contains(" width=\"240\" height=\"120\"")) << "the logo's own sizing";
  }
}

// A picture the project keeps in its file (its open left it there, past
// what an open may write) has no file in "images" to read its header from:
// it got no copy at the width the canvas draws it, the engine's load of its
// own address got one as wide as the screen (a 4000 x 4000 BMP: 15 MB
// decoded on the interface's thread), and Qt warned of a device not open at
// each ask. Its header is read from the project's file, its first bytes
// only, once, and its copy made from the bytes kept there.
TEST_F(PhotoCopiesTest, APictureKeptInTheProjectsFileGetsACopyAsWideAsItIsDrawn) {
  const std::string bmp = Encoded(Picture(2000, 1500, false), "BMP");
  const std::string png = Encoded(Picture(1000, 500, true), "PNG");
  const struct Case {
    const char* what;
    const std::string& bytes;
    const char* kind;  // extension of the name
    bool kept;         // kept in the project's file, else written in "images"
    const char* copy;  // the copy's extension
    QSize size;        // the copy's size, drawn 48 pixels wide
  } cases[] = {
      {"a BMP written in images", bmp, "bmp", false, "jpg", QSize(48, 36)},
      {"the same BMP kept in the file", bmp, "bmp", true, "jpg", QSize(48, 36)},
      {"a transparent PNG kept in the file", png, "png", true, "png", QSize(48, 24)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const QString layout = m_layout + QStringLiteral("/case%1").arg(i);
    QDir().mkpath(layout + QStringLiteral("/images"));
    const std::string name = picturetest::PictureName(c.bytes, c.kind);
    const QString src = QStringLiteral("images/") + QString::fromStdString(name);
    PhotoCopies copies(layout, kWidth);
    int heads = 0, reads = 0;
    if (c.kept) {
      copies.setKept({[&](const std::string& n) { return n == name; },
                      [&](const std::string& n, const std::function<char*(size_t)>& room) {
                        if (n != name) return false;
                        ++reads;
                        std::copy(c.bytes.begin(), c.bytes.end(), room(c.bytes.size()));
                        return true;
                      },
                      [&](const std::string& n, size_t most) {
                        ++heads;
                        return n == name ? c.bytes.substr(0, most) : std::string();
                      }});
    } else {
      QFile file(layout + QLatin1Char('/') + src);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
    }
    EditorNetworkAccess access(&copies, nullptr);
    const qttest::QtMessages messages;
    const QString address = copies.addressFor(src, 48);
    EXPECT_EQ(address,
              QStringLiteral("scaled/%1-48w.%2").arg(QString::fromStdString(name.substr(0, 64)), QLatin1String(c.copy)));
    EXPECT_EQ(copies.addressFor(src, 48), address) << "asked again";
    std::unique_ptr<QNetworkReply> reply(
        access.get(QNetworkRequest(QUrl::fromLocalFile(layout + QLatin1Char('/') + address))));
    ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(QImage::fromData(reply->readAll()).size(), c.size);
    EXPECT_EQ(copies.madeCount(), 1);
    EXPECT_EQ(access.answers().boxes, 0);
    if (c.kept) {
      EXPECT_EQ(heads, 1) << "its header is read once";
      EXPECT_EQ(reads, 1) << "its bytes are read once, for its copy";
    }
    EXPECT_TRUE(messages.containing("not open").empty()) << messages.containing("not open").front();
  }
}

// Any other picture the gate answers (a file an address names, an inline
// address) got a copy as wide as the screen whatever the page showed it
// at, which the engine decoded on the interface's thread: a page naming
// 26 large pictures 300 times took the program to 1.9 GB. The canvas tells
// the width it will draw one at before its load (14107), and the gate's
// copy is that wide, inside an SVG of the picture's own size (the layout
// stays); one no width was told for gets the bound's copy as before.
TEST_F(PhotoCopiesTest, APictureTheCanvasToldTheWidthOfIsCopiedThatWideByTheGate) {
  const std::string bmp = Encoded(Picture(2000, 1500, false), "BMP");
  const std::string png = Encoded(Picture(1000, 500, true), "PNG");
  const QString folder = QString::fromStdString(testenv::MakeTempDir("elsewhere"));
  const QString file = folder + QStringLiteral("/photo.bmp");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bmp.data(), static_cast<qint64>(bmp.size()));
  }
  const QString fileAddress = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
  const QString inlineAddress =
      QStringLiteral("loomstead-inline:image/png;base64,") + QString::fromStdString(picturetest::Base64(png));
  const struct Case {
    const char* what;
    const QString& address;
    const char* width;  // told before the load, CSS pixels; nullptr: none
    double scale;
    QSize own;    // the picture's own size, the engine's
    QSize drawn;  // the copy's
  } cases[] = {
      {"a BMP a file address names, drawn 48 wide", fileAddress, "48", 1, QSize(2000, 1500), QSize(48, 36)},
      {"the same at 192 DPI", fileAddress, "48", 2, QSize(2000, 1500), QSize(96, 72)},
      {"an inline PNG drawn 100 wide", inlineAddress, "100", 1, QSize(1000, 500), QSize(100, 50)},
      {"an inline PNG no width was told for: the bound's copy", inlineAddress, nullptr, 1, QSize(),
       PictureCopy::Fit(QSize(1000, 500), kWidth)},
  };
  const QString layout = m_layout + QStringLiteral("/editor/layout");
  QDir().mkpath(layout);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhotoCopies copies(layout, kWidth);
    copies.setScale([&c] { return c.scale; });
    EditorNetworkAccess access(&copies, nullptr);
    if (c.width) {
      const std::string told = QStringLiteral("{\"src\":\"%1\",\"width\":%2,\"height\":0,\"left\":0,\"top\":0}")
                                   .arg(c.address, QLatin1String(c.width))
                                   .toStdString();
      EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(copies.answer(told))).object().isEmpty())
          << "nothing to show yet";
    }
    std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(QUrl(c.address))));
    ASSERT_TRUE(qttest::WaitFor([&] { return reply->isFinished(); }));
    const QByteArray answer = reply->readAll();
    EXPECT_EQ(access.answers().copies, 1);
    if (!c.own.isValid()) {
      EXPECT_EQ(QImage::fromData(answer).size(), c.drawn);
      continue;
    }
    ASSERT_TRUE(answer.startsWith("<svg")) << answer.left(60).toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral(" width=\"%1\" height=\"%2\"")
                                    .arg(c.own.width())
                                    .arg(c.own.height())
                                    .toLatin1()))
        << answer.left(200).toStdString();
    EXPECT_EQ(DrawingInside(answer).size(), c.drawn);
  }
}

}  // namespace

// A PNG's copy keeps its transparency whatever its colour type carries it
// in: an alpha channel, or a tRNS chunk naming a transparent grey, colour
// or palette entry. Each picture here is all of that transparent colour.
TEST_F(PhotoCopiesTest, APngsCopyKeepsItsTransparencyWhateverItsColourType) {
  using picturetest::lying::PngChunk;
  const std::string black = PngChunk("PLTE", std::string(3, '\0'));
  struct Case {
    const char* what;
    int colourType;
    std::string chunks;  // between the header and the image data
    bool transparent;
  } cases[] = {
      {"grey", 0, "", false},
      {"grey with a transparent grey", 0, PngChunk("tRNS", std::string(2, '\0')), true},
      {"colour", 2, "", false},
      {"colour with a transparent colour", 2, PngChunk("tRNS", std::string(6, '\0')), true},
      {"palette", 3, black, false},
      {"palette with a transparent entry", 3, black + PngChunk("tRNS", std::string(1, '\0')), true},
      {"palette with a text chunk before its transparent entry", 3,
       black + heavy::PngText(std::string(2000, 'x')) + PngChunk("tRNS", std::string(1, '\0')), true},
      {"grey with alpha", 4, "", true},
      {"colour with alpha", 6, "", true},
  };
  // A PNG of 8-bit samples all 0, with chunks before its image data.
  const auto zeroPng = [](uint32_t width, uint32_t height, int colourType, const std::string& chunks) {
    const uint32_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::string header = picturetest::Be32(width) + picturetest::Be32(height) + '\x08' +
                               static_cast<char>(colourType) + std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + chunks +
           PngChunk("IDAT", heavy::DeflatedZeroRows(width * channels, height, height)) + PngChunk("IEND", "");
  };
  PhotoCopies copies(m_layout, kWidth);
  EditorNetworkAccess access(&copies, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = zeroPng(2 * kWidth, 600, c.colourType, c.chunks);
    const QString src = put(bytes, picturetest::PictureName(bytes, "png"));
    const QString address = copies.addressFor(src);
    EXPECT_TRUE(address.endsWith(c.transparent ? QLatin1String(".png") : QLatin1String(".jpg")))
        << address.toStdString();
    const QImage copy = QImage::fromData(load(access, address));
    ASSERT_EQ(copy.size(), QSize(kWidth, 300));
    EXPECT_EQ(copy.hasAlphaChannel(), c.transparent);
    EXPECT_EQ(qAlpha(copy.pixel(kWidth / 2, 150)), c.transparent ? 0 : 255);
  }
}
