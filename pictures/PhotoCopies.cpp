#include "PhotoCopies.h"

#include "PictureCopy.h"
#include "DecodeLimits.h"
#include "PictureDecoder.h"
#include "SvgRoot.h"

#include "core/ImageInfo.h"
#include "core/ProjectImages.h"
#include "core/Sha256.h"
#include "platform/ScratchFile.h"
#include "platform/ThreadPriority.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The bytes of the file at path, when it holds no more than a picture may.
// Read a piece at a time: once the decoder is stopped (the program's exit)
// the read ends at its next piece and answers nothing.
QByteArray ReadPicture(const QString& path) {
  constexpr qint64 kPiece = 1 << 20;
  const PictureDecoder& decoder = PictureDecoder::Shared();
  QFile file(path);
  if (decoder.stopped() || !file.open(QIODevice::ReadOnly) || file.size() <= 0 ||
      static_cast<quint64>(file.size()) > ProjectImages::kMaxBytes)
    return QByteArray();
  QByteArray bytes(static_cast<int>(file.size()), Qt::Uninitialized);
  qint64 at = 0;
  while (at < bytes.size()) {
    if (decoder.stopped()) return QByteArray();
    const qint64 read = file.read(bytes.data() + at, std::min(kPiece, bytes.size() - at));
    if (read <= 0) break;
    at += read;
  }
  bytes.truncate(static_cast<int>(at));
  return bytes;
}

// The size the header of the file at path gives, read by the program's own
// header reader: a file past what a picture may be is never handed to a
// reader of Qt's, which would parse an SVG of that size whole. Invalid when
// its first megabyte tells none.
QSize HeaderSize(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QSize();
  const QByteArray head = file.read(1 << 20);
  return decodelimits::HeaderSize(head.constData(), static_cast<size_t>(head.size()));
}

// The bytes of the picture of name the project keeps in its file, read by
// read; empty when it holds none or they are not the picture's.
QByteArray KeptBytes(const PhotoCopies::Kept& kept, const std::string& name) {
  QByteArray picture;
  if (!kept.read || !kept.read(name, [&picture](size_t size) {
        picture.resize(static_cast<int>(size));
        return picture.data();
      }))
    picture.clear();
  return picture;
}

// The size and pixels of a picture of the kind format names by its header:
// of the file at path, or of the picture of name the project keeps in its
// file (its first bytes only: a kilobyte or so tells the size of most, a
// JPEG's may follow a large EXIF block). Invalid when no header tells it.
// transparency gets whether a PNG may have transparent pixels, by its
// chunks before its image data (the program's own header reader): an alpha
// channel, or a transparent grey, colour or palette entries (tRNS),
// whatever its colour type; true when its first bytes read do not reach
// its image data.
QSize ReadHeader(const QString& path, const PhotoCopies::Kept* kept, const QString& name, const QByteArray& format,
                 QImage::Format* pixels, bool* transparency) {
  const auto judge = [transparency](const QByteArray& head) {
    ImageInfo info;
    *transparency = !ImageInfo::Read(head.constData(), static_cast<size_t>(head.size()), info) || info.transparency;
  };
  const auto read = [&](QImageReader& header) {
    header.setAutoDetectImageFormat(false);
    // Shown as its EXIF orientation turns it, as the copy is made.
    QSize size = header.size();
    if (header.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    *pixels = header.imageFormat();
    return size;
  };
  if (!kept) {
    if (format == "png") {
      QFile file(path);
      judge(file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray());
    }
    QImageReader header(path, format);
    return read(header);
  }
  QSize size;
  for (const size_t most : {size_t(64) << 10, size_t(1) << 20}) {
    QByteArray head = QByteArray::fromStdString(kept->head(name.toStdString(), most));
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    QImageReader header(&buffer, format);
    size = read(header);
    if (format == "png") judge(head);
    if (size.isValid() || static_cast<size_t>(head.size()) < most) break;
  }
  return size;
}

// The copy of the picture of bytes (a picture of the kind extension names,
// whose bytes' SHA-256 is sha256), scaled to size and encoded as format; empty bytes when it cannot be made.
// Asked for the copy's size before it reads, the JPEG reader decodes at the
// nearest eighth of the photo's size at or above it inside the DCT: a
// helper never holds a whole camera photo decoded.
QByteArray MakeCopy(const QByteArray& bytes, const QString& extension, const std::string& sha256,
                    const QSize& size, const char* format) {
  std::string kind, why;
  if (bytes.isEmpty() ||
      !ProjectImages::PictureIsAcceptable(bytes.constData(), static_cast<size_t>(bytes.size()), kind, why) ||
      QString::fromStdString(kind) != extension)
    return QByteArray();
  return PictureDecoder::Shared()
      .decode(bytes, size, 0, qstrcmp(format, "JPG") == 0 ? decoderprotocol::kJpeg : decoderprotocol::kPng, 1.0,
              sha256)
      .bytes;
}

// The height of a copy width pixels wide of a picture of own size in the
// picture's own shape.
int ShapeHeight(QSize own, int width) {
  return std::max(1, static_cast<int>(std::lround(double(own.height()) * width / own.width())));
}

// The key of the address a picture was loaded from: its text as the engine
// asks for it (the canvas's own reading of the address is the same), hashed,
// since an inline one is as long as its picture.
QByteArray AddressKey(const QUrl& url) {
  return QCryptographicHash::hash(url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded).toUtf8(),
                                  QCryptographicHash::Sha1);
}

