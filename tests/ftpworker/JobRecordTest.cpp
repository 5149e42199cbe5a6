/*
 * Unit tests of the job record ftpWorkerMsg, its JobBuffer and JobProperty, and two text helpers,
 * run without any server. Most tests build a job on the stack with a null event handler and walk a
 * small table of cases under SCOPED_TRACE. Counter is hooked in as the job's callback with itself
 * as userData, so the state tests can count how often SetState notifies. One test binds a real
 * wxEvtHandler to check how the state event is queued and what it carries.
 */
#include "FtpWorkerMessages.h"

#include <gtest/gtest.h>

namespace {

struct Counter {
  int calls = 0;
  // self is the userData stored on the job, here the Counter itself.
  static void Callback(unsigned, void* self) { ++static_cast<Counter*>(self)->calls; }
};

TEST(JobRecord, SetRemoteDirAlwaysEndsWithOneSlash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", "/"}, {"ftp://h/site", "ftp://h/site/"}, {"ftp://h/site/", "ftp://h/site/"}, {"/", "/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    ftpWorkerMsg job(1, nullptr, 0);
    job.SetRemoteDir(c.in);
    EXPECT_EQ(wxString(c.out), job.remoteUrl);
  }
}

TEST(JobRecord, FinalStatesOtherThanReadyAreNotifiedOnce) {
  struct Case {
    int state;
    int expectedCalls;
  } cases[] = {{JOB_FAILED, 1}, {KILLED, 1}, {SKIPPED, 1}, {READY, 2}, {JOB_TRANSFERRING, 2}, {JOB_WAITING, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Counter counter;
    ftpWorkerMsg job(1, nullptr, 0);
    job.callback = &Counter::Callback;
    job.userData = &counter;
    job.SetState(c.state);
    job.SetState(c.state);
    EXPECT_EQ(c.expectedCalls, counter.calls);
  }
}

// With no handler and no callback, SetState only stores the state.
TEST(JobRecord, JobWithoutTargetsChangesStateSilently) {
  ftpWorkerMsg job(1, nullptr, 0);
  job.SetState(JOB_RUNNING);
  job.SetState(READY);
  EXPECT_EQ(READY, job.GetState());
}

TEST(JobRecord, EventHandlerGetsQueuedEventWithJobNumberAndState) {
  wxEvtHandler handler;
  int seenState = -1;
  long seenNumber = -1;
  handler.Bind(wxEVT_JOB_STATE, [&](wxThreadEvent& e) {
    seenState = e.GetInt();
    seenNumber = e.GetExtraLong();
  });
  ftpWorkerMsg job(42, &handler, 0);
  job.SetState(READY);
  // SetState queues the event rather than delivering it; only ProcessPendingEvents runs the bound
  // lambda, with the state in GetInt and the job number in GetExtraLong.
  EXPECT_EQ(-1, seenState);  // queued, not delivered yet
  handler.ProcessPendingEvents();
  EXPECT_EQ(READY, seenState);
  EXPECT_EQ(42, seenNumber);
}

TEST(JobRecord, CopyKeepsIdentityAndClearsTextsCountersAndOwnedData) {
  ftpWorkerMsg job(7, nullptr, 0x40);
  job.clientId = 3;
  job.taskId = 4;
  job.localPath = "/tmp/a";
  job.SetRemoteDir("ftp://h/x");
  job.remoteName = "a.txt";
  job.proxy = "proxy:1";
  job.message = "text";
  job.bytesDone = 5;
  job.fileTime = 99;
  job.fileSize = 12;
  job.type = FTP_JOB_PUT;
  job.resumePos = 1000;
  job.curlCode = 7;
  job.certInfo = "cert";
  job.buffer = new JobBuffer(&job);
  job.SetState(JOB_TRANSFERRING);

  // The copy keeps identity, paths, type, state, resume position and options, but clears the texts
  // and counters, resets fileTime to -1 and curlCode to 0, and holds no pointer to the original's
  // buffer or properties.
  ftpWorkerMsg copy(job);
  EXPECT_EQ(7u, copy.jobNumber);
  EXPECT_EQ(3, copy.clientId);
  EXPECT_EQ(4, copy.taskId);
  EXPECT_EQ(wxString("/tmp/a"), copy.localPath);
  EXPECT_EQ(wxString("ftp://h/x/"), copy.remoteUrl);
  EXPECT_EQ(wxString("a.txt"), copy.remoteName);
  EXPECT_EQ(12, copy.fileSize);
  EXPECT_EQ(FTP_JOB_PUT, copy.type);
  EXPECT_EQ(JOB_TRANSFERRING, copy.GetState());
  EXPECT_EQ(1000, copy.resumePos);
  EXPECT_EQ(0x40u, copy.options);
  EXPECT_TRUE(copy.proxy.empty());
  EXPECT_TRUE(copy.message.empty());
  EXPECT_TRUE(copy.certInfo.empty());
  EXPECT_EQ(0, copy.bytesDone);
  EXPECT_EQ(-1, copy.fileTime);
  EXPECT_EQ(0, copy.curlCode);
  EXPECT_EQ(nullptr, copy.buffer);
  EXPECT_EQ(nullptr, copy.properties);
}

TEST(JobRecord, TargetPathIsTheParentFolderUrl) {
  struct Case {
    const char* url;
    bool unescape;
    const char* out;
  } cases[] = {{"ftp://host/a/b/", false, "ftp://host/a/b"},
               {"ftp://host/", false, "ftp://host"},
               {"  http://host:8080/x/y/  ", false, "http://host:8080/x/y"},
               {"ftp://host/my%20site/", true, "ftp://host/my site"},
               {"", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ftpWorkerMsg job(1, nullptr, 0);
    job.remoteUrl = c.url;
    EXPECT_EQ(wxString(c.out), job.getTargetPath(c.unescape));
  }
}

TEST(JobRecord, SpeedNeedsMoreThanOneMillisecond) {
  ftpWorkerMsg job(1, nullptr, 0);
  job.bytesDone = 1000;
  job.elapsedMs = 1;
  // Speed is bytesDone per second of elapsedMs: 1000 bytes in 500 ms give 2000, but at 1 ms the
  // result is 0.
  EXPECT_EQ(0, job.GetSpeed());
  job.elapsedMs = 500;
  EXPECT_DOUBLE_EQ(2000, job.GetSpeed());
}

TEST(JobRecord, PropertiesAreTrimmedAndReplaced) {
  JobProperty p("message", "value\n\t ");
  // Trailing newline, tab and blank are trimmed, so an all-blank value becomes empty.
  EXPECT_EQ("value", p.narrowValue);
  EXPECT_EQ(1, p.isNarrow);
  EXPECT_EQ("", JobProperty("m", " \n\t").narrowValue);

  ftpWorkerMsg job(1, nullptr, 0);
  // SetProperty fails while properties is null.
  EXPECT_FALSE(job.SetProperty(p));  // the submitter creates the map
  job.type = FTP_JOB_POST;
  job.properties = new JobPropertyMap();
  EXPECT_TRUE(job.SetProperty(p));
  // A second property with the same key replaces the first, leaving one entry.
  EXPECT_TRUE(job.SetProperty(JobProperty("message", "second")));
  ASSERT_EQ(1u, job.properties->size());
  EXPECT_EQ("second", job.properties->at("message").narrowValue);
}

TEST(JobBufferText, Utf8SetsTheBitAndOtherBytesKeepEveryCharacter) {
  struct Case {
    std::string bytes;
    const wchar_t* text;
    bool utf8Bit;
  } cases[] = {{"caf\xc3\xa9", L"caf\u00e9", true}, {"caf\xe9", L"caf\u00e9", false}, {"", L"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ftpWorkerMsg job(1, nullptr, 0);
    JobBuffer buffer(&job);
    ASSERT_TRUE(buffer.Append(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(wxString(c.text), buffer.TakeText());
    EXPECT_EQ(c.utf8Bit, (job.options & FTP_OPT_UTF8) != 0);
    EXPECT_EQ(0u, buffer.Count());
  }
  ftpWorkerMsg job(1, nullptr, 0);
  JobBuffer empty(&job);
  EXPECT_TRUE(empty.TakeText().empty());
  EXPECT_EQ(0u, job.options & FTP_OPT_UTF8);  // no bytes at all: nothing changes
}

TEST(FormatSizeText, UnitsChangeAt1023) {
  struct Case {
    double amount;
    double divisor;
    const char* out;
  } cases[] = {{1022, 0, "1022 B"},
               {1023, 0, "1.00 KB"},
               {2048, 2, "1.00 KB"},
               {5.5 * 1024 * 1024, 1, "5.50 MB"},
               {1023.0 * 1024 * 1024 * 1024 * 1024, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(wxString(c.out), FormatSize(c.amount, c.divisor));
  }
  wxString text = "size ";
  // The value lies above the 32-bit range, and its digits are appended after the existing text.
  AppendDecimal64(5000000000ULL, text);
  EXPECT_EQ(wxString("size 5000000000"), text);
}

}  // namespace
