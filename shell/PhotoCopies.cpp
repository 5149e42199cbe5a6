#include "PhotoCopies.h"

#include "core/ProjectImages.h"
#include "core/Sha256.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The copy of the picture in path (whose bytes must hash to hash), scaled
// to size and encoded as format; empty bytes when it cannot be made.
QByteArray MakeCopy(const QString& path, const QString& hash, const QString& extension, const QSize& size,
                    const char* format) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 ||
      static_cast<quint64>(file.size()) > ProjectImages::kMaxBytes)
    return QByteArray();
  const QByteArray bytes = file.readAll();
  if (QString::fromStdString(Sha256::Of(bytes.constData(), static_cast<size_t>(bytes.size()))) != hash)
    return QByteArray();
  std::string kind, why;
  if (!ProjectImages::PictureIsAcceptable(bytes.constData(), static_cast<size_t>(bytes.size()), kind, why) ||
      QString::fromStdString(kind) != extension)
    return QByteArray();

  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  QImageReader reader(&in);
  // The JPEG reader decodes at a fraction of the size straight away, so a
  // job never holds the whole photo decoded.
  reader.setScaledSize(size);
  const QImage image = reader.read();
  if (image.isNull()) return QByteArray();

  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // A copy is only shown: JPEG at 85 (quick for the engine to decode); PNG
  // with a quick, light compression.
  const int quality = qstrcmp(format, "PNG") == 0 ? 80 : 85;
  if (!image.save(&buffer, format, quality)) return QByteArray();
  return out;
}

}  // namespace

PhotoCopies::PhotoCopies(const QString& layoutFolder, int width, QObject* parent)
    : QObject(parent),
      m_layout(QDir::cleanPath(layoutFolder)),
      m_folder(QDir::cleanPath(layoutFolder) + QStringLiteral("/scaled")),
      m_width(std::max(1, width)) {
  // The canvas asks for the copies of every picture near its window at
  // once; up to four are made side by side, leaving the interface's thread
  // a core (each job holds about 30 MB while it decodes).
  m_pool.setMaxThreadCount(std::max(1, std::min(4, QThread::idealThreadCount() - 1)));
}

PhotoCopies::~PhotoCopies() {
  m_pool.clear();
  m_pool.waitForDone();
}

int PhotoCopies::WidestScreen() {
  int widest = 0;
  for (const QScreen* screen : QGuiApplication::screens())
    widest = std::max(widest, static_cast<int>(std::lround(screen->geometry().width() * screen->devicePixelRatio())));
  return widest > 0 ? widest : 1920;
}

int PhotoCopies::copyWidth(int drawnWidth) const {
  return drawnWidth <= 0 ? m_width : std::min(m_width, drawnWidth);
}

