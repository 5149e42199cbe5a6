// The life cycle of a transfer through the engine, against real servers:
// every kind of transfer (file upload, buffer upload, download) over FTP,
// SFTP and HTTP, each
//   (a) refused at connect once, then run again by the worker's retry,
//   (b) paused after data moved, then resumed,
//   (c) killed after data moved.
// Each row checks the bytes on the server and on the local disk and the
// job's final state. The server sits behind a TcpGate: closed until the
// retry in (a), rate-limited in (b) and (c) (proftpd limits its own data
// connections), so that the pause and the kill land while data moves.
#include "EngineTestSupport.h"
#include "TcpGate.h"
#include "TestEnv.h"
#include "TestServers.h"

#include "FtpWorkerEngine.h"
#include "ftpWorkerThreadPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

enum Kind { kUploadFile, kUploadBuffer, kDownload };
enum Scenario { kRefusedThenRetried, kPausedAndResumed, kKilledWhileMoving };

struct Row {
  Kind kind;
  int protocol;
  Scenario scenario;
};

std::string RowText(const Row& row) {
  static const char* const kinds[] = {"UploadFile", "UploadBuffer", "Download"};
  static const char* const scenarios[] = {"RefusedThenRetried", "PausedAndResumed", "KilledWhileMoving"};
  const char* protocol = row.protocol == PROTOCOL_FTP ? "Ftp" : row.protocol == PROTOCOL_SFTP ? "Sftp" : "Http";
  return std::string(protocol) + kinds[row.kind] + "_" + scenarios[row.scenario];
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) { return RowText(info.param); }

void PrintTo(const Row& row, std::ostream* out) { *out << RowText(row); }

const long kBytesPerSecond = 6 * 1024 * 1024;
const int kWaitMs = testwait::kEventWaitMs;

// Enough data that a pause or kill lands while some is still to move: an
// FTP or HTTP upload can park a few MB in the kernel's socket buffers at
// once; libssh2 and the downloads read much less ahead.
size_t DataSize(const Row& row) {
  bool bigAhead = row.kind != kDownload && row.protocol != PROTOCOL_SFTP;
  return (bigAhead ? 12 : 4) * 1024 * 1024;
}

// Binary data without a repeating period of a power of two.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return data;
}

// The text of a buffer upload: UTF-8 lines with line feeds only.
std::string Text(size_t size) {
  std::string text;
  char line[64];
  for (int n = 0; text.size() < size; ++n) {
    std::snprintf(line, sizeof(line), "line %07d: gr\xc3\xbc\xc3\x9f aus dem Testlauf\n", n);
    text += line;
  }
  return text;
}

// Records what a job notifies; can hold the worker at the first progress
// report after data moved until the test has acted, and can act on the
// retry's second JOB_WAITING. Hooks run without the recorder's lock.
class Observer {
 public:
  static void Callback(unsigned, void* self) { static_cast<Observer*>(self)->OnNotify(); }

  void Attach(ftpWorkerMsg* job) {
    m_job = job;
    job->callback = &Observer::Callback;
    job->userData = this;
  }
  void HoldAtData() { m_hold = true; }
  // True once the worker sits in a progress report with data moved.
  bool WaitForData() { return m_dataHold.WaitReached(); }
  void Release() { m_dataHold.Release(); }
  bool WaitForState(int minState) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] {
      for (int s : m_states)
        if (s >= minState) return true;
      return false;
    });
  }
  // The notified states with the bytes done then, for a failure's message.
  std::string Trace() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trace;
  }
  int Count(int state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (int s : m_states) n += s == state;
    return n;
  }

  std::function<void()> onRetry;

 private:
  void OnNotify() {
    int state = m_job->GetState();
    bool retry = false;
    bool hold = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_states.push_back(state);
      m_trace += std::to_string(state) + "/" + std::to_string(static_cast<long long>(m_job->bytesDone)) + " ";
      int waiting = 0;
      for (int s : m_states) waiting += s == JOB_WAITING;
      retry = state == JOB_WAITING && waiting == 2 && onRetry;
      // The worker's own thread is the one that moves data.
      hold = m_hold && state == JOB_TRANSFERRING && m_job->bytesDone > 0;
      m_cv.notify_all();
    }
    if (retry) onRetry();
    if (hold) m_dataHold.Hold();  // the first time only
  }

  ftpWorkerMsg* m_job = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<int> m_states;
  bool m_hold = false;
  HoldPoint m_dataHold;
  std::string m_trace;
};

