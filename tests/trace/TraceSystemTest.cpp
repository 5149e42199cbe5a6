#include "trace/TraceSystem.h"

#include "platform/MessageBox.h"
#include "trace/LogSink.h"

#include "TestEnv.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testenv::ReadFile;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Each test starts with an uninitialised trace log and a fresh log path.
class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TraceSystem::Destroy();
    m_dir = testenv::MakeTempDir("trace");
    m_path = m_dir + "/wvxlog.txt";
    m_ts = TraceSystem::Get();
  }
  void TearDown() override {
    TraceSystem::Destroy();
    platform::SetMessageBoxHook({});
  }
  // As the logger receiver starts it: forced file, no system info, no question.
  void StartLog(bool noSystemInfo = true) {
    ASSERT_EQ(m_ts->Init(false, 0, wxS("WVX"), wxString::FromUTF8(m_path), noSystemInfo, true, false, false), TS_OK);
  }
  std::string Log() { return ReadFile(m_path); }

  std::string m_dir;
  std::string m_path;
  TraceSystem* m_ts = nullptr;
};

}  // namespace

TEST_F(TraceLogTest, LineFormCutsFileAndFunctionTexts) {
  StartLog();
  const char* files[] = {"C:\\src\\ftpworker\\Worker.cpp", "/home/dev/src/Worker.cpp", "src/sub\\Worker.cpp",
                         "Worker.cpp"};
  const char* functions[] = {"Worker::Run", "int __cdecl Worker::Run(int, const char *)", "void Worker::Run()"};
  int n = 0;
  for (const char* file : files) {
    for (const char* function : functions) {
      SCOPED_TRACE(std::string(file) + " / " + function);
      const std::string message = "case " + std::to_string(n++) + ": 50% done %s %d";
      ASSERT_EQ(m_ts->Trace(4242, file, function, 42, TS_WARNING, wxString::FromUTF8(message)), TS_OK);
      const std::regex line("(^|\n)\\d\\d:\\d\\d:\\d\\d: Warning: \\[4242:Worker\\.cpp:Worker::Run:42\\]: " + message +
                            "\n");
      EXPECT_TRUE(std::regex_search(Log(), line)) << Log();
    }
  }
}