// The device pixels a box's side of css CSS pixels covers, at most most:
// with its edge's distance from the page's, the screen's pixels it is drawn
// on (the engine draws a box from its edges rounded to whole pixels);
// without it, rounded up, past the little a size reckoned in fractions of
// a pixel may carry. 0 when none is given.
int DevicePixels(const Json::Value& css, const Json::Value& edge, double scale, int most) {
  if (!css.isNumeric() || !(css.asDouble() > 0) || !std::isfinite(scale) || scale <= 0) return 0;
  double device = std::ceil(css.asDouble() * scale - 0.01);
  if (edge.isNumeric() && std::abs(edge.asDouble()) < 1e6 && css.asDouble() < 1e6)
    device = std::round((edge.asDouble() + css.asDouble()) * scale) - std::round(edge.asDouble() * scale);
  return static_cast<int>(std::min<double>(most, std::max(1.0, device)));
}

}  // namespace

PhotoCopies::PhotoCopies(const QString& layoutFolder, int width, QObject* parent)
    : QObject(parent),
      m_layout(QDir::cleanPath(layoutFolder)),
      m_folder(QDir::cleanPath(layoutFolder) + QStringLiteral("/scaled")),
      m_width(std::max(1, width)) {
  // The canvas asks for the copies of every picture near its window at
  // once; they are made side by side on all cores but the interface
  // thread's. A JPEG is decoded at reduced size, so a job holds a few
  // megabytes; with four jobs at most, a machine busy with other work left
  // the copies a smaller share of it (the first showing of 17 photos beside
  // six busy loops: 323 ms with four, 241 to 264 ms with seven).
  m_pool.setMaxThreadCount(std::max(1, std::min(8, QThread::idealThreadCount() - 1)));
}

void PhotoCopies::warmUp() {
  m_pool.start([] { PictureDecoder::Shared().warmUp(); });
}

PhotoCopies::~PhotoCopies() {
  // The jobs at work return at once, their helpers ended: the window's
  // end never waits for a decode.
  m_pool.clear();
  PictureDecoder::Shared().stop();
  m_pool.waitForDone();
  PictureDecoder::Shared().resume();
}

int PhotoCopies::WidestScreen() {
  int widest = 0;
  for (const QScreen* screen : QGuiApplication::screens())
    widest = std::max(widest, static_cast<int>(std::lround(screen->geometry().width() * screen->devicePixelRatio())));
  return widest > 0 ? widest : 1920;
}

