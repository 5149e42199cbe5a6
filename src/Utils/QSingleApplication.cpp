/*
 * Keeps the program to one instance per user. The constructor takes an flock on a key-named file
 * in the channel folder. The holder removes any leftover socket file and listens on a user-only
 * local socket, while a start that finds the lock held marks itself running so main can call
 * sendMessage. When the lock fails for another reason, a short probe of the socket decides.
 * receiveMessage checks the peer's uid, reads one connection until the sender disconnects and
 * emits messageAvailable with the decoded text. Each wait on the channel is bounded by
 * ChannelWaitMs.
 */
#include "QSingleApplication.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Every wait of the channel (connect, write, read) is bounded by this.
constexpr int ChannelWaitMs = 1000;

// takeLock returns these as int; the constructor casts the value back and switches on it.
enum class LockResult { Taken, HeldByOther, Failed };

// A value counts only when it is an absolute path, so an unset, empty or relative variable lets
// channelFolder fall through to its next candidate.
QString envFolder(const char* name) {
  const QString value = QString::fromLocal8Bit(qgetenv(name));
  if (value.isEmpty() || !QDir::isAbsolutePath(value)) return QString();
  return value;
}

// Creates the folder (and its parents) for the user only; an existing folder
// is left as it is.
bool ensurePrivateFolder(const QString& folder) {
  QFileInfo info(folder);
  if (info.isDir()) return true;
  // mkpath also creates missing parents, but the chmod after it narrows only the named folder to
  // owner-only read, write and search.
  if (!QDir().mkpath(folder)) return false;
  ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
  return true;
}

}  // namespace

// Example: arguments {"loom", "notes/a.wf"} started in /work give "/work/notes/a.wf"; an absolute
// path or an empty first argument is passed on unchanged.
QString QSingleApplication::handOverMessage(const QStringList& arguments) {
  if (arguments.size() < 2) return QStringLiteral("only_activate");
  const QString& given = arguments.at(1);
  if (given.isEmpty() || QDir::isAbsolutePath(given)) return given;
  return QDir::current().absoluteFilePath(given);
}

QSingleApplication::QSingleApplication(int& argc, char** argv, QString key)
    : QApplication(argc, argv), m_key(std::move(key)) {
  // The folder must exist before takeLock can create the lock file in it; if it cannot be made,
  // the open in takeLock fails and the Failed branch decides.
  ensurePrivateFolder(channelFolder());

  switch (static_cast<LockResult>(takeLock())) {
    case LockResult::HeldByOther:
      m_isRunning = true;
      return;
    case LockResult::Failed: {
      // Without a lock we cannot tell on our own: if an instance answers on
      // the socket, hand over to it rather than run beside it.
      QLocalSocket probe;
      // The 200 ms wait keeps the probe short; a live instance that is listening accepts the
      // connection at once.
      probe.connectToServer(socketPath());
      if (probe.waitForConnected(200)) {
        probe.abort();
        m_isRunning = true;
        return;
      }
      // No lock and no answer: this start runs on as a first instance but without a server, so
      // later starts cannot hand their text to it.
      qDebug("Unable to create single instance.");
      return;
    }
    case LockResult::Taken:
      break;
    default:
      qDebug("Unable to create single instance.");
      return;
  }

  // We hold the lock, so a socket file left here belongs to a dead instance.
  QLocalServer::removeServer(socketPath());
  m_localServer = new QLocalServer(this);
  // UserAccessOption limits the socket file to this user; receiveMessage also checks the peer's
  // uid.
  m_localServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_localServer, &QLocalServer::newConnection, this, &QSingleApplication::receiveMessage);
  // A failed listen is only logged and the lock is kept, so later starts see a running instance,
  // but their sendMessage times out and returns false.
  if (!m_localServer->listen(socketPath()))
    qDebug() << "Unable to listen for other instances:" << m_localServer->errorString();
}

QSingleApplication::~QSingleApplication() {
  if (m_localServer) m_localServer->close();
  if (m_lockFd >= 0) ::close(m_lockFd);  // releases the lock
}

// Example: XDG_RUNTIME_DIR=/run/user/1000/ gives /run/user/1000, since cleanPath drops the
// trailing slash and the joined paths get exactly one separator.
QString QSingleApplication::channelFolder() {
  QString folder = envFolder("XDG_RUNTIME_DIR");
  if (folder.isEmpty()) folder = envFolder("XDG_CONFIG_HOME");
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(folder);
}

QString QSingleApplication::socketPath() const {
  return channelFolder() + QLatin1Char('/') + m_key + QStringLiteral(".socket");
}

QString QSingleApplication::lockPath() const {
  return channelFolder() + QLatin1Char('/') + m_key + QStringLiteral(".lock");
}

