// The program as a desktop sees it after `cmake --install` into a temporary
// prefix: the installed tree, the desktop entry, the file types, and the
// installed program opening a project given on its command line (and, when
// it already runs, one handed over by a later start).
#include "EventWait.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CommandResult {
  bool finished = false;
  int exitCode = -1;
  std::string output;  // standard output and error together
};

CommandResult RunCommand(const QString& program, const QStringList& arguments, int ms = 120000) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  CommandResult result;
  result.finished = process.waitForFinished(ms);
  if (!result.finished) process.kill();
  process.waitForFinished(5000);
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.output = process.readAll().toStdString();
  return result;
}

// Width and height from a PNG file's header; 0 x 0 when it is none.
std::pair<int, int> PngSize(const std::string& path) {
  const std::string data = testenv::ReadFile(path);
  if (data.size() < 24 || data.compare(1, 3, "PNG") != 0) return {0, 0};
  auto read32 = [&](size_t at) {
    return (static_cast<unsigned char>(data[at]) << 24) | (static_cast<unsigned char>(data[at + 1]) << 16) |
           (static_cast<unsigned char>(data[at + 2]) << 8) | static_cast<unsigned char>(data[at + 3]);
  };
  return {static_cast<int>(read32(16)), static_cast<int>(read32(20))};
}

// The projects the program remembers as opened, by path, read from the
// user's settings database.
std::vector<std::string> RecentProjectPaths(const std::string& database) {
  std::vector<std::string> paths;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ProjectPath FROM TRecentProjects ORDER BY IDProject", -1, &query, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(query) == SQLITE_ROW)
        paths.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return paths;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class InstallTest : public ::testing::Test {
 protected:
  // One install for every test of this program.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test_install";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    s_prefix = testenv::MakeTempDir("prefix");
    s_install =
        RunCommand(QStringLiteral(LP_CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(LP_BUILD_DIR),
                                                      QStringLiteral("--prefix"), QString::fromStdString(s_prefix)});
  }

  void SetUp() override {
    ASSERT_TRUE(s_install.finished);
    ASSERT_EQ(s_install.exitCode, 0) << s_install.output;
  }

  static std::string at(const std::string& relative) { return s_prefix + "/" + relative; }

  static std::string s_prefix;
  static CommandResult s_install;
};

std::string InstallTest::s_prefix;
CommandResult InstallTest::s_install;

TEST_F(InstallTest, TreeHoldsTheProgramItsLibraryAndTheDesktopFiles) {
  const char* files[] = {
      "lib/loomstead/loomstead",
      "lib/loomstead/library/SharedSettings.qzs",
      "lib/loomstead/library/SharedSettings.key",
      "lib/loomstead/library/editor/index.html",
      "lib/loomstead/library/templates/wvx-quickstarter.wvxp",
      "share/applications/loomstead.desktop",
      "share/mime/packages/loomstead.xml",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(at(file))).isFile());
  }
  for (const char* folder : {"layouts", "wireframes", "draggable_snippets", "editor-scripts"}) {
    SCOPED_TRACE(folder);
    const QDir dir(QString::fromStdString(at(std::string("lib/loomstead/library/") + folder)));
    EXPECT_TRUE(dir.exists());
    EXPECT_FALSE(dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  }
  // Every file of the library folder the build made is installed, byte for
  // byte.
  const QString built = QStringLiteral(LP_BUILD_DIR) + QStringLiteral("/bin/library");
  for (const char* file : {"SharedSettings.qzs", "editor/index.html", "templates/wvx-quickstarter.wvxp"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(testenv::ReadFile(at(std::string("lib/loomstead/library/") + file)),
              testenv::ReadFile((built + QLatin1Char('/') + QLatin1String(file)).toStdString()));
  }

  // The command on PATH is the program itself, so its library folder is
  // found beside it.
  const QFileInfo command(QString::fromStdString(at("bin/loomstead")));
  EXPECT_TRUE(command.isSymLink());
  EXPECT_TRUE(command.isExecutable());
  EXPECT_EQ(command.canonicalFilePath(),
            QFileInfo(QString::fromStdString(at("lib/loomstead/loomstead"))).canonicalFilePath());

  for (int size : {32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string icon =
        at("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/loomstead.png");
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size));
  }
}

