#include "BusTestReceivers.h"
#include "SettingsBusSupport.h"
#include "core/LoggerController.h"
#include "core/PreferencesController.h"
#include "platform/Paths.h"
#include "trace/TraceSystem.h"

#include <wx/log.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include <memory>
#include <thread>

using namespace settingsbus;

namespace {

// Receiver 20000 in these tests: answers the stored log level.
class StoredLevel : public MessageReceiver {
 public:
  StoredLevel(DispatcherManager* d, int level) : MessageReceiver(d) {
    Register(20102, [level](const std::string&) { return "{\"level\":" + std::to_string(level) + "}\n"; });
  }
};

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testenv::MakeTempDir("docs") + "/Marrowby Software/Loomstead Pro";
    logFile = folder + "/wvxlog.txt";
    files.reset(new FakeFileSystem(&dispatcher));
    files->paths[13204] = folder;
    files->paths[13205] = logFile;
    dispatcher.Attach(13000, files.get());
  }
  void TearDown() override { Stop(); }

  void Start(int storedLevel) {
    stored.reset(new StoredLevel(&dispatcher, storedLevel));
    dispatcher.Attach(20000, stored.get());
    logger.reset(new LoggerController(&dispatcher));
    dispatcher.Attach(19000, logger.get());
  }
  void Stop() {
    dispatcher.Detach(19000);
    dispatcher.Detach(20000);
    logger.reset();
  }
  std::string Call(int code, const std::string& params) {
    std::string payload = params;
    dispatcher.Dispatch(19000, code, payload);
    return payload;
  }

  std::string folder, logFile;
  DispatcherManager dispatcher;
  std::unique_ptr<FakeFileSystem> files;
  std::unique_ptr<StoredLevel> stored;
  std::unique_ptr<LoggerController> logger;
};

// "<time>: <asctime>\nWVX Log <Kind>: <message>\n\n\n"
std::string LinePattern(const std::string& prefix, const std::string& message) {
  return "\\d\\d:\\d\\d:\\d\\d: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\\n" + prefix +
         boost::regex_replace(message, boost::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\\\$&") + "\\n\\n\\n";
}

bool Contains(const std::string& text, const std::string& pattern) {
  return boost::regex_search(text, boost::regex(pattern));
}

}  // namespace

TEST_F(LoggerTest, StoredLevelDecidesWhichKindsAreWritten) {
  boost::filesystem::create_directories(folder);
  std::ofstream(logFile) << "left over from the last run\n";
  Start(19203);
  EXPECT_EQ(1, files->createDirectoryCalls);
  struct Case {
    int code;
    const char* prefix;
    bool written;
  } cases[] = {
      {19102, "WVX Log Debug: ", false}, {19103, "WVX Log Info: ", false},       {19104, "WVX Log Warn: ", true},
      {19105, "WVX Log Error: ", true},  {19106, "WVX Log Fatal Error: ", true},
  };
  for (const Case& c : cases) {
    const std::string params = "{\"message\":\"line of " + std::to_string(c.code) + "\"}";
    EXPECT_EQ(params, Call(c.code, params));
  }
  const std::string log = ReadFile(logFile);
  EXPECT_EQ(std::string::npos, log.find("left over"));  // the file is made anew
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.written, Contains(log, LinePattern(c.prefix, "line of " + std::to_string(c.code)))) << log;
  }
}

TEST_F(LoggerTest, LevelChanges) {
  Start(19203);
  EXPECT_EQ("{\"level\":19203}\n", Call(19101, ""));
  EXPECT_EQ("", Call(19100, "{\"level\":19300}"));
  EXPECT_EQ("{\"level\":19203}\n", Call(19101, ""));
  EXPECT_EQ("", Call(19100, "{\"level\":\"19205\"}"));  // a text is no level
  EXPECT_EQ("", Call(19100, "{\"level\":19205}"));
  EXPECT_EQ("{\"level\":19205}\n", Call(19101, ""));

  // Debug lines now appear, the dispatcher's trace lines among them, with
  // passwords hidden.
  std::string payload = "{\"password\":\"hunter2\",\"server_name\":\"x\"}";
  dispatcher.Dispatch(20000, 20102, payload);
  const std::string log = ReadFile(logFile);
  EXPECT_NE(std::string::npos, log.find("WVX Log Error: Missing \"level\" param on SetLogLevel")) << log;
  EXPECT_NE(std::string::npos, log.find("WVX Log Debug: DispatcherManager dispatching message eTypeMessage 20102 "
                                        "to Controller 20000 with message"))
      << log;
  EXPECT_EQ(std::string::npos, log.find("hunter2"));
}

TEST_F(LoggerTest, LevelNoneOpensNoFile) {
  Start(19200);
  EXPECT_EQ("", Call(19100, "{\"level\":19205}"));
  Call(19105, "{\"message\":\"not written\"}");
  TRACE_MSG(TS_ERROR, "nor this");
  EXPECT_FALSE(boost::filesystem::exists(logFile));
  EXPECT_TRUE(boost::filesystem::is_directory(folder));  // the folder is made all the same
}

