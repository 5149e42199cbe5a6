#include "EditorNetworkAccess.h"

#include "HeldPictureReply.h"
#include "PhotoCopies.h"
#include "PictureCopy.h"
#include "core/ProjectImages.h"
#include "interfaces/IWireframeChooser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <memory>

const char EditorNetworkAccess::kInlineScheme[] = "loomstead-inline";

namespace {

// The first bytes of a file or a download that tell a picture's kind.
constexpr int kHeadBytes = 1024;
// The characters of a data: address's text past its comma that hold at
// least those bytes (three a byte when every one is escaped).
constexpr int kHeadAddressChars = 3 * kHeadBytes + 4;
// The characters of an inline address the answers note.
constexpr int kNotedInline = 64;
// What a download may hold, and one byte more, which tells a picture too
// large.
constexpr int kTaken = static_cast<int>(ProjectImages::kMaxBytes) + 1;
// What Qt's network thread may read of a download ahead of this thread.
constexpr qint64 kReadAhead = 2 * 1024 * 1024;

// The address the answers note for a load of url.
QString Noted(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

bool IsInside(const QString& path, const QString& folder) {
  return path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

EditorNetworkAccess::EditorNetworkAccess(PhotoCopies* copies, QObject* parent)
    : QNetworkAccessManager(parent), m_copies(copies) {}

QNetworkReply* EditorNetworkAccess::createRequest(Operation op, const QNetworkRequest& request,
                                                  QIODevice* outgoingData) {
  noteWhence(request.url());
  if (op != GetOperation || !m_copies) return QNetworkAccessManager::createRequest(op, request, outgoingData);
  const QUrl url = request.url();
  if (url.isLocalFile()) return fromFile(op, request, outgoingData);
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String(kInlineScheme)) {
    // The address is written out once here; a picture's bytes are taken
    // out of it on the copies' pool (a photo's text is megabytes), only
    // its head here, to tell a picture from a font or a style sheet.
    const QByteArray address = url.toString(QUrl::FullyEncoded).toLatin1().mid(int(sizeof kInlineScheme));
    const QString noted = QLatin1String(kInlineScheme) + QLatin1Char(':') +
                          QString::fromLatin1(address.left(kNotedInline - int(sizeof kInlineScheme)));
    const int comma = address.indexOf(',');
    QByteArray type;
    const int headEnd = comma + 1 + kHeadAddressChars;
    QByteArray head = comma < 0 ? QByteArray() : PictureCopy::DataAddressBytes(address.left(headEnd), &type);
    // A text that spends its head on what decodes to nothing (blanks) is
    // read whole, so that the kind is told from as many bytes as ever.
    if (comma >= 0 && head.size() < kHeadBytes && address.size() > headEnd)
      head = PictureCopy::DataAddressBytes(address, &type);
    const QString name = QStringLiteral("inline %1").arg(QString::fromLatin1(type.isEmpty() ? "picture" : type));
    if (head.isEmpty() || PictureCopy::IsPicture(head.left(kHeadBytes), QString(), type)) {
      // A copy, or a box when it carries nothing a copy can be made of.
      return copyReply(request, QString(), address, name, noted, true);
    }
    // No picture (a font, a style sheet): its bytes as they are.
    auto* reply = new HeldPictureReply(request, this);
    reply->finishWith(PictureCopy::DataAddressBytes(address), type);
    return reply;
  }
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
    return fromNetwork(op, request, outgoingData);
  return QNetworkAccessManager::createRequest(op, request, outgoingData);
}

void EditorNetworkAccess::noteWhence(const QUrl& url) {
  if (m_loadedOutside) return;
  if (!m_copies) {
    m_loadedOutside = true;
    return;
  }
  if (url.scheme().toLower() == QLatin1String(kInlineScheme)) return;
  // The editor's folder, but for the wireframe theme's, which each project
  // fills anew under the names its wireframe gives.
  const QString layout = m_copies->layoutFolder();
  const QString path = url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
  const QString theme =
      QDir::cleanPath(layout + QLatin1Char('/') + QLatin1String(IWireframeChooser::kThemePrefix));
  if (path.isEmpty() || !IsInside(path, QFileInfo(layout).path()) || IsInside(path, theme)) m_loadedOutside = true;
}

QNetworkReply* EditorNetworkAccess::fromFile(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) {
  const QString path = QDir::cleanPath(request.url().toLocalFile());
  const QString layout = m_copies->layoutFolder();
  // The canvas's scaled copies: the program's own.
  if (IsInside(path, m_copies->folder())) {
    count(true, Noted(request.url()));
    if (m_copies->isBeingMade(path)) {
      auto* reply = new HeldPictureReply(request, this);
      QPointer<HeldPictureReply> held(reply);
      m_copies->whenMade(path, [held](const QByteArray& bytes) {
        if (held) held->finishWith(bytes);
      });
      return reply;
    }
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
  }
  // The editor's own files.
  if (IsInside(path, QFileInfo(layout).path()) && !IsInside(path, layout))
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
  QSize size;
  const QString name = QFileInfo(path).fileName();
  if (m_copies->isRefused(path, &size)) return boxReply(request, size, name);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || !PictureCopy::IsPicture(file.read(kHeadBytes), name))
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
  return copyReply(request, path, QByteArray(), name);
}

QNetworkReply* EditorNetworkAccess::fromNetwork(Operation op, const QNetworkRequest& request,
                                                QIODevice* outgoingData) {
  QNetworkReply* inner = QNetworkAccessManager::createRequest(op, request, outgoingData);
  // Unbounded, Qt's network thread reads ahead of this one as fast as the
  // server sends, whatever is taken here: three pictures of endless zeros
  // held gigabytes.
  inner->setReadBufferSize(kReadAhead);
  auto* reply = new HeldPictureReply(request, this);
  reply->holdSource(inner);
  QPointer<HeldPictureReply> held(reply);
  auto bytes = std::make_shared<QByteArray>();
  const QString name = request.url().fileName().isEmpty() ? request.url().host() : request.url().fileName();
  const QUrl url = request.url();
  // Past what a picture may be, the download stops and is boxed; what it
  // held goes with it.
  const auto stop = [this, held, inner, bytes, name, url]() {
    inner->disconnect(held);
    inner->abort();
    inner->deleteLater();
    bytes->clear();
    count(false, Noted(url));
    if (held) held->finishWith(PictureCopy::Box(QSize(), m_copies ? m_copies->width() : 1, name).bytes);
  };
  // Takes what has come, never past the bound; false once past it.
  const auto take = [inner, bytes]() {
    while (inner->bytesAvailable() > 0) {
      const QByteArray chunk = inner->read(kTaken - bytes->size());
      if (chunk.isEmpty()) break;
      if (bytes->size() + chunk.size() > bytes->capacity())
        bytes->reserve(std::min(std::max(2 * bytes->capacity(), bytes->size() + chunk.size()), kTaken));
      bytes->append(chunk);
      if (bytes->size() >= kTaken) return false;
    }
    return true;
  };
  connect(inner, &QNetworkReply::metaDataChanged, reply, [held, inner, bytes, stop]() {
    if (!held) return;
    bool known = false;
    const qint64 length = inner->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known || length < 0) return;
    if (length >= kTaken) return stop();
    bytes->reserve(static_cast<int>(length));
  });
  connect(inner, &QNetworkReply::readyRead, reply, [held, take, stop]() {
    if (held && !take()) stop();
  });
  connect(inner, &QNetworkReply::finished, reply, [this, held, inner, bytes, name, take, stop]() {
    if (!held) return;
    if (!take()) return stop();
    held->takeHeadersOf(inner);
    const QByteArray type = inner->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (inner->error() != QNetworkReply::NoError || !m_copies ||
        !PictureCopy::IsPicture(bytes->left(kHeadBytes), name, type)) {
      // No picture (a style sheet, a font, a redirection, a failure): as it came.
      held->finishWith(*bytes, type, inner->error(), inner->errorString());
      return;
    }
    answerWithCopy(held, QString(), *bytes, name, Noted(held->url()));
    bytes->clear();
  });
  return reply;
}

