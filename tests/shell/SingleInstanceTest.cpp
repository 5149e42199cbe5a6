// Hand-over between two real processes of the single-instance application.
#include "QtTestApp.h"
#include "EventWait.h"
#include "TestEnv.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Passed as the probe's first argument, and also the base name of the socket and lock files that
// the paths below expect in the runtime folder.
const QString Key = QStringLiteral("MarrowbySoftwareLoomsteadPro2013");

// One start of the probe program with its own runtime folder.
class Probe {
 public:
  // The working directory is what a relative file argument is resolved against, so an empty folder
  // keeps the test's own.
  Probe(const QProcessEnvironment& env, const QStringList& args, const QString& folder = QString()) {
    m_process.setProcessEnvironment(env);
    if (!folder.isEmpty()) m_process.setWorkingDirectory(folder);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(LP_PROBE_PATH), QStringList{Key} + args);
  }
  // Killing a probe still running keeps it from holding the lock and socket into the next case or
  // test.
  ~Probe() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }

  // Waits for the next stdout line (without its line feed).
  QByteArray nextLine(int ms = testwait::kEventWaitMs) {
    QElapsedTimer clock;
    clock.start();
    // Waits in 100 ms slices so that a probe which exits without writing ends the wait early; on
    // timeout or exit the result is an empty line.
    while (!m_process.canReadLine() && clock.elapsed() < ms) {
      if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
        break;
    }
    return m_process.readLine().trimmed();
  }

  // The text of the next "MSG" line.
  QString nextMessage(int ms = testwait::kEventWaitMs) {
    const QByteArray line = nextLine(ms);
    // The probe writes each received text hex-encoded after "MSG "; any other line comes back as a
    // marker text, so a failed comparison shows what was read.
    if (!line.startsWith("MSG ")) return QStringLiteral("<no message: %1>").arg(QString::fromUtf8(line));
    return QString::fromUtf8(QByteArray::fromHex(line.mid(4)));
  }

  int finish(int ms = testwait::kEventWaitMs) {
    // -100 means the probe did not end in time and -200 that it crashed, kept apart from real exit
    // codes.
    if (!m_process.waitForFinished(ms)) return -100;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -200;
  }

  QProcess& process() { return m_process; }

 private:
  QProcess m_process;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_runtime = QString::fromStdString(testenv::MakeTempDir("si"));
    ::chmod(m_runtime.toLocal8Bit().constData(), 0700);
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    // The probes run without a display.
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }

  QString socketPath() const { return m_runtime + QLatin1Char('/') + Key + QStringLiteral(".socket"); }
  QString lockPath() const { return m_runtime + QLatin1Char('/') + Key + QStringLiteral(".lock"); }

  QString m_runtime;
  QProcessEnvironment m_env;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsFirstArgumentOverAndEnds) {
  // A start from a terminal in another folder names the file relative to
  // it; the running instance has its own current folder.
  const QString elsewhere = QString::fromStdString(testenv::MakeTempDir("cwd"));
  struct Case {
    const char* name;
    QStringList args;
    QString expected;
    QString folder;
  };
  // With no argument, the first instance is expected to get "only_activate"; in "plain path" only
  // the first argument is handed over.
  const Case cases[] = {
      {"no argument", {}, QStringLiteral("only_activate")},
      {"relative path", {QStringLiteral("site.wvxp")}, elsewhere + QStringLiteral("/site.wvxp"), elsewhere},
      {"relative path in a sub-folder",
       {QStringLiteral("sites/my site.wvt")},
       elsewhere + QStringLiteral("/sites/my site.wvt"),
       elsewhere},
      {"plain path",
       {QStringLiteral("/home/u/site.wvxp"), QStringLiteral("ignored")},
       QStringLiteral("/home/u/site.wvxp")},
      {"non-ASCII path",
       {QString::fromUtf8("/home/u/Entw\xc3\xbcrfe/S\xc3\xa9te \xe2\x80\xa8 #1?.wvt")},
       QString::fromUtf8("/home/u/Entw\xc3\xbcrfe/S\xc3\xa9te \xe2\x80\xa8 #1?.wvt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new first instance for each case, since each one is expected to end with 0 after its one
    // message.
    Probe first(m_env, {});
    ASSERT_EQ(first.nextLine(), "FIRST");
    Probe second(m_env, c.args, c.folder);
    EXPECT_EQ(second.nextLine(), "SENT");
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(first.nextMessage(), c.expected);
    EXPECT_EQ(first.finish(), 0);
  }
}

TEST_F(SingleInstanceTest, ChannelIsForThisUserOnly) {
  Probe first(m_env, {});
  ASSERT_EQ(first.nextLine(), "FIRST");
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(socketPath()).constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // Neither group nor others may have any permission bit on the socket or the lock file.
  EXPECT_EQ(st.st_mode & (S_IRWXG | S_IRWXO), 0u);
  ASSERT_EQ(::lstat(QFile::encodeName(lockPath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & (S_IRWXG | S_IRWXO), 0u);
}

TEST_F(SingleInstanceTest, StartAfterCrashTakesOverTheStaleLockAndSocket) {
  {
    Probe crashed(m_env, {});
    ASSERT_EQ(crashed.nextLine(), "FIRST");
    ::kill(static_cast<pid_t>(crashed.process().processId()), SIGKILL);
    crashed.process().waitForFinished(5000);
  }
  // The socket file of the dead instance is still there.
  EXPECT_TRUE(QFileInfo::exists(socketPath()));

  // Despite the leftover files this start must become the first instance and still accept a
  // hand-over.
  Probe next(m_env, {});
  ASSERT_EQ(next.nextLine(), "FIRST");
  Probe second(m_env, {QStringLiteral("/x/after-crash.wvxp")});
  EXPECT_EQ(second.nextLine(), "SENT");
  EXPECT_EQ(next.nextMessage(), QStringLiteral("/x/after-crash.wvxp"));
}

TEST_F(SingleInstanceTest, UnreachableLiveInstanceEndsWithFailure) {
  // Someone holds the lock but nobody listens: the start must not run as a
  // second first instance, and must report that it could not hand over.
  const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  Probe second(m_env, {QStringLiteral("/x/y.wvxp")});
  EXPECT_EQ(second.nextLine(), "NOTSENT");
  EXPECT_EQ(second.finish(), 3);
  ::close(fd);
}

TEST_F(SingleInstanceTest, TextArrivingInPiecesIsReadWhole) {
  QProcessEnvironment env = m_env;
  // Two messages keep the first instance serving after the split text, so the later hand-over can
  // be checked.
  env.insert(QStringLiteral("PROBE_MESSAGES"), QStringLiteral("2"));
  Probe first(env, {});
  ASSERT_EQ(first.nextLine(), "FIRST");

  // A client that connects and says nothing: only a debug message.
  {
    QLocalSocket silent;
    silent.connectToServer(socketPath());
    ASSERT_TRUE(silent.waitForConnected(1000));
    // The silent connection stays open for a while, and the instance must still serve the clients
    // after it.
    QThread::msleep(1300);
  }

  QLocalSocket client;
  client.connectToServer(socketPath(), QIODevice::WriteOnly);
  ASSERT_TRUE(client.waitForConnected(1000));
  client.write("/home/u/first-half");
  client.waitForBytesWritten(1000);
  // The pause makes the two writes arrive as separate pieces; the expected message is their
  // concatenation, ending at the disconnect.
  QThread::msleep(300);
  client.write("/second-half.wvxp");
  client.waitForBytesWritten(1000);
  client.disconnectFromServer();

  EXPECT_EQ(first.nextMessage(), QStringLiteral("/home/u/first-half/second-half.wvxp"));

  // After the pieced-together text the instance still accepts a normal second start.
  Probe second(m_env, {QStringLiteral("/still/listening.wvxp")});
  EXPECT_EQ(second.nextLine(), "SENT");
  EXPECT_EQ(first.nextMessage(), QStringLiteral("/still/listening.wvxp"));
}

TEST_F(SingleInstanceTest, WithoutRuntimeFolderTheConfigFolderIsUsed) {
  const QString config = QString::fromStdString(testenv::MakeTempDir("cfg"));
  QProcessEnvironment env = m_env;
  // Without XDG_RUNTIME_DIR the lock is expected under XDG_CONFIG_HOME and not in the runtime
  // folder.
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
  Probe first(env, {});
  ASSERT_EQ(first.nextLine(), "FIRST");
  EXPECT_TRUE(QFileInfo::exists(config + QLatin1Char('/') + Key + QStringLiteral(".lock")));
  EXPECT_FALSE(QFileInfo::exists(lockPath()));

  // A start with a different runtime folder is a different instance.
  Probe other(m_env, {});
  // This probe keeps XDG_RUNTIME_DIR, finds no lock there and so also starts as a first instance.
  EXPECT_EQ(other.nextLine(), "FIRST");
}

}  // namespace