TEST_F(InstallTest, DesktopEntryIsValidAndOpensTheFileTypes) {
  const std::string entry = at("share/applications/loomstead.desktop");
  const CommandResult check = RunCommand(QStringLiteral(LP_DESKTOP_FILE_VALIDATE), {QString::fromStdString(entry)});
  ASSERT_TRUE(check.finished);
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(check.output, "");

  const std::string text = testenv::ReadFile(entry);
  for (const char* line : {"Name=Loomstead Pro\n", "Exec=loomstead %f\n", "Icon=loomstead\n", "Type=Application\n",
                           "Categories=Development;WebDevelopment;\n",
                           "MimeType=application/x-loomstead-project;application/x-loomstead-layout;"
                           "application/x-loomstead-wireframe;\n"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(text.find(line), std::string::npos);
  }

  // The install brought the desktop's caches under the prefix up to date:
  // each file type is opened by this entry.
  const std::string cache = testenv::ReadFile(at("share/applications/mimeinfo.cache"));
  for (const char* type :
       {"application/x-loomstead-project", "application/x-loomstead-layout", "application/x-loomstead-wireframe"}) {
    SCOPED_TRACE(type);
    EXPECT_NE(cache.find(std::string(type) + "=loomstead.desktop;"), std::string::npos);
  }
}

TEST_F(InstallTest, FileTypesAreKnownByTheirNames) {
  // The desktop's MIME database as a program sees it with the prefix on its
  // data path (set before the first look-up of this process).
  qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(at("share") + ":/usr/share"));
  const QMimeDatabase types;
  struct Case {
    const char* file;
    const char* type;
    const char* comment;
  } cases[] = {
      {"site.wvxp", "application/x-loomstead-project", "Loomstead Pro project"},
      {"old site.wvx", "application/x-loomstead-project", "Loomstead Pro project"},
      {"SITE.WVXP", "application/x-loomstead-project", "Loomstead Pro project"},
      {"blog.wvt", "application/x-loomstead-layout", "Loomstead Pro layout template"},
      {"dark.wvw", "application/x-loomstead-wireframe", "Loomstead Pro wireframe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QMimeType type = types.mimeTypeForFile(QString::fromUtf8(c.file), QMimeDatabase::MatchExtension);
    EXPECT_EQ(type.name().toStdString(), c.type);
    EXPECT_EQ(type.comment().toStdString(), c.comment);
    EXPECT_TRUE(type.inherits(QStringLiteral("application/zip")));
    EXPECT_EQ(type.iconName().toStdString(), "loomstead");
  }
}

// The installed program, started the way the desktop entry starts it, opens
// the project; a later start from a terminal in the project's folder, with a
// relative name, opens its project in the running instance.
TEST_F(InstallTest, StartWithAProjectOpensItAndALaterStartHandsItsProjectOver) {
  const std::string folder = testenv::MakeTempDir("projects");
  const std::string template_ = testenv::ReadFile(at("lib/loomstead/library/templates/wvx-quickstarter.wvxp"));
  ASSERT_FALSE(template_.empty());
  const std::string first = folder + "/My Site.wvxp";
  const std::string second = folder + "/Other.wvxp";
  testenv::WriteFile(first, template_);
  testenv::WriteFile(second, template_);

  const std::string runtime = testenv::MakeTempDir("run");
  ::chmod(runtime.c_str(), 0700);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The installed program uses its own library folder.
  env.remove(QStringLiteral("LOOMSTEAD_LIBRARY_DIR"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const QString command = QString::fromStdString(at("bin/loomstead"));
  const std::string settings = testenv::Home() + "/.config/Marrowby Software/Common/SharedSettings.qzs";

  auto running = std::make_unique<QProcess>();
  running->setProcessEnvironment(env);
  running->setProcessChannelMode(QProcess::ForwardedChannels);
  running->start(command, {QString::fromStdString(first)});
  ASSERT_TRUE(running->waitForStarted(testwait::kEventWaitMs));

  auto waitForRecent = [&](const std::string& path) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < testwait::kEventWaitMs && running->state() == QProcess::Running) {
      if (Contains(RecentProjectPaths(settings), path)) return true;
      running->waitForFinished(200);
    }
    return Contains(RecentProjectPaths(settings), path);
  };
  EXPECT_TRUE(waitForRecent(first));

  QProcess later;
  later.setProcessEnvironment(env);
  later.setProcessChannelMode(QProcess::ForwardedChannels);
  later.setWorkingDirectory(QString::fromStdString(folder));
  later.start(command, {QStringLiteral("Other.wvxp")});
  ASSERT_TRUE(later.waitForFinished(testwait::kEventWaitMs));
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_TRUE(waitForRecent(second));
  EXPECT_EQ(running->state(), QProcess::Running);

  running->terminate();
  if (!running->waitForFinished(10000)) {
    running->kill();
    running->waitForFinished(5000);
  }
}

}  // namespace
