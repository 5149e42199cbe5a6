#include "EditorNetworkAccess.h"

#include "ContentDecoder.h"
#include "DownloadBudget.h"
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
// What a download takes of what has come at a time: of a coded body, what
// is inflated next.
constexpr int kReadStep = 256 * 1024;
constexpr int kCodedStep = 64 * 1024;
// The most room a download holds of the budget ahead of what has come.
constexpr qint64 kMostAhead = 4 * 1024 * 1024;
// While another download waits for room, one that holds some must be able
// to end within this many windows of the stall watch at its window's pace:
// a server sending a few bytes a second holds its room for hours.
constexpr qint64 kWindowsToEnd = 20;
// What all downloads of the view hold together, from their first byte to
// their answer: two of the largest pictures. With the decodes' budget and
// the view itself, the program and its helpers stay under a gigabyte
// whatever the servers send.
constexpr qint64 kDownloadsHold = 2 * static_cast<qint64>(kTaken);

// The address the answers note for a load of url.
QString Noted(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

// The server a download's bytes come from, as Qt shares its connections.
QString Origin(const QUrl& url) {
  return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
         QString::number(url.port(-1));
}

bool IsInside(const QString& path, const QString& folder) {
  return path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

// One download: what it has taken (its coding undone), and its share of
// the view's budget, given back once it is answered or let go.
struct EditorNetworkAccess::Download {
  QPointer<HeldPictureReply> held;
  QPointer<QNetworkReply> source;
  QUrl url;
  QString origin;
  QString name;
  std::weak_ptr<DownloadBudget> budget;
  quint64 holder = 0;  // its place in the budget, from its first ask
  qint64 taken = 0;    // what it holds of the budget: bytes' capacity
  QByteArray bytes;
  std::unique_ptr<ContentDecoder> decoder;  // for a body coded anyway
  qint64 coded = 0;                         // what came of a coded body, before inflating
  qint64 declared = -1;                     // the length its server declares (of a plain body); -1: none
  bool ended = false;                       // the server has sent all: the rest is in source
  bool otherKind = false;                   // the engine asked for what is no picture (a style sheet)
  bool over = false;                        // answered, boxed or spoiled: it takes no more
  // Its watch for a stall: whether its headers came, whether it waits for
  // the budget's room, when its window began, what came from its server
  // in it, and when something last did (its headers included).
  bool heard = false;
  bool waiting = false;
  qint64 windowStart = 0;
  qint64 windowRead = 0;
  qint64 lastRead = -1;

  ~Download() { giveBack(); }
  void giveBack() {
    bytes = QByteArray();
    taken = 0;
    if (const auto shared = budget.lock()) shared->leave(holder);
    holder = 0;
  }
  // No more of its bytes are read, and its connection goes.
  void letGo() {
    over = true;
    if (!source) return;
    source->disconnect(held);
    source->abort();
    source->deleteLater();
  }
  enum class Taking { Going, Waiting, Past, Broken };
  // read: what came from the server is added to it.
  Taking take(DownloadBudget& budget, const std::function<void()>& again, qint64* read);
  // Whether all it was sent has been taken.
  bool isWhole() const {
    return ended && source && source->bytesAvailable() == 0 && (!decoder || decoder->needsInput());
  }
};

// Takes what has come, never past the bound nor past what the budget
// grants: Waiting when it has no room now (again is called once it may
// have), Past once it has passed what a picture may be, Broken when its
// coding is.
EditorNetworkAccess::Download::Taking EditorNetworkAccess::Download::take(DownloadBudget& budget,
                                                                          const std::function<void()>& again,
                                                                          qint64* read) {
  for (;;) {
    if (source->bytesAvailable() <= 0 && (!decoder || decoder->needsInput())) return Taking::Going;
    // A coded body's headers count as what it inflates to: a gzip name
    // without end inflates to nothing.
    if (bytes.size() + (decoder ? decoder->headerBytes() : 0) >= kTaken) return Taking::Past;
    // A coded body is read no further than a picture may be, whatever it
    // inflates to (blocks that hold nothing inflate to nothing): a coding
    // makes a picture smaller, past a few bytes a block.
    if (coded > kTaken + kTaken / 64) return Taking::Past;
    if (bytes.size() >= taken) {
      // Room grows with what has come, a step ahead of it: what a download
      // holds is what its server sent, never what it promised.
      const qint64 ahead = std::min<qint64>(std::max<qint64>(taken / 4, kReadStep), kMostAhead);
      const qint64 grown = std::min<qint64>(bytes.size() + ahead, kTaken);
      if (!budget.take(&holder, grown - taken, again)) return Taking::Waiting;
      taken = grown;
      bytes.reserve(static_cast<int>(grown));
    }
    const int room = static_cast<int>(taken - bytes.size());
    if (decoder) {
      if (decoder->needsInput()) {
        const QByteArray coded = source->read(kCodedStep);
        if (coded.isEmpty()) return Taking::Going;
        *read += coded.size();
        this->coded += coded.size();
        decoder->feed(coded);
      }
      if (!decoder->inflate(&bytes, room)) return Taking::Broken;
    } else {
      // Read straight into the room taken: no buffer of the bound's size.
      const int size = bytes.size();
      const int step = static_cast<int>(std::min<qint64>({room, source->bytesAvailable(), kReadStep}));
      bytes.resize(size + step);
      const qint64 got = source->read(bytes.data() + size, step);
      bytes.resize(size + static_cast<int>(std::max<qint64>(got, 0)));
      if (got <= 0) return Taking::Going;
      *read += got;
    }
  }
}

EditorNetworkAccess::EditorNetworkAccess(PhotoCopies* copies, QObject* parent)
    : QNetworkAccessManager(parent),
      m_copies(copies),
      m_budget(std::make_shared<DownloadBudget>(kDownloadsHold, kTaken)) {
  m_clock.start();
  connect(&m_watch, &QTimer::timeout, this, &EditorNetworkAccess::judgeDownloads);
}

EditorNetworkAccess::~EditorNetworkAccess() = default;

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
    const QString noted = Noted(request.url());
    if (m_copies->isBeingMade(path)) {
      auto* reply = new HeldPictureReply(request, this);
      QPointer<HeldPictureReply> held(reply);
      // Counted once settled: a picture no copy could be made of is
      // answered with its box.
      QPointer<EditorNetworkAccess> gate(this);
      m_copies->whenMade(path, [gate, held, noted](const QByteArray& bytes, bool made) {
        if (gate) gate->count(made, noted);
        if (held) held->finishWith(bytes);
      });
      return reply;
    }
    count(true, noted);
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
  }
  // The editor's own files.
  if (IsInside(path, QFileInfo(layout).path()) && !IsInside(path, layout))
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
  QSize size;
  const QString name = QFileInfo(path).fileName();
  if (m_copies->isRefused(path, &size)) return boxReply(request, size, name);
  // A picture the project keeps in its file (its open left it there).
  if (m_copies->isKept(path)) return copyReply(request, path, QByteArray(), name);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || !PictureCopy::IsPicture(file.read(kHeadBytes), name))
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
  return copyReply(request, path, QByteArray(), name);
}