// Takes the instance lock; on success m_lockFd keeps it until we end.
int QSingleApplication::takeLock() {
  const QByteArray path = QFile::encodeName(lockPath());
  // O_NOFOLLOW refuses a lock path that is a symbolic link; O_CLOEXEC keeps launched programs from
  // inheriting the descriptor and with it the lock.
  int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    qDebug() << "Cannot open the instance lock" << lockPath() << ::strerror(errno);
    return static_cast<int>(LockResult::Failed);
  }
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of blocking the
  // start.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved before close, which may change it.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return static_cast<int>(LockResult::HeldByOther);
    qDebug() << "Cannot take the instance lock" << lockPath() << ::strerror(err);
    return static_cast<int>(LockResult::Failed);
  }
  m_lockFd = fd;
  return static_cast<int>(LockResult::Taken);
}

// SO_PEERCRED gives the credentials of the connecting process; an invalid descriptor or a failed
// call counts as another user, so the connection is refused.
bool QSingleApplication::peerIsSameUser(QLocalSocket* socket) const {
  struct ucred cred {};
  socklen_t len = sizeof(cred);
  const int fd = static_cast<int>(socket->socketDescriptor());
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

bool QSingleApplication::sendMessage(const QString& message) {
  // A first instance has nobody to send to.
  if (!m_isRunning) return false;

  QLocalSocket socket;
  QElapsedTimer clock;
  clock.start();
  // The running instance may be between taking its lock and listening:
  // keep trying until the wait is over.
  for (;;) {
    socket.connectToServer(socketPath(), QIODevice::WriteOnly);
    // Each attempt waits only for what is left of the total ChannelWaitMs budget; qMax keeps that
    // wait from going negative.
    const int left = ChannelWaitMs - static_cast<int>(clock.elapsed());
    if (socket.waitForConnected(qMax(left, 0))) break;
    if (clock.elapsed() >= ChannelWaitMs) {
      qDebug() << socket.errorString().toLatin1();
      return false;
    }
    // abort resets the socket so the next connectToServer starts from a clean state; attempts are
    // 50 ms apart.
    socket.abort();
    QThread::msleep(50);
  }

  const QByteArray bytes = message.toUtf8();
  // write only queues the bytes; a short count means not all of them could be buffered.
  if (socket.write(bytes) != bytes.size()) {
    qDebug() << socket.errorString().toLatin1();
    return false;
  }
  // Flushing gets its own ChannelWaitMs budget, separate from the connect phase.
  clock.restart();
  while (socket.bytesToWrite() > 0) {
    const int left = ChannelWaitMs - static_cast<int>(clock.elapsed());
    if (left <= 0 || !socket.waitForBytesWritten(left)) {
      qDebug() << socket.errorString().toLatin1();
      return false;
    }
  }
  // The disconnect is what tells the reader the text is complete, since the wire format has no
  // terminator.
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(ChannelWaitMs);
  return true;
}

void QSingleApplication::receiveMessage() {
  if (!m_localServer) return;
  QLocalSocket* socket = m_localServer->nextPendingConnection();
  if (!socket) return;

  // The uid check comes before any byte is read, so text from another user never reaches
  // messageAvailable.
  if (!peerIsSameUser(socket)) {
    qDebug("Refused a connection from another user.");
    socket->abort();
    socket->deleteLater();
    return;
  }

  // Read until the sender disconnects: a path may arrive in several pieces.
  QByteArray data;
  bool complete = false;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    data += socket->readAll();
    // Reading stops once more than MaxMessageBytes have arrived; the check below then refuses the
    // text.
    if (data.size() > MaxMessageBytes) break;
    // A sender that has disconnected has sent everything; the second readAll takes bytes that
    // arrived together with the disconnect.
    if (socket->state() != QLocalSocket::ConnectedState) {
      data += socket->readAll();
      complete = true;
      break;
    }
    const int left = ChannelWaitMs - static_cast<int>(clock.elapsed());
    // The whole read shares one ChannelWaitMs; a sender still connected after that leaves complete
    // false.
    if (left <= 0) break;
    socket->waitForReadyRead(left);
  }

  // Refused cases: timeout, empty text, or too long. Example: 70000 bytes exceed 64 * 1024 = 65536
  // and are dropped.
  if (!complete || data.isEmpty() || data.size() > MaxMessageBytes) {
    qDebug() << (data.size() > MaxMessageBytes ? QByteArray("Message from another instance too long.")
                                               : socket->errorString().toLatin1());
    socket->abort();
    socket->deleteLater();
    return;
  }

  // deleteLater defers the delete until control returns to the event loop, after this slot has
  // finished with the socket.
  socket->deleteLater();
  emit messageAvailable(QString::fromUtf8(data));
}