int PhotoCopies::widthFor(const Photo& photo, int asked) const {
  for (const int width : photo.widths)
    if (width >= asked) return width;
  // The first copy is as wide as drawn, which the engine draws without
  // scaling it at every paint; later ones go by steps, the last as wide as
  // the bound.
  if (photo.widths.empty()) return asked;
  if (static_cast<int>(photo.widths.size()) + 1 >= kMostCopies) return m_width;
  return std::min(m_width, (asked + kStep - 1) / kStep * kStep);
}

QString PhotoCopies::addressFor(const QString& src, int drawnWidth, int drawnHeight) {
  // A picture of the project, named by its SHA-256 and the extension of its
  // kind. A GIF's copy is of its first frame.
  const QString name = QString::fromStdString(ProjectImages::NameOf(src.toStdString()));
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (name.isEmpty()) return QString();
  const QString original = m_layout + QLatin1Char('/') + src;
  // The canvas asks this before it gives the picture its address: the
  // gate's copy of its own file, when it is shown from there, is made at
  // once (it waits on no tell), at the width drawn when one is given.
  Drawn& told = m_drawnAt[AddressKey(QUrl::fromLocalFile(QDir::cleanPath(original)))];
  if (drawnWidth > 0) told.width = std::max(told.width, std::min(m_width, drawnWidth));
  // An SVG has no copies: the engine's load of its file gets the helper's
  // drawing (the gate), and no reader of Qt's parses it here.
  if (name.midRef(dot + 1) == QLatin1String("svg")) return QString();
  Photo& photo = m_photos[name];
  if (photo.ownFile) return QString();
  // One the project keeps in its file is read from there.
  const bool kept = isKept(original) && m_kept.head;
  if (!photo.size.isValid()) {
    // Only the reader of the kind its name gives: the open and the add took
    // it as that kind by its first bytes. A file missing is not read.
    QImage::Format pixels = QImage::Format_Invalid;
    bool transparency = true;
    const QSize size = kept || QFileInfo::exists(original)
                           ? ReadHeader(original, kept ? &m_kept : nullptr, name, name.mid(dot + 1).toLatin1(), &pixels,
                                        &transparency)
                           : QSize();
    if (!size.isValid() ||
        static_cast<quint64>(size.width()) * static_cast<quint64>(size.height()) > ProjectImages::kMaxPixels) {
      // No picture a copy can be made of: the engine's load of its own file
      // gets a box (the gate), and a missing one shows as missing. One
      // still missing may come later.
      photo.ownFile = size.isValid() || kept || QFileInfo::exists(original);
      photo.refused = photo.ownFile;
      photo.size = size;
      return QString();
    }
    photo.size = size;
    const QStringRef kind = name.midRef(dot + 1);
    photo.opaque = kind == QLatin1String("jpg") ||
                   (kind == QLatin1String("png") ? !transparency
                                                 : kind != QLatin1String("gif") &&
                                                       !QImage(1, 1, pixels).hasAlphaChannel());
  }

  const int asked = drawnWidth <= 0 ? m_width : std::min(m_width, drawnWidth);
  // A box whose height the page sets apart from the photo's shape (by a
  // pixel or a few, or more) gets a copy of the box's own device size: the
  // engine stretches the picture over its box, and would scale a copy of
  // the photo's shape again at every paint, soft.
  const QSize box(asked, drawnHeight);
  const auto knownBox = std::find(photo.boxes.begin(), photo.boxes.end(), box);
  const bool boxed = drawnHeight > 0 && drawnHeight <= photo.size.height() &&
                     drawnHeight != ShapeHeight(photo.size, asked) &&
                     (knownBox != photo.boxes.end() || static_cast<int>(photo.boxes.size()) < kMostCopies);
  const int width = boxed ? asked : widthFor(photo, asked);
  // A copy pays when it holds at most about half the pixels (width at most
  // two thirds): one barely smaller would cost its making and save nothing.
  if (2 * static_cast<qint64>(photo.size.width()) < 3 * static_cast<qint64>(width)) return QString();
  const QLatin1String extension = photo.opaque ? QLatin1String("jpg") : QLatin1String("png");
  const QString address =
      boxed ? QStringLiteral("scaled/%1-%2x%3.%4").arg(name.left(dot)).arg(width).arg(drawnHeight).arg(extension)
            : QStringLiteral("scaled/%1-%2w.%3").arg(name.left(dot)).arg(width).arg(extension);
  const QString path = m_layout + QLatin1Char('/') + address;
  const auto known = std::lower_bound(photo.widths.begin(), photo.widths.end(), width);
  if (boxed ? knownBox != photo.boxes.end() : known != photo.widths.end() && *known == width) {
    // A copy the folder lost (a project opened meanwhile), or one a link
    // took the place of, is made again.
    const QFileInfo made(path);
    if (m_jobs.contains(path) || (made.isFile() && !made.isSymLink())) return address;
  } else if (boxed) {
    photo.boxes.push_back(box);
  } else {
    photo.widths.insert(known, width);
  }

  const QString kind = name.mid(dot + 1);
  // Its name is the SHA-256 of its bytes: the open and the add checked it.
  const std::string sha256 = name.left(dot).toStdString();
  const QSize scaled = boxed ? box : QSize(width, ShapeHeight(photo.size, width));
  const char* format = photo.opaque ? "JPG" : "PNG";
  const Kept from = kept ? m_kept : Kept();
  make(path, Job{name, false, {}}, [original, kind, sha256, scaled, format, from, name]() {
    return MakeCopy(from.read ? KeptBytes(from, name.toStdString()) : ReadPicture(original), kind, sha256, scaled,
                    format);
  });
  return address;
}