TEST_F(LoggerTest, TraceLinesShareTheFileAndTextsStayAsTheyAre) {
  Start(19205);
  TRACE_MSG(TS_ERROR, "trace line 100%");
  Call(19105, "{\"message\":\"50% off, caf\xc3\xa9 \xe2\x82\xac, ftp://ann:secret@host/x\"}");
  Call(19106, "{}");  // no message: an empty one
  Stop();
  const std::string log = ReadFile(logFile);
  EXPECT_TRUE(Contains(log, "Error: \\[\\d+:LoggerControllerTest.cpp:[^\\]]*:\\d+\\]: trace line 100%\\n")) << log;
  EXPECT_TRUE(Contains(log, LinePattern("WVX Log Error: ", "50% off, caf\xc3\xa9 \xe2\x82\xac, ftp://***:***@host/x")))
      << log;
  EXPECT_TRUE(Contains(log, LinePattern("WVX Log Fatal Error: ", ""))) << log;
  EXPECT_EQ(std::string::npos, log.find("secret"));
}

// Pausing the trace log used to silence only the trace lines: the logger
// receiver's lines went on into the file.
TEST_F(LoggerTest, PausedOutputHoldsBackEveryWriter) {
  Start(19205);
  TraceSystem* trace = TraceSystem::Get();
  ASSERT_EQ(TS_OK, trace->EnableLogOutput(false));
  TRACE_MSG(TS_ERROR, "trace while paused");
  for (int code : {19102, 19103, 19104, 19105, 19106})
    Call(code, "{\"message\":\"receiver " + std::to_string(code) + " while paused\"}");
  wxLogError("wx while paused");
  ASSERT_EQ(TS_OK, trace->EnableLogOutput(true));
  Call(19105, "{\"message\":\"after the pause\"}");
  Stop();
  const std::string log = ReadFile(logFile);
  EXPECT_EQ(std::string::npos, log.find("while paused")) << log;
  EXPECT_NE(std::string::npos, log.find("All log output has been paused"));
  EXPECT_NE(std::string::npos, log.find("Log output has been reenabled"));
  EXPECT_TRUE(Contains(log, LinePattern("WVX Log Error: ", "after the pause"))) << log;
}

// A pause still in force when the log is stopped does not outlive it.
TEST_F(LoggerTest, ANewLogStartsUnpaused) {
  Start(19205);
  ASSERT_EQ(TS_OK, TraceSystem::Get()->EnableLogOutput(false));
  Stop();
  Start(19205);
  Call(19105, "{\"message\":\"written again\"}");
  Stop();
  EXPECT_NE(std::string::npos, ReadFile(logFile).find("WVX Log Error: written again"));
}

TEST_F(LoggerTest, WithoutFileSystemReceiverUsesTheWellKnownFolders) {
  dispatcher.Detach(13000);
  Start(19202);
  Call(19105, "{\"message\":\"to the documents folder\"}");
  Stop();
  const std::string path = platform::LogFile();
  EXPECT_NE(std::string::npos, ReadFile(path).find("WVX Log Error: to the documents folder"));
}

TEST_F(LoggerTest, LinesFromSeveralThreadsStayWhole) {
  Start(19205);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        std::string p = "{\"message\":\"thread " + std::to_string(t) + " line " + std::to_string(i) + "\"}";
        dispatcher.Dispatch(19000, 19104, p);
      }
    });
  for (std::thread& t : threads) t.join();
  Stop();
  const std::string log = ReadFile(logFile);
  int lines = 0;
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 50; ++i)
      lines +=
          Contains(log, LinePattern("WVX Log Warn: ", "thread " + std::to_string(t) + " line " + std::to_string(i)));
  EXPECT_EQ(200, lines);
}

// The start-up order of the main window: 20000, its 20100, then 19000, which
// takes the level stored through 20101 in an earlier run.
TEST_F(LoggerTest, StartsWithTheLevelStoredInTheSettings) {
  files->paths[13206] = MakeSeed();
  files->paths[13207] = testenv::MakeTempDir("cfg") + "/SharedSettings.qzs";
  for (int run = 0; run < 2; ++run) {
    PreferencesController prefs(&dispatcher);
    dispatcher.Attach(20000, &prefs);
    std::string none;
    dispatcher.Dispatch(20000, 20100, none);
    logger.reset(new LoggerController(&dispatcher));
    dispatcher.Attach(19000, logger.get());
    if (run == 0) {
      EXPECT_EQ(19200, logger->Level());
      std::string level = "{\"level\":19204}";
      dispatcher.Dispatch(20000, 20101, level);
    } else {
      EXPECT_EQ(19204, logger->Level());
      Call(19103, "{\"message\":\"second run\"}");
      EXPECT_NE(std::string::npos, ReadFile(logFile).find("WVX Log Info: second run"));
    }
    dispatcher.Detach(19000);
    logger.reset();
    dispatcher.Detach(20000);
  }
}