TEST_F(TraceLogTest, LevelsPickTheEntryKind) {
  StartLog();
  m_ts->SetVerbose(false);
  const struct {
    int level;
    const char* tag;
    const char* expected;  // nullptr: nothing written
  } cases[] = {
      {TS_ERROR, "lvl1", "Error: [7:a.cpp:f:1]: lvl1"},
      {TS_WARNING, "lvl2", "Warning: [7:a.cpp:f:1]: lvl2"},
      {TS_MESSAGE, "lvl3", ": [7:a.cpp:f:1]: lvl3"},
      {TS_VERBOSE, "lvl5", nullptr},  // verbose switch off
      {TS_TRACE, "lvl7", nullptr},
      {4, "lvl4", nullptr},
      {6, "lvl6", nullptr},
      {-1, "lvlneg", nullptr},
      {99, "lvl99", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(m_ts->Trace(7, "a.cpp", "f", 1, c.level, c.tag), TS_OK);
    const std::string log = Log();
    if (c.expected) {
      EXPECT_TRUE(Contains(log, std::string(c.expected) + "\n")) << log;
    } else {
      EXPECT_FALSE(Contains(log, c.tag)) << log;
    }
  }
  m_ts->SetVerbose(true);
  EXPECT_EQ(m_ts->Trace(7, "a.cpp", "f", 1, TS_VERBOSE, "now verbose"), TS_OK);
  EXPECT_TRUE(Contains(Log(), ": [7:a.cpp:f:1]: now verbose\n"));
  EXPECT_TRUE(Contains(Log(), ": Verbose output set to enabled\n"));
  EXPECT_TRUE(Contains(Log(), ": Verbose output set to disabled\n"));
}

TEST_F(TraceLogTest, EveryOperationBeforeInitReportsNotInitialized) {
  EXPECT_FALSE(m_ts->IsInitialized());
  EXPECT_EQ(m_ts->Trace(1, "a.cpp", "f", 1, TS_ERROR, "early"), TS_NOT_INITIALIZED);
  EXPECT_EQ(m_ts->SetVerbose(true), TS_NOT_INITIALIZED);
  EXPECT_EQ(m_ts->EnableLogOutput(false), TS_NOT_INITIALIZED);
  EXPECT_EQ(m_ts->WriteHeader(), TS_NOT_INITIALIZED);
  EXPECT_EQ(m_ts->Uninit(), TS_NOT_INITIALIZED);
  EXPECT_EQ(TraceSystem::Destroy(), TS_OK);
  EXPECT_FALSE(Exists(m_path));
}

TEST_F(TraceLogTest, WithoutForcedFileNothingIsWrittenAnywhere) {
  ASSERT_EQ(m_ts->Init(true, 5, wxS("WVX"), wxString::FromUTF8(m_path), true, false, false, true), TS_OK);
  EXPECT_TRUE(m_ts->IsInitialized());
  EXPECT_EQ(m_ts->Trace(1, "a.cpp", "f", 1, TS_ERROR, "lost"), TS_OK);
  EXPECT_FALSE(Exists(m_path));
  EXPECT_FALSE(LogSink::Shared().IsOpen());
}

TEST_F(TraceLogTest, EmptyPathUsesTheDocumentsFolderAndAppName) {
  const struct {
    const char* app;
    const char* file;
  } cases[] = {{"Tester", "Tester log.txt"}, {"", "Unknown log.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string expected = testenv::Home() + "/Documents/" + c.file;
    ASSERT_EQ(m_ts->Init(false, 0, wxString::FromUTF8(c.app), wxString(), true, true, false, false), TS_OK);
    EXPECT_TRUE(Exists(expected));
    EXPECT_TRUE(Contains(ReadFile(expected), (std::string(c.app[0] ? c.app : "Unknown") + " build")));
    m_ts->Uninit();
  }
}

TEST_F(TraceLogTest, FileIsCreatedAnewPrivately) {
  {
    std::ofstream old(m_path);
    old << "line of an older run\n";
  }
  ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
  StartLog();
  struct stat st;
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(Contains(Log(), "older run"));
}

TEST_F(TraceLogTest, HeaderWithAndWithoutSystemInformation) {
  StartLog(true);
  std::string log = Log();
  // The build number is the library's compile date, which need not be this
  // file's: a build may run past midnight.
  const std::regex header("^\\d\\d:\\d\\d:\\d\\d: WVX build20\\d{6}"
                          " log started\n"
                          "\\S+: Verbose output is enabled\n"
                          "\\S+: Tracing output is disabled\n"
                          "\\S+: Screen resolution is 0x0@0\n"
                          "\\S+: FQDN is [^\n]*\n"
                          "\\S+: ================\n"
                          "\\S+: Error: This is a TS_ERROR or a TS_FATALERROR\n"
                          "\\S+: Warning: This is a TS_WARNING\n"
                          "\\S+: This is a TS_MESSAGE\n"
                          "\\S+: This is a TS_VERBOSE\n"
                          "\\S+: ================\n$");
  EXPECT_TRUE(std::regex_match(log, header)) << log;

  m_ts->Uninit();
  StartLog(false);
  log = Log();
  EXPECT_TRUE(Contains(log, ": WVX is running on ")) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(": Free disk space for working directory \\(.+\\) is \\d+MB "
                                                "\\(of a total of \\d+MB\\)\n")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(": Free disk space for user home directory \\(" + testenv::Home() +
                                                "\\) is \\d+MB \\(of a total of \\d+MB\\)\n")))
      << log;
  EXPECT_TRUE(Contains(log, ": FQDN is "));
}