void PhotoCopies::make(const QString& path, Job job, std::function<QByteArray()> copyOf) {
  m_jobs.insert(path, std::move(job));
  m_pool.start([this, copyOf, path, layout = m_layout.toStdString(), folder = m_folder.toStdString()]() {
    platform::RunBelowTheInterface();
    const PictureDecoder::StepAside aside([this] { m_pool.releaseThread(); }, [this] { m_pool.reserveThread(); });
    const QByteArray copy = copyOf();
    // Written as every file of the folders the program fills: a link at
    // "scaled" or at the copy's name is replaced, never followed.
    std::string error;
    const bool written = !copy.isEmpty() && platform::CreateFilledFolder(layout, folder, &error) &&
                         platform::WriteOwnedFile(path.toStdString(), copy.toStdString(), &error);
    const QByteArray result = written ? copy : QByteArray();
    QMetaObject::invokeMethod(
        this, [this, path, result]() { finish(path, result); }, Qt::QueuedConnection);
  });
}

QString PhotoCopies::drawingFor(const QString& shownFrom, QSize shown, double cssWidth) {
  const QByteArray key = AddressKey(QUrl(shownFrom));
  const auto at = m_svgAt.constFind(key);
  if (at == m_svgAt.constEnd() && shown.width() > 0) {
    // Not answered yet: its copy is made as wide as the widest box told.
    Drawn& drawn = m_drawnAt[key];
    drawn.width = std::max(drawn.width, shown.width());
  }
  if (at == m_svgAt.constEnd() || shown.width() <= 0) return QString();
  const QString hash = *at;
  Photo& svg = m_svgs[hash];
  if (svg.refused || !svg.size.isValid() || svg.size.isEmpty() || !m_svgBytes.contains(hash)) return QString();
  // The width its own size is drawn at so that its drawing covers the box
  // (an SVG shown in a box of another shape is drawn as its own sizing
  // fits it there), rounded as the helper rounds a drawing's sides.
  // Shown at its own size (a width of 61.25 is read as 61, and its box
  // covers 184 or 185 device pixels at 3x where the drawing has 183), the
  // drawing it has serves, unless the view was zoomed in since.
  const double viewScale = m_scale ? m_scale() : 1.0;
  if (cssWidth > 0 && cssWidth <= svg.size.width() + 0.5 &&
      svg.shownWidth >= SvgRoot::Pixels(svg.size.width() * viewScale))
    return QString();
  const double scale = SvgRoot::CoveringScale(QSizeF(svg.size), QSize(shown.width(), std::max(0, shown.height())));
  const int asked = std::min(m_width, SvgRoot::Pixels(svg.size.width() * scale));
  // A pixel short is the box's edges rounded, not a larger box.
  if (asked <= svg.shownWidth + 1) return QString();
  const int width = widthFor(svg, asked);
  if (width <= svg.shownWidth) return QString();
  const QString address = QStringLiteral("scaled/%1-%2w.svg").arg(hash).arg(width);
  const QString path = m_layout + QLatin1Char('/') + address;
  const auto known = std::lower_bound(svg.widths.begin(), svg.widths.end(), width);
  if (known != svg.widths.end() && *known == width) {
    const QFileInfo made(path);
    if (m_jobs.contains(path) || (made.isFile() && !made.isSymLink())) return address;
  } else {
    svg.widths.insert(known, width);
  }
  // Drawn as the gate draws it, its own size at width, a screenful at most:
  // the picture's own sizing around a drawing of as many pixels.
  const QSize scaled = decodelimits::Fit(
      QSize(width, SvgRoot::Pixels(double(svg.size.height()) * width / svg.size.width())), m_width);
  make(path, Job{hash, true, {}}, [bytes = m_svgBytes.value(hash), scaled, bound = m_width]() {
    const PictureDecoder::Answer drawn =
        PictureDecoder::Shared().decode(bytes, scaled, bound, decoderprotocol::kForEngine, 1.0);
    return drawn.svg ? drawn.bytes : QByteArray();
  });
  return address;
}

