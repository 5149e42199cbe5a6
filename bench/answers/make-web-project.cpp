// Writes a received project of one page like the one users sent: KEPT
// photos of 8000 x 6000 (JPEGs of about 14 MB, kept in the file as the
// program keeps pictures, "images/<sha-256>.jpg"), then SERVED pictures of a
// web server (1600 x 1200 JPEGs written to a folder the server shows), a
// picture the server answers 404, one of a slow server and one of a port
// where nothing listens.
//   make-web-project PATH PICTURE_FOLDER BASE_URL SLOW_URL DEAD_URL [KEPT] [SERVED]
// BASE_URL + "/file/<n>.jpg" names a served picture, BASE_URL +
// "/missing.jpg" the 404.
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// A photo-like picture: smooth colour fields with grain, so that it
// compresses as a camera's photo does (about 2 bits a pixel at quality 90).
QByteArray Photo(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  quint32 state = 2166136261u ^ static_cast<quint32>(seed * 16777619);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = static_cast<int>((state >> 24) & 15) - 8;
      const int r = (x * 255 / width + seed * 37 + grain) & 255;
      const int g = (y * 255 / height + seed * 59 + grain) & 255;
      const int b = ((x + y) * 255 / (width + height) + grain) & 255;
      line[x] = qRgb(r, g, b);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

QString Img(const QString& src) {
  return QStringLiteral("<div class=\"qs-row\"><div class=\"qs-col qs-span-12\"><img src=\"%1\" alt=\"\"></div></div>")
      .arg(src);
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 6) {
    std::fprintf(stderr, "usage: make-web-project PATH PICTURE_FOLDER BASE_URL SLOW_URL DEAD_URL [KEPT] [SERVED]\n");
    return 2;
  }
  const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  const QString served = QString::fromLocal8Bit(argv[2]);
  const QString base = QString::fromLocal8Bit(argv[3]);
  const int keptCount = argc > 6 ? std::atoi(argv[6]) : 12;
  const int servedCount = argc > 7 ? std::atoi(argv[7]) : 33;
  QTemporaryDir folder;
  if (!folder.isValid() || !QDir().mkpath(folder.path() + "/images") || !QDir().mkpath(served)) return 1;
  QString html = QStringLiteral("<div class=\"qs-container\">");
  for (int i = 0; i < keptCount; ++i) {
    const QByteArray photo = Photo(8000, 6000, i + 1);
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(photo, QCryptographicHash::Sha256).toHex()) + ".jpg";
    if (!Write(folder.path() + "/images/" + name, photo)) return 1;
    html += Img("images/" + name);
  }
  for (int i = 0; i < servedCount; ++i) {
    if (!Write(served + QStringLiteral("/%1.jpg").arg(i), Photo(1600, 1200, 100 + i))) return 1;
    html += Img(base + QStringLiteral("/file/%1.jpg").arg(i));
  }
  html += Img(base + "/missing.jpg");
  html += Img(QString::fromLocal8Bit(argv[4]));
  html += Img(QString::fromLocal8Bit(argv[5]));
  html += "</div>";
  QJsonObject page{{"name", "Index"}, {"html", html}, {"headerContent", ""}, {"pages", QJsonArray()}};
  QJsonObject project{{"layout_name", "Received"}, {"framework", "quernstone"},
                      {"position", QJsonArray{0}}, {"pages", QJsonArray{page}}};
  if (!Write(folder.path() + "/project.json", QJsonDocument(project).toJson(QJsonDocument::Compact))) return 1;
  // Stored as a user's zip tool stores it (JPEGs barely shrink).
  QFile::remove(path);
  QProcess zip;
  zip.setWorkingDirectory(folder.path());
  zip.start("zip", {"-q", "-r", "-D", path, "project.json", "images"});
  if (!zip.waitForFinished(-1) || zip.exitCode() != 0) return 1;
  return 0;
}