class EngineLifeCycle : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    const Row& row = GetParam();
    bool throttled = row.scenario != kRefusedThenRetried;
    std::string dir = testenv::MakeTempDir("server");
    int port = 0;
    switch (row.protocol) {
      case PROTOCOL_FTP:
        if (throttled) m_ftp.SetTransferRate(static_cast<int>(kBytesPerSecond / 1024));
        ASSERT_TRUE(m_ftp.Start(dir, false));
        port = m_ftp.Port();
        m_remoteFolder = m_ftp.Root() + "/";
        break;
      case PROTOCOL_SFTP:
        ASSERT_TRUE(m_sftp.Start(dir));
        port = m_sftp.Port();
        m_remoteFolder = m_sftp.WritableFolder();
        break;
      default:
        ASSERT_TRUE(m_http.Start(dir, false));
        port = m_http.Port();
        m_remoteFolder = m_http.Root() + "/";
        break;
    }
    // proftpd's data connections do not pass the gate: it limits them itself.
    m_gate.reset(new testservers::TcpGate(port, throttled && row.protocol != PROTOCOL_FTP ? kBytesPerSecond : 0));
    if (row.scenario != kRefusedThenRetried) {
      ASSERT_TRUE(m_gate->Open());
    }
    m_local = testenv::MakeTempDir("local") + "/";
    m_engine = MakeFastEngine();
  }

  void TearDown() override {
    m_retryGate.Release();
    m_engine.reset();
    if (m_gate) m_gate->Close();
  }

  // The folder URL of the job, through the gate.
  wxString FolderUrl(bool download) const {
    std::string gate = "127.0.0.1:" + std::to_string(m_gate->Port());
    switch (GetParam().protocol) {
      case PROTOCOL_FTP:
        return wxString::FromUTF8("ftp://" + m_ftp.User() + ":s3cret%20pass@" + gate + "/");
      case PROTOCOL_SFTP:
        return wxString::FromUTF8("sftp://" + m_sftp.User() + "@" + gate + m_sftp.WritableFolder());
      default:
        return wxString::FromUTF8("http://" + gate + (download ? "/file/" : "/put/"));
    }
  }

  ftpWorkerMsg* MakeJob() {
    const Row& row = GetParam();
    unsigned options = 0;
    if (row.protocol == PROTOCOL_FTP) options |= FTP_OPT_PASSIVE | FTP_OPT_TEMP_NAME;
    if (row.protocol == PROTOCOL_SFTP) options |= FTP_OPT_TEMP_NAME;
    int type = row.kind == kUploadFile ? FTP_JOB_PUT : row.kind == kUploadBuffer ? FTP_JOB_PUTBUF : FTP_JOB_GET;
    if (row.kind == kUploadBuffer) options |= FTP_OPT_UTF8;
    ftpWorkerMsg* job = NewJob(m_engine.get(), type, row.protocol, FolderUrl(row.kind == kDownload), options);
    job->serverId = 1;
    switch (row.kind) {
      case kUploadFile:
        m_data = Pattern(DataSize(row));
        testservers::WriteFile(m_local + "up.bin", m_data);
        job->localPath = wxString::FromUTF8(m_local + "up.bin");
        job->remoteName = "target.bin";
        break;
      case kUploadBuffer:
        m_data = Text(DataSize(row));
        job->message = wxString::FromUTF8(m_data);
        job->remoteName = "target.bin";
        break;
      case kDownload:
        m_data = Pattern(DataSize(row));
        testservers::WriteFile(m_remoteFolder + "source.bin", m_data);
        job->localPath = wxString::FromUTF8(m_local + "target.bin");
        job->remoteName = "source.bin";
        break;
    }
    m_observer.Attach(job);
    return job;
  }

  // Where the transfer's target lives: the server's folder or the local one.
  std::string TargetFolder() const { return GetParam().kind == kDownload ? m_local : m_remoteFolder; }
  std::string Target() const { return testservers::ReadFile(TargetFolder() + "target.bin"); }
  // Names in the target's folder besides the target and the source.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TargetFolder())) {
      std::string name = entry.path().filename().string();
      if (name != "target.bin" && name != "source.bin" && name != "up.bin") names.push_back(name);
    }
    return names;
  }

  bool WaitUntilLetGo(unsigned number) { return enginetest::WaitUntilLetGo(m_engine.get(), number); }

  testservers::FtpServer m_ftp;
  testservers::SftpServer m_sftp;
  testservers::HttpStandin m_http;
  std::unique_ptr<testservers::TcpGate> m_gate;
  std::unique_ptr<FtpWorkerEngine> m_engine;
  Observer m_observer;
  HoldPoint m_retryGate;
  std::string m_remoteFolder;
  std::string m_local;
  std::string m_data;
};