void PhotoCopies::keepSvg(const QUrl& shownAt, const QString& hash, const QByteArray& bytes, QSize own,
                          int drawing) {
  if (!shownAt.isValid() || bytes.isEmpty() || !own.isValid() || own.isEmpty()) return;
  if (!m_svgBytes.contains(hash)) {
    if (bytes.size() > kMostKeptSvgBytes) return;
    // The oldest go first (pictures of projects shown before): theirs keep
    // the drawings they have, and get no other.
    while (m_keptSvgBytes + bytes.size() > kMostKeptSvgBytes && !m_keptOrder.isEmpty())
      m_keptSvgBytes -= m_svgBytes.take(m_keptOrder.dequeue()).size();
    m_svgBytes.insert(hash, bytes);
    m_keptOrder.enqueue(hash);
    m_keptSvgBytes += bytes.size();
  }
  Photo& svg = m_svgs[hash];
  svg.size = own;
  svg.opaque = false;
  // What the gate drew it at last: a box no wider needs no drawing.
  svg.shownWidth = std::max(1, drawing);
  m_svgAt.insert(AddressKey(shownAt), hash);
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
  const int drawn = DevicePixels(css, left, scale, m_width);
  const std::string src = json::GetString(p, "src");
  QString address;
  const std::string fit = json::GetString(p, "fit");
  if (p.isObject() && p["told"].isBool() && p["told"].asBool()) {
    // The canvas has told what it shows: the copies waiting for it go.
    const QList<int> waiting = m_untold.keys();
    for (const int id : waiting) launchUntold(id);
  } else if (!fit.empty() && ProjectImages::NameOf(src).empty()) {
    // A background, told before the gate's load of its address.
    const int high = DevicePixels(p["height"], p["top"], scale, m_width);
    Drawn& told = m_drawnAt[AddressKey(QUrl(QString::fromStdString(src)))];
    if (fit == "cover") {
      told.width = std::max(told.width, drawn);
      told.height = std::max(told.height, high);
    } else if (fit == "contain") {
      told.fitWidth = std::max(told.fitWidth, drawn);
      told.fitHeight = std::max(told.fitHeight, high);
    } else if (fit == "height") {
      told.height = std::max(told.height, high);
    } else {
      told.width = std::max(told.width, drawn);
    }
  } else if (!ProjectImages::NameOf(src).empty()) {
    // With "height" (and "top"): a box whose height the page sets apart
    // from the picture's shape.
    address = addressFor(QString::fromStdString(src), drawn, DevicePixels(p["height"], p["top"], scale, m_width));
  } else if (p.isObject()) {
    // Any other address: an SVG the gate drew, shown in a box this large.
    const int high = DevicePixels(p["height"], p["top"], scale, std::numeric_limits<int>::max());
    address = drawingFor(QString::fromStdString(src), QSize(drawn, high), css.isNumeric() ? css.asDouble() : 0);
  }
  Json::Value reply(Json::objectValue);
  if (!address.isEmpty()) reply["src"] = address.toStdString();
  return WriteJson(reply);
}