QNetworkReply* EditorNetworkAccess::fromNetwork(Operation op, const QNetworkRequest& request,
                                                QIODevice* outgoingData) {
  // No coding asked for: Qt's own inflating hands over at once whatever a
  // few coded bytes make (4 MB of gzip: 4 GiB of zeros), before any bound
  // here can count them. A body coded anyway is inflated in takeFrom.
  QNetworkRequest plain(request);
  plain.setRawHeader("Accept-Encoding", "identity");
  QNetworkReply* inner = QNetworkAccessManager::createRequest(op, plain, outgoingData);
  // Unbounded, Qt's network thread reads ahead of this one as fast as the
  // server sends, whatever is taken here: three pictures of endless zeros
  // held gigabytes.
  inner->setReadBufferSize(kReadAhead);
  auto* reply = new HeldPictureReply(request, this);
  reply->holdSource(inner);
  auto download = std::make_shared<Download>();
  download->held = reply;
  download->source = inner;
  download->url = request.url();
  download->origin = Origin(request.url());
  download->name = request.url().fileName().isEmpty() ? request.url().host() : request.url().fileName();
  download->budget = m_budget;
  // The engine names what it asks for only for documents and style
  // sheets; a picture's load accepts anything.
  const QByteArray accept = request.rawHeader("Accept").trimmed().toLower();
  download->otherKind = accept.startsWith("text/") || accept.startsWith("application/");
  connect(inner, &QNetworkReply::metaDataChanged, reply, [this, download]() { onHeaders(download); });
  connect(inner, &QNetworkReply::readyRead, reply, [this, download]() { takeFrom(download); });
  connect(inner, &QNetworkReply::finished, reply, [this, download]() {
    download->ended = true;
    takeFrom(download);
  });
  watch(download);
  return reply;
}

