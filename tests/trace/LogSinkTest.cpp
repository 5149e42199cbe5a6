#include "trace/LogSink.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

using testenv::ReadFile;

TEST(LogSink, CreatesAnewWithMode0600AndWritesRawUtf8Entries) {
  const std::string path = testenv::MakeTempDir("sink") + "/wvxlog.txt";
  {
    std::ofstream old(path);
    old << "an older run\n";
  }
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  LogSink sink;
  std::string error;
  ASSERT_TRUE(sink.Open(path, &error)) << error;
  EXPECT_TRUE(sink.IsOpen());
  EXPECT_EQ(sink.Path(), path);
  sink.WriteEntry(LogSink::kErrorPrefix, "Grüße 100% \xE2\x80\xA8 done");
  sink.WriteEntry("", "plain");
  sink.Close();
  sink.WriteEntry("", "after close");  // dropped

  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string text = ReadFile(path);
  EXPECT_TRUE(std::regex_match(text, std::regex("\\d\\d:\\d\\d:\\d\\d: Error: Grüße 100% \xE2\x80\xA8 done\n"
                                                "\\d\\d:\\d\\d:\\d\\d: plain\n")))
      << text;
}

TEST(LogSink, OpenFailureIsReportedAndEntriesAreDropped) {
  LogSink sink;
  std::string error;
  EXPECT_FALSE(sink.Open(testenv::MakeTempDir("sink") + "/missing/log.txt", &error));
  EXPECT_NE(error.find("missing/log.txt"), std::string::npos);
  EXPECT_FALSE(sink.IsOpen());
  sink.WriteEntry("", "nowhere");
}

TEST(LogSink, EntriesFromManyThreadsStayWhole) {
  const std::string path = testenv::MakeTempDir("sink") + "/log.txt";
  LogSink sink;
  ASSERT_TRUE(sink.Open(path));
  const int kThreads = 8, kLines = 300;
  const std::string payload(500, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        sink.WriteEntry("", "T" + std::to_string(t) + " " + payload + "\nsecond line " + std::to_string(i));
    });
  }
  for (auto& th : threads) th.join();
  sink.Close();

  std::istringstream in(ReadFile(path));
  std::string first, second;
  int entries = 0;
  const std::regex head("\\d\\d:\\d\\d:\\d\\d: T\\d x{500}");
  const std::regex tail("second line \\d+");
  while (std::getline(in, first)) {
    ASSERT_TRUE(std::getline(in, second));
    ASSERT_TRUE(std::regex_match(first, head)) << first.substr(0, 40);
    ASSERT_TRUE(std::regex_match(second, tail)) << second;
    ++entries;
  }
  EXPECT_EQ(entries, kThreads * kLines);
}

TEST(LogSink, AscTimeHasTheCLibraryForm) {
  // 2013-01-15 09:30:00 in local time.
  struct tm tmv = {};
  tmv.tm_year = 113;
  tmv.tm_mon = 0;
  tmv.tm_mday = 15;
  tmv.tm_hour = 9;
  tmv.tm_min = 30;
  tmv.tm_isdst = -1;
  const time_t when = mktime(&tmv);
  EXPECT_EQ(LogSink::AscTime(when), "Tue Jan 15 09:30:00 2013");
  EXPECT_EQ(LogSink::AscTime(std::time(nullptr)).size(), 24u);
}