bool PhotoCopies::whenMade(const QString& path, Made done) {
  const auto job = m_jobs.find(QDir::cleanPath(path));
  if (job == m_jobs.end()) return false;
  job->waiting.push_back(std::move(done));
  return true;
}

bool PhotoCopies::isBeingMade(const QString& path) const { return m_jobs.contains(QDir::cleanPath(path)); }

void PhotoCopies::finish(const QString& path, const QByteArray& bytes) {
  const auto job = m_jobs.find(path);
  if (job == m_jobs.end()) return;
  const std::vector<Made> waiting = std::move(job->waiting);
  const QString name = job->name;
  const bool drawing = job->drawing;
  m_jobs.erase(job);
  if (!bytes.isEmpty()) ++m_madeCount;
  if (drawing) {
    // An SVG not drawn at this size keeps the drawing it has: those
    // waiting get nothing, and it is not drawn again.
    if (bytes.isEmpty()) m_svgs[name].refused = true;
    for (const auto& done : waiting) done(bytes, !bytes.isEmpty());
    return;
  }
  // Not made: those waiting get an empty box of the picture's size, and
  // the picture is refused from now on (its own file's load gets the box).
  Photo& photo = m_photos[name];
  if (bytes.isEmpty()) photo.ownFile = photo.refused = true;
  const QByteArray answer = bytes.isEmpty() ? PictureCopy::Box(photo.size, m_width, name).bytes : bytes;
  for (const auto& done : waiting) done(answer, !bytes.isEmpty());
}

QString PhotoCopies::imageNameAt(const QString& path) const {
  const QString clean = QDir::cleanPath(path);
  const QString images = m_layout + QStringLiteral("/images/");
  return clean.startsWith(images) ? clean.mid(images.size()) : QString();
}

bool PhotoCopies::isRefused(const QString& path, QSize* size) const {
  const QString name = imageNameAt(path);
  if (name.isEmpty()) return false;
  const auto photo = m_photos.find(name);
  if (photo == m_photos.end() || !photo->refused) return false;
  if (size) *size = photo->size;
  return true;
}

bool PhotoCopies::isKept(const QString& path) const {
  const QString name = imageNameAt(path);
  return !name.isEmpty() && m_kept.holds && m_kept.read && !QFileInfo::exists(QDir::cleanPath(path)) &&
         m_kept.holds(name.toStdString());
}

int PhotoCopies::Drawn::widthFor(QSize own, int bound) const {
  double widest = width;
  if (own.isValid() && !own.isEmpty()) {
    const double across = double(own.width()) / own.height();
    widest = std::max(widest, height * across);
    if (fitWidth > 0 && fitHeight > 0) widest = std::max(widest, std::min(double(fitWidth), fitHeight * across));
  }
  return static_cast<int>(std::min<double>(bound, std::ceil(widest - 0.01)));
}

void PhotoCopies::launchUntold(int id) {
  const auto waiting = m_untold.find(id);
  if (waiting == m_untold.end()) return;
  const std::function<void()> launch = std::move(*waiting);
  m_untold.erase(waiting);
  launch();
}