TEST_P(EngineLifeCycle, EndsWithTheRightBytesAndState) {
  const Row& row = GetParam();
  const std::string old = "old content\n";
  testservers::WriteFile(TargetFolder() + "target.bin", old);
  ftpWorkerMsg* job = MakeJob();
  unsigned n = job->jobNumber;

  switch (row.scenario) {
    case kRefusedThenRetried: {
      // The worker's retry notification waits while this thread opens the
      // gate: threads started on the worker would run at its low priority.
      m_observer.onRetry = [&] { m_retryGate.Hold(); };
      m_engine->AddJob(job);
      ASSERT_TRUE(m_retryGate.WaitReached()) << "notified state/bytes: " << m_observer.Trace();
      ASSERT_TRUE(m_gate->Open());
      m_retryGate.Release();
      ASSERT_TRUE(m_observer.WaitForState(READY)) << "notified state/bytes: " << m_observer.Trace();
      ASSERT_TRUE(WaitUntilLetGo(n));
      EXPECT_EQ(2, m_observer.Count(JOB_WAITING));  // queued, then queued again once
      break;
    }
    case kPausedAndResumed: {
      m_observer.HoldAtData();
      m_engine->AddJob(job);
      ASSERT_TRUE(m_observer.WaitForData()) << "notified state/bytes: " << m_observer.Trace();
      ASSERT_TRUE(m_engine->PauseJob(n));
      m_observer.Release();
      ASSERT_TRUE(WaitUntilLetGo(n));
      ASSERT_EQ(JOB_PAUSED, job->GetState()) << job->message;
      EXPECT_EQ(0, m_observer.Count(READY));
      // While paused the target is whole: still the old content.
      EXPECT_TRUE(Target() == old) << Target().size() << " bytes";
      ASSERT_TRUE(m_engine->ResumeJob(n));
      ASSERT_TRUE(m_observer.WaitForState(READY)) << "notified state/bytes: " << m_observer.Trace();
      ASSERT_TRUE(WaitUntilLetGo(n));
      break;
    }
    case kKilledWhileMoving: {
      m_observer.HoldAtData();
      m_engine->AddJob(job);
      ASSERT_TRUE(m_observer.WaitForData()) << "notified state/bytes: " << m_observer.Trace();
      m_engine->CancelJob(n, false);
      m_observer.Release();
      ASSERT_TRUE(WaitUntilLetGo(n));
      EXPECT_EQ(KILLED, job->GetState());
      EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, job->curlCode);
      // Nothing of the killed run stays: the old target is whole.
      EXPECT_TRUE(Target() == old) << Target().size() << " bytes";
      EXPECT_EQ(std::vector<std::string>(), Leftovers());
      return;
    }
  }
  EXPECT_EQ(READY, job->GetState()) << job->message;
  EXPECT_EQ(0, job->curlCode);
  std::string arrived = Target();
  EXPECT_EQ(m_data.size(), arrived.size());
  EXPECT_TRUE(m_data == arrived);  // (no diff of megabytes on failure)
  EXPECT_EQ(std::vector<std::string>(), Leftovers());
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (Kind kind : {kUploadFile, kUploadBuffer, kDownload})
    for (int protocol : {PROTOCOL_FTP, PROTOCOL_SFTP, PROTOCOL_HTTP})
      for (Scenario scenario : {kRefusedThenRetried, kPausedAndResumed, kKilledWhileMoving})
        rows.push_back({kind, protocol, scenario});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, EngineLifeCycle, ::testing::ValuesIn(AllRows()), RowName);

}  // namespace