HeldPictureReply* EditorNetworkAccess::copyReply(const QNetworkRequest& request, const QString& path,
                                                 const QByteArray& bytes, const QString& name, const QString& noted,
                                                 bool dataAddress) {
  auto* reply = new HeldPictureReply(request, this);
  answerWithCopy(reply, path, bytes, name, noted.isEmpty() ? Noted(request.url()) : noted, dataAddress);
  return reply;
}

void EditorNetworkAccess::answerWithCopy(QPointer<HeldPictureReply> held, const QString& path,
                                         const QByteArray& bytes, const QString& name, const QString& noted,
                                         bool dataAddress) {
  // An SVG is kept under the address the engine loaded it from, for its
  // drawings at the sizes the canvas shows it at.
  const QUrl shownAt = held ? held->url() : QUrl();
  m_copies->copyForEngine(
      path, bytes, name,
      [this, held, noted](const PictureCopy::Result& result) {
        count(result.isCopy, noted);
        if (held) held->finishWith(result.bytes, result.contentType);
      },
      dataAddress, shownAt);
}

void EditorNetworkAccess::count(bool copy, const QString& noted) {
  ++(copy ? m_answers.copies : m_answers.boxes);
  (copy ? m_answers.copied : m_answers.boxed) << noted;
}

HeldPictureReply* EditorNetworkAccess::boxReply(const QNetworkRequest& request, const QSize& size,
                                                const QString& name) {
  count(false, Noted(request.url()));
  const PictureCopy::Result box = PictureCopy::Box(size, m_copies->width(), name);
  auto* reply = new HeldPictureReply(request, this);
  reply->finishWith(box.bytes, box.contentType);
  return reply;
}