void PhotoCopies::copyForEngine(const QString& path, const QByteArray& bytes, const QString& name,
                                std::function<void(const PictureCopy::Result&)> done, bool dataAddress,
                                const QUrl& shownAt) {
  const int id = ++m_lastAnswer;
  m_answers.insert(id, std::move(done));
  // An SVG is drawn at the view's scale.
  const double scale = m_scale ? m_scale() : 1.0;
  // One the project keeps in its file is read from there.
  const Kept keptIn = isKept(path) ? m_kept : Kept();
  const std::string keptName = imageNameAt(path).toStdString();
  const QByteArray key = shownAt.isValid() ? AddressKey(shownAt) : QByteArray();
  // A picture of "images" (or one the project keeps) is named by the
  // SHA-256 of its bytes, checked when it was taken in (or read): its copy
  // is found by that. A file elsewhere proves nothing by its name.
  const std::string sha256 =
      ProjectImages::IsImageName(keptName) ? keptName.substr(0, keptName.find('.')) : std::string();
  // Started once the canvas has told how it draws the picture (or never
  // will): the copy is as wide as the picture is drawn.
  const auto launch = [this, id, path, bytes, name, dataAddress, scale, shownAt, keptIn, keptName, key, sha256]() {
    const Drawn told = key.isEmpty() ? Drawn() : m_drawnAt.value(key);
    m_pool.start(
        [this, id, path, bytes, name, dataAddress, scale, shownAt, bound = m_width, keptIn, keptName, told, sha256]() {
          platform::RunBelowTheInterface();
          // A slow drawing leaves its place on the pool to the pictures after it.
          const PictureDecoder::StepAside aside([this] { m_pool.releaseThread(); }, [this] { m_pool.reserveThread(); });
          const QByteArray picture = keptIn.read       ? KeptBytes(keptIn, keptName)
                                     : !path.isEmpty() ? ReadPicture(path)
                                     : dataAddress     ? PictureCopy::DataAddressBytes(bytes)
                                                       : bytes;
          // What a browser refuses to show is boxed, saying why.
          QSize refusedSize;
          const QString refusal =
              picture.isEmpty() ? QString()
                                : PictureCopy::Refusal(picture, !path.isEmpty() || shownAt.isLocalFile(), &refusedSize);
          // An SVG's own size is the program's reading of its root.
          QSize own = told.isEmpty()
                          ? QSize()
                          : decodelimits::HeaderSize(picture.constData(), static_cast<size_t>(picture.size()));
          if (!told.isEmpty() && !own.isValid()) {
            const SvgRoot root(picture);
            if (root.isSvg()) own = root.size();
          }
          const int drawn = told.isEmpty() ? 0 : told.widthFor(own, bound);
          // One whose read the stop ended is boxed without reading its header.
          const QSize unread = picture.isEmpty() && !PictureDecoder::Shared().stopped() ? HeaderSize(path) : QSize();
          const PictureCopy::Result result = picture.isEmpty() ? PictureCopy::Box(unread, bound, name)
                                             : !refusal.isEmpty()
                                                 ? PictureCopy::Box(refusedSize, bound, name, refusal)
                                                 : PictureCopy::ForEngine(picture, bound, name, scale, drawn, sha256);
          // An SVG's bytes are kept for its drawings at the sizes the canvas
          // shows it at.
          const bool svg =
              result.isCopy && !result.drawnWidth && result.contentType == "image/svg+xml" && shownAt.isValid();
          const QByteArray kept = svg ? picture : QByteArray();
          const QString hash =
              svg ? QString::fromStdString(Sha256::Of(picture.constData(), static_cast<size_t>(picture.size())))
                  : QString();
          QMetaObject::invokeMethod(
              this,
              [this, id, path, result, shownAt, kept, hash]() {
                if (!kept.isEmpty()) keepSvg(shownAt, hash, kept, result.size, result.drawing);
                const auto answer = m_answers.find(id);
                if (answer == m_answers.end()) return;
                const std::function<void(const PictureCopy::Result&)> done = std::move(*answer);
                m_answers.erase(answer);
                // A project picture no copy can be made of is refused from now on.
                const QString name = imageNameAt(path);
                if (!result.isCopy && !name.isEmpty()) {
                  Photo& photo = m_photos[name];
                  photo.ownFile = photo.refused = true;
                  photo.size = result.size;
                }
                done(result);
              },
              Qt::QueuedConnection);
        });
  };
  if (m_tellWaitMs <= 0 || key.isEmpty() || m_drawnAt.contains(key)) return launch();
  // Not told yet: the canvas tells it once it has measured the box of
  // what shows it, or never (a picture it does not measure).
  m_untold.insert(id, launch);
  QTimer::singleShot(m_tellWaitMs, this, [this, id]() { launchUntold(id); });
}