TEST_F(TraceLogTest, AskUserDecidesVerboseThroughTheMessageBox) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    std::string seen;
    platform::SetMessageBoxHook([&](const std::string& title, const std::string& text, platform::MessageBoxIcon,
                                    platform::MessageBoxButtons buttons) {
      seen = title + "|" + text;
      EXPECT_EQ(buttons, platform::MessageBoxButtons::YesNo);
      return yes ? platform::MessageBoxAnswer::Yes : platform::MessageBoxAnswer::No;
    });
    ASSERT_EQ(m_ts->Init(false, 0, wxS("WVX"), wxString::FromUTF8(m_path), true, true, true, false), TS_OK);
    EXPECT_EQ(seen, "Saving Log|Saving log file at: " + m_path +
                        "\n\nRemember this location. Do you want the log to be verbose?");
    EXPECT_TRUE(Contains(Log(), yes ? "Verbose output is enabled" : "Verbose output is disabled"));
    EXPECT_EQ(Contains(Log(), "This is a TS_VERBOSE"), yes);
  }
}

TEST_F(TraceLogTest, PauseAndEnableOutput) {
  StartLog();
  EXPECT_EQ(m_ts->EnableLogOutput(true), TS_ALREADY_IN_STATE);
  EXPECT_EQ(m_ts->EnableLogOutput(false), TS_OK);
  EXPECT_EQ(m_ts->EnableLogOutput(false), TS_ALREADY_IN_STATE);
  EXPECT_EQ(m_ts->Trace(1, "a.cpp", "f", 1, TS_ERROR, "while paused"), TS_OK);
  wxLogError("wx while paused");
  EXPECT_EQ(m_ts->EnableLogOutput(true), TS_OK);
  EXPECT_EQ(m_ts->EnableLogOutput(true), TS_ALREADY_IN_STATE);
  EXPECT_EQ(m_ts->Trace(1, "a.cpp", "f", 1, TS_ERROR, "after enable"), TS_OK);

  const std::string log = Log();
  const std::regex order(
      "Error: Unable to enable log output \\(already enabled\\?\\)\n"
      "\\S+: All log output has been paused\n"
      "\\S+: Log output has been reenabled\n"
      "\\S+: Error: Unable to enable log output \\(already enabled\\?\\)\n"
      "\\S+: Error: \\[1:a.cpp:f:1\\]: after enable\n$");
  EXPECT_TRUE(std::regex_search(log, order)) << log;
  EXPECT_FALSE(Contains(log, "while paused"));
  EXPECT_FALSE(Contains(log, "Unable to pause"));
}

TEST_F(TraceLogTest, WxLogEntriesAreForwardedIntoTheSameFile) {
  wxLogBuffer* before = new wxLogBuffer;
  delete wxLog::SetActiveTarget(before);
  StartLog();
  EXPECT_NE(wxLog::GetActiveTarget(), before);
  wxLogError("wx error %d", 5);
  wxLogWarning("wx warning");
  wxLogMessage("%s", wxString::FromUTF8("Grüße 100%"));
  wxLogVerbose("wx verbose");
  const std::string log = Log();
  EXPECT_TRUE(std::regex_search(log, std::regex("\n\\d\\d:\\d\\d:\\d\\d: Error: wx error 5\n"))) << log;
  EXPECT_TRUE(Contains(log, ": Warning: wx warning\n"));
  EXPECT_TRUE(Contains(log, ": Grüße 100%\n"));
  EXPECT_TRUE(Contains(log, ": wx verbose\n"));

  EXPECT_EQ(m_ts->Uninit(), TS_OK);
  EXPECT_EQ(wxLog::GetActiveTarget(), before);
  wxLogError("after uninit");
  EXPECT_FALSE(Contains(Log(), "after uninit"));
  delete wxLog::SetActiveTarget(nullptr);
}

TEST_F(TraceLogTest, MacroFillsTheCallingPlace) {
  StartLog();
  const int line = __LINE__ + 1;
  EXPECT_EQ(TRACE_MSG(TS_MESSAGE, std::string("from the macro \xC3\xBC")), TS_OK);
  TRACE_MSG(TS_ERROR, "literal text");
  TRACE_MSG(TS_WARNING, wxString(wxS("wide text")));
  const std::string expected =
      "[" + std::to_string(static_cast<unsigned long>(wxThread::GetCurrentId())) +
      ":TraceSystemTest.cpp:TraceLogTest_MacroFillsTheCallingPlace_Test::TestBody:" + std::to_string(line) +
      "]: from the macro \xC3\xBC\n";
  EXPECT_TRUE(Contains(Log(), expected)) << Log();
  EXPECT_TRUE(Contains(Log(), "]: literal text\n"));
  EXPECT_TRUE(Contains(Log(), "]: wide text\n"));
}