void EditorNetworkAccess::watch(const std::shared_ptr<Download>& d) {
  newWindow(*d);
  m_watched.push_back(d);
  // Judged a few times a window, so that a stall ends within a window and
  // a little.
  if (!m_watch.isActive()) m_watch.start(std::max(10, std::min(m_stall.ms / 4, 1000)));
}

void EditorNetworkAccess::newWindow(Download& d) {
  d.windowStart = m_clock.elapsed();
  d.windowRead = 0;
}

void EditorNetworkAccess::judgeDownloads() {
  m_watched.erase(std::remove_if(m_watched.begin(), m_watched.end(),
                                 [](const std::weak_ptr<Download>& weak) {
                                   const auto d = weak.lock();
                                   return !d || d->over;
                                 }),
                  m_watched.end());
  const qint64 now = m_clock.elapsed();
  std::vector<std::shared_ptr<Download>> stalled;
  for (const std::weak_ptr<Download>& weak : m_watched) {
    const auto d = weak.lock();
    if (!d || now - d->windowStart < m_stall.ms) continue;
    if (hasStalled(*d))
      stalled.push_back(d);
    else
      newWindow(*d);
  }
  for (const auto& d : stalled) {
    if (d->over) continue;
    if (!d->held || !d->source) {
      // Its load went, and its download with nothing more to read.
      d->letGo();
      d->giveBack();
      continue;
    }
    spoilDownload(d,
                  d->heard ? tr("The server of %1 sends too slowly").arg(d->name)
                           : tr("The server of %1 does not answer").arg(d->name),
                  QNetworkReply::TimeoutError);
  }
  if (m_watched.size() == stalled.size()) m_watch.stop();
}

bool EditorNetworkAccess::someoneWaits() const {
  for (const std::weak_ptr<Download>& weak : m_watched) {
    const auto d = weak.lock();
    if (d && !d->over && d->waiting) return true;
  }
  return false;
}

qint64 EditorNetworkAccess::held() const { return m_budget->held(); }

bool EditorNetworkAccess::hasStalled(const Download& d) const {
  if (!d.held || !d.source) return true;
  // Its server is held back here, not slow.
  if (d.waiting) return false;
  if (d.heard) {
    if (d.windowRead < m_stall.bytes) return true;
    // Holding room another waits for, it must come to its end soon.
    if (d.taken <= 0 || !someoneWaits()) return false;
    const qint64 end = d.declared >= 0 && !d.decoder ? std::min<qint64>(d.declared, kTaken) : kTaken;
    return end - d.bytes.size() > kWindowsToEnd * d.windowRead;
  }
  // Before its headers: Qt may not have sent it yet, while its server's
  // other downloads are being read or wait for room.
  for (const std::weak_ptr<Download>& weak : m_watched) {
    const auto other = weak.lock();
    if (!other || other.get() == &d || other->over || other->origin != d.origin) continue;
    if (other->waiting || other->lastRead >= d.windowStart) return false;
  }
  return true;
}

void EditorNetworkAccess::onHeaders(const std::shared_ptr<Download>& d) {
  if (d->over || !d->held || !d->source) return;
  if (!d->heard) {
    d->heard = true;
    d->lastRead = m_clock.elapsed();
    newWindow(*d);
  }
  const ContentDecoder::Coding coding =
      ContentDecoder::FromHeader(d->source->rawHeader(QByteArrayLiteral("Content-Encoding")));
  if (coding == ContentDecoder::Coding::Unknown) {
    return spoilDownload(d, tr("The server sent %1 coded as %2, which was not asked for")
                                .arg(d->name, QString::fromLatin1(d->source->rawHeader("Content-Encoding"))));
  }
  if (coding != ContentDecoder::Coding::None) {
    // Its length is the coded body's: what it inflates to is counted as
    // it comes.
    if (!d->decoder) d->decoder.reset(new ContentDecoder(coding));
    return;
  }
  bool known = false;
  const qint64 length = d->source->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  if (!known || length < 0) return;
  if (length >= kTaken) return boxDownload(d);
  // What it declares takes no room: a server may promise a picture's most
  // and send a byte a second (two such held every other picture back).
  d->declared = length;
}

