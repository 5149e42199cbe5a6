// The application object of a program that runs once per user. The first
// instance holds a lock and listens on a local socket; every later start
// hands its one text (a file to open, or "only_activate") to it and ends.
//
// Both the lock and the socket live in the user's runtime folder
// (XDG_RUNTIME_DIR, else XDG_CONFIG_HOME, else ~/.config) and are named by
// the key, so each user, and each test with its own folders, has its own
// instance. The lock is an flock() on a file: the kernel drops it when the
// holder dies, so a crash never leaves later starts locked out.
//
// Wire format: one UTF-8 text per connection, no prefix, no terminator; the
// reader takes everything the sender wrote before it disconnected.
//
// Threads: GUI thread only.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class QSingleApplication : public QApplication {
  Q_OBJECT

 public:
  QSingleApplication(int& argc, char** argv, QString key);
  ~QSingleApplication() override;

  // True when another live instance holds the key.
  bool isRunning() const { return m_isRunning; }

  // Hands the text to the running instance; true when it was delivered.
  bool sendMessage(const QString& message);

  // The text a later start hands over for its argument list (program
  // first): "only_activate" without an argument, else the first argument
  // as an absolute path, since the running instance has another current
  // folder.
  static QString handOverMessage(const QStringList& arguments);

  // The folder that holds the lock and the socket.
  static QString channelFolder();
  QString socketPath() const;
  QString lockPath() const;

  // Longest text accepted from a second instance.
  static constexpr int MaxMessageBytes = 64 * 1024;

 signals:
  void messageAvailable(QString message);

 public slots:
  void receiveMessage();

 private:
  int takeLock();
  bool peerIsSameUser(QLocalSocket* socket) const;

  bool m_isRunning = false;
  QString m_key;
  int m_lockFd = -1;
  QLocalServer* m_localServer = nullptr;
};