QString PhotoCopies::addressFor(const QString& src, int drawnWidth) {
  // A picture of the project, named by its SHA-256 and the extension of its
  // kind. GIFs keep their own file (a copy would lose the frames).
  const QString name = QString::fromStdString(ProjectImages::NameOf(src.toStdString()));
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (name.isEmpty() || name.midRef(dot + 1) == QLatin1String("gif")) return QString();
  const int width = copyWidth(drawnWidth);
  const QString key = src + QLatin1Char(' ') + QString::number(width);
  const auto known = m_addressOf.constFind(key);
  if (known != m_addressOf.constEnd()) {
    const QString path = m_layout + QLatin1Char('/') + known.value();
    // A copy the folder lost (a project opened meanwhile) is made again.
    if (known.value().isEmpty() || m_jobs.contains(path) || QFileInfo::exists(path)) return known.value();
  }

  const QString hash = name.left(dot);
  const QString extension = name.mid(dot + 1);
  const QString original = m_layout + QLatin1Char('/') + src;
  QImageReader header(original);
  const QSize size = header.size();
  // A copy pays when it holds at most about half the pixels (width at most
  // two thirds): one barely smaller would cost its making and save nothing.
  if (!size.isValid() || 2 * static_cast<qint64>(size.width()) < 3 * static_cast<qint64>(width) ||
      static_cast<quint64>(size.width()) * static_cast<quint64>(size.height()) > ProjectImages::kMaxPixels) {
    // Drawn whole or nearly, or no picture the engine could draw anyway: its own file
    // (a missing or damaged one shows as missing, as before).
    if (size.isValid() || QFileInfo::exists(original)) m_addressOf.insert(key, QString());
    return QString();
  }
  const bool opaque = extension == QLatin1String("jpg") || !QImage(1, 1, header.imageFormat()).hasAlphaChannel();
  const char* format = opaque ? "JPG" : "PNG";
  const QString address = QStringLiteral("scaled/%1-%2w.%3").arg(hash).arg(width).arg(opaque ? "jpg" : "png");
  const QSize scaled(width, std::max(1, static_cast<int>(std::lround(double(size.height()) * width / size.width()))));
  const QString path = m_layout + QLatin1Char('/') + address;
  m_addressOf.insert(key, address);
  m_jobs.insert(path, Job());
  QDir().mkpath(m_folder);
  m_pool.start([this, original, hash, extension, scaled, format, path]() {
    const QByteArray copy = MakeCopy(original, hash, extension, scaled, format);
    // The folder is a scratch folder of the program's own: a plain write.
    bool written = false;
    if (!copy.isEmpty()) {
      QFile out(path);
      written = out.open(QIODevice::WriteOnly) && out.write(copy) == copy.size();
      if (!written) out.remove();
    }
    const QByteArray result = written ? copy : QByteArray();
    QMetaObject::invokeMethod(
        this, [this, path, result]() { finish(path, result); }, Qt::QueuedConnection);
  });
  return address;
}

std::string PhotoCopies::answer(const std::string& params) {
  const Json::Value p = ParseJson(params);
  // The drawn width in CSS pixels, in device pixels; none (an older page):
  // the bound.
  const Json::Value& css = p.isObject() ? p["width"] : Json::Value::nullSingleton();
  const double scale = m_scale ? m_scale() : 1.0;
  // With the picture's left edge, the screen's pixels it is drawn on (the
  // engine draws a box from its edges rounded to whole pixels); without
  // it, rounded up, past the little a width reckoned in fractions of a
  // pixel may carry.
  const Json::Value& left = p.isObject() ? p["left"] : Json::Value::nullSingleton();
  int drawn = 0;
  if (css.isNumeric() && css.asDouble() > 0 && std::isfinite(scale) && scale > 0) {
    double device = std::ceil(css.asDouble() * scale - 0.01);
    if (left.isNumeric() && std::abs(left.asDouble()) < 1e6 && css.asDouble() < 1e6)
      device = std::round((left.asDouble() + css.asDouble()) * scale) - std::round(left.asDouble() * scale);
    drawn = static_cast<int>(std::min<double>(m_width, std::max(1.0, device)));
  }
  const QString address = addressFor(QString::fromStdString(json::GetString(p, "src")), drawn);
  Json::Value reply(Json::objectValue);
  if (!address.isEmpty()) reply["src"] = address.toStdString();
  return WriteJson(reply);
}

bool PhotoCopies::whenMade(const QString& path, std::function<void(const QByteArray&)> done) {
  const auto job = m_jobs.find(QDir::cleanPath(path));
  if (job == m_jobs.end()) return false;
  job->waiting.push_back(std::move(done));
  return true;
}

bool PhotoCopies::isBeingMade(const QString& path) const { return m_jobs.contains(QDir::cleanPath(path)); }

void PhotoCopies::finish(const QString& path, const QByteArray& bytes) {
  const auto job = m_jobs.find(path);
  if (job == m_jobs.end()) return;
  const std::vector<std::function<void(const QByteArray&)>> waiting = std::move(job->waiting);
  m_jobs.erase(job);
  if (!bytes.isEmpty()) ++m_madeCount;
  // Not made: the canvas shows the picture's own file from now on.
  if (bytes.isEmpty())
    for (auto it = m_addressOf.begin(); it != m_addressOf.end(); ++it)
      if (!it.value().isEmpty() && path.endsWith(it.value())) it.value().clear();
  for (const auto& done : waiting) done(bytes);
}