void EditorNetworkAccess::takeFrom(const std::shared_ptr<Download>& d) {
  if (d->over) return;
  if (!d->held || !d->source) {
    d->letGo();
    return d->giveBack();
  }
  const auto budget = d->budget.lock();
  if (!budget) return;
  const std::weak_ptr<Download> weak(d);
  const auto again = [this, weak]() {
    QMetaObject::invokeMethod(
        this,
        [this, weak]() {
          if (const auto d = weak.lock()) takeFrom(d);
        },
        Qt::QueuedConnection);
  };
  qint64 read = 0;
  const Download::Taking taking = d->take(*budget, again, &read);
  if (read > 0) {
    d->windowRead += read;
    d->lastRead = m_clock.elapsed();
  }
  // A download's window starts again once it has room: its wait was the
  // budget's, not its server's.
  const bool waiting = taking == Download::Taking::Waiting;
  if (d->waiting && !waiting) newWindow(*d);
  d->waiting = waiting;
  switch (taking) {
    case Download::Taking::Going:
      if (d->isWhole()) answerDownload(d);
      return;
    case Download::Taking::Waiting:
      return;
    case Download::Taking::Past:
      return boxDownload(d);
    case Download::Taking::Broken:
      return spoilDownload(d, tr("The server's coding of %1 is broken").arg(d->name));
  }
}

void EditorNetworkAccess::answerDownload(const std::shared_ptr<Download>& d) {
  d->over = true;
  QNetworkReply* source = d->source;
  const QPointer<HeldPictureReply> held = d->held;
  // A coding cut short: what came inflates to less than was sent.
  if (d->decoder && d->decoder->isStarted() && !d->decoder->isDone())
    return spoilDownload(d, tr("The server's coding of %1 ends early").arg(d->name));
  held->takeHeadersOf(source);
  const QByteArray type = source->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  if (source->error() != QNetworkReply::NoError || !m_copies ||
      !PictureCopy::IsPicture(d->bytes.left(kHeadBytes), d->name, type)) {
    // No picture (a style sheet, a font, a redirection, a failure): as it came.
    held->finishWith(d->bytes, type, source->error(), source->errorString());
    d->giveBack();
    return;
  }
  // Its bytes are held, and counted, until their copy is made.
  answerWithCopy(held, QString(), d->bytes, d->name, Noted(d->url), false, [d]() { d->giveBack(); });
  d->bytes = QByteArray();
}

void EditorNetworkAccess::boxDownload(const std::shared_ptr<Download>& d, const QString& why) {
  // Past what a picture may be, the download stops and is boxed; what it
  // held goes with it.
  d->letGo();
  d->giveBack();
  count(false, Noted(d->url));
  if (d->held)
    d->held->finishWith(PictureCopy::Box(QSize(), m_copies ? m_copies->width() : 1, d->name, why).bytes);
}

void EditorNetworkAccess::spoilDownload(const std::shared_ptr<Download>& d, const QString& why,
                                        QNetworkReply::NetworkError error) {
  // What the engine could not read as it came: a picture (by what came of
  // it, or its type, or, when nothing came, by what the engine asked for)
  // gets its box saying why, anything else fails.
  const QByteArray type =
      d->source ? d->source->header(QNetworkRequest::ContentTypeHeader).toByteArray() : QByteArray();
  const bool nothing = type.isEmpty() && d->bytes.isEmpty();
  const bool picture = type.toLower().startsWith("image/") || (nothing && !d->otherKind) ||
                       (!d->bytes.isEmpty() && PictureCopy::IsPicture(d->bytes.left(kHeadBytes), d->name, type));
  if (picture) return boxDownload(d, why);
  d->letGo();
  d->giveBack();
  if (d->held) d->held->finishWith(QByteArray(), QByteArray(), error, why);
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
                                         bool dataAddress, std::function<void()> answered) {
  // An SVG is kept under the address the engine loaded it from, for its
  // drawings at the sizes the canvas shows it at.
  const QUrl shownAt = held ? held->url() : QUrl();
  m_copies->copyForEngine(
      path, bytes, name,
      [this, held, noted, answered](const PictureCopy::Result& result) {
        if (answered) answered();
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