TEST_F(TraceLogTest, DestroyKeepsTheObjectAndLeavesItUninitialised) {
  StartLog();
  EXPECT_EQ(TraceSystem::Destroy(), TS_OK);
  EXPECT_EQ(TraceSystem::Destroy(), TS_OK);
  EXPECT_EQ(TraceSystem::Get(), m_ts);
  EXPECT_FALSE(m_ts->IsInitialized());
  EXPECT_FALSE(LogSink::Shared().IsOpen());
  EXPECT_EQ(m_ts->Trace(1, "a.cpp", "f", 1, TS_ERROR, "after destroy"), TS_NOT_INITIALIZED);
  EXPECT_FALSE(Contains(Log(), "after destroy"));
  // A later start works on the same object.
  StartLog();
  EXPECT_EQ(m_ts->Trace(1, "a.cpp", "f", 1, TS_ERROR, "second run"), TS_OK);
  EXPECT_TRUE(Contains(Log(), "second run"));
}

// Workers keep tracing while the log is destroyed and started again: every
// written line is whole and nothing touches freed memory.
TEST_F(TraceLogTest, WorkersTracingAcrossDestroyAndRestart) {
  StartLog();
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 6; ++t) {
    workers.emplace_back([&, t] {
      int i = 0;
      while (!stop.load()) {
        const int rc =
            TraceSystem::Get()->Trace(100 + t, "w.cpp", "Worker::Run", i, TS_ERROR, "line " + std::to_string(i));
        EXPECT_TRUE(rc == TS_OK || rc == TS_NOT_INITIALIZED);
        ++i;
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    TraceSystem::Destroy();
    StartLog();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  for (auto& w : workers) w.join();

  std::istringstream in(Log());
  std::string line;
  const std::regex traced("\\d\\d:\\d\\d:\\d\\d: Error: \\[10\\d:w\\.cpp:Worker::Run:(\\d+)\\]: line \\1");
  int traces = 0;
  while (std::getline(in, line)) {
    if (Contains(line, "w.cpp")) {
      ASSERT_TRUE(std::regex_match(line, traced)) << line;
      ++traces;
    }
  }
  EXPECT_GT(traces, 0);
}

TEST_F(TraceLogTest, FatalErrorWritesTheReportShowsTheBoxAndEnds) {
  StartLog();
  platform::SetMessageBoxHook([](const std::string& title, const std::string& text, platform::MessageBoxIcon icon,
                                 platform::MessageBoxButtons) {
    fprintf(stderr, "BOX[%s|%s|%d]\n", title.c_str(), text.c_str(), static_cast<int>(icon));
    return platform::MessageBoxAnswer::Ok;
  });
  EXPECT_DEATH(m_ts->Trace(9, "x/Engine.cpp", "Engine::Stop", 77, TS_FATALERROR, "queue lost 5%"),
               "BOX\\[Aborting\\|queue lost 5%\\|2\\]");
  const std::string log = Log();
  EXPECT_TRUE(Contains(log,
                       ": Error: Aborting due to faltal error at [9:Engine.cpp:Engine::Stop:77]\n"
                       "Error message: queue lost 5%\nThread call stacks:\n\n"))
      << log;
}

TEST(TraceSystemHelpers, BuildNumberFromCompilerDate) {
  const struct {
    const char* text;
    int number;
  } cases[] = {{"Jan 15 2013", 20130115},
               {"Dec  5 2024", 20241205},
               {"Feb 29 2024", 20240229},
               {"Foo 15 2013", 0},
               {"", 0},
               {nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(TraceSystem::BuildNumberFromDate(c.text), c.number);
  }
}
