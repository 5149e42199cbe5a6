// The transfer engine against curl on the same loopback sinks:
//  - EngineJobOverhead: small HTTP GET jobs through the whole engine (queue,
//    worker, command set-up, notifications) with the pool's pauses set to 0;
//    the time per job minus one plain libcurl request on a kept connection
//    to the same sink is the engine's own overhead ("overhead_us").
//  - HttpPut100MB: one 100 MB HTTP PUT job through the engine and one plain
//    libcurl upload with the same options, paired in each iteration on the
//    same loopback sink; "ratio" is the engine's throughput over libcurl's.
//    With an argument of 2 it runs beside two busy threads per core, as on
//    a machine busy with a build: both sides then share the cores with them.
//  - Upload100MB: one 100 MB FTP upload through ftpWorkerCmdPut (target
//    check, temporary name, rename) and through "curl -T"; "ratio" is the
//    engine's throughput divided by curl's.
// The HTTP sink is in this file: it answers every request in one send, so
// neither side waits out a delayed acknowledgement (a reply written as
// headers, then body, costs about 40 ms on loopback).
// Needs proftpd and curl (scripts/install-deps.sh --tests) and the source
// folder in LOOMSTEAD_SOURCE_DIR (defaults to the build's source).
#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "ftpWorkerCmd_PUT.h"
#include "ftpWorkerThreadPool.h"
#include "TestServers.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <wx/init.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string TempDir(const char* name) {
  std::string tmpl = std::string(std::getenv("HOME")) + "/" + name + "-XXXXXX";
  return mkdtemp(&tmpl[0]) ? tmpl : std::string("/tmp");
}

struct Done {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  static void Callback(unsigned, void* self) {
    Done* d = static_cast<Done*>(self);
    // Callbacks come from the worker; the job itself is read by the waiter.
    std::lock_guard<std::mutex> lock(d->mutex);
    d->cv.notify_all();
  }
};

// A loopback HTTP/1.1 sink: reads each request (answering "Expect:
// 100-continue"), throws the body away and answers "ok" in one send. One
// connection at a time, kept alive.
class HttpSink {
 public:
  HttpSink() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && listen(m_listen, 8) == 0 &&
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~HttpSink() {
    m_stop = true;
    m_thread.join();
    close(m_listen);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  bool IsListening() const { return m_port != 0; }

 private:
  // Waits for fd to be readable while the sink runs.
  bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!m_stop) {
      const int n = poll(&p, 1, 50);
      if (n > 0) return true;
      if (n < 0 && errno != EINTR) return false;
    }
    return false;
  }
  void Serve() {
    while (!m_stop) {
      if (!WaitReadable(m_listen)) continue;
      const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Connection(fd);
      close(fd);
    }
  }
  void Connection(int fd) {
    std::vector<char> buf(1 << 20);
    std::string head;
    for (;;) {
      // Headers up to the blank line.
      size_t end;
      while ((end = head.find("\r\n\r\n")) == std::string::npos) {
        if (!WaitReadable(fd)) return;
        const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0) return;
        head.append(buf.data(), static_cast<size_t>(n));
      }
      std::string lower = head.substr(0, end);
      for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      long long length = 0;
      const size_t cl = lower.find("content-length:");
      if (cl != std::string::npos) length = atoll(lower.c_str() + cl + 15);
      if (lower.find("expect: 100-continue") != std::string::npos) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        send(fd, kContinue, sizeof(kContinue) - 1, MSG_NOSIGNAL);
      }
      long long left = length - static_cast<long long>(head.size() - end - 4);
      head.erase(0, end + 4 + static_cast<size_t>(std::min<long long>(length, head.size() - end - 4)));
      while (left > 0) {
        if (!WaitReadable(fd)) return;
        const ssize_t n = recv(fd, buf.data(), static_cast<size_t>(std::min<long long>(left, buf.size())), 0);
        if (n <= 0) return;
        left -= n;
      }
      static const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
      if (send(fd, kReply, sizeof(kReply) - 1, MSG_NOSIGNAL) < 0) return;
    }
  }

  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// No pause after a job, so a run measures the engine, not its pacing.
void SetBenchTiming(FtpWorkerEngine& engine) {
  PoolTiming timing;
  timing.pauseAfterJobMs = 0;
  timing.idleWaitMs = 75;
  timing.idleCycles = 20;
  engine.GetPool()->SetTiming(timing);
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

int QuietProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return 0; }

// Waits for a job of the engine to end.
bool WaitForJob(Done& done, ftpWorkerMsg* job, int seconds) {
  std::unique_lock<std::mutex> lock(done.mutex);
  return done.cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return job->GetState() >= READY; });
}

void BM_EngineJobOverhead(benchmark::State& state) {
  HttpSink server;
  if (!server.IsListening()) {
    state.SkipWithError("HTTP sink did not start");
    return;
  }
  std::string url = server.Url("/hello.txt");

  // Reference: one request on a kept libcurl connection.
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
  const int kPlain = 200;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPlain; ++i) curl_easy_perform(h);
  double plainUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kPlain;
  curl_easy_cleanup(h);

  FtpWorkerEngine engine;
  SetBenchTiming(engine);
  Done done;
  auto engineStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ftpWorkerMsg* job = new ftpWorkerMsg(engine.NextJobNumber(), nullptr, 0);
    job->type = FTP_JOB_HTTPGET;
    job->protocol = PROTOCOL_HTTP;
    job->serverId = 1;
    job->remoteUrl = wxString::FromUTF8(url);
    job->callback = &Done::Callback;
    job->userData = &done;
    unsigned n = engine.AddJob(job);
    WaitForJob(done, job, 10);
    engine.RemoveJob(n);
  }
  double jobUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - engineStart).count() /
                 static_cast<double>(state.iterations());
  state.counters["plain_curl_us"] = plainUs;
  state.counters["job_us"] = jobUs;
  state.counters["overhead_us"] = jobUs - plainUs;
}
BENCHMARK(BM_EngineJobOverhead)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

std::string MakeSource(const std::string& dir) {
  const std::string local = dir + "/source.bin";
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 % 251);
  std::string data;
  data.reserve(100u << 20);
  for (int i = 0; i < 100; ++i) data += block;
  testservers::WriteFile(local, data);
  return local;
}

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* file) {
  return fread(buffer, size, count, static_cast<FILE*>(file));
}

// The rates of the engine and of curl over runs uploads of 100 MB each,
// and curl's time over the engine's.
void ReportRates(benchmark::State& state, int runs, double engineSeconds, double curlSeconds) {
  if (!runs) return;
  state.counters["engine_MBps"] = 100.0 * runs / engineSeconds;
  state.counters["curl_MBps"] = 100.0 * runs / curlSeconds;
  state.counters["ratio"] = curlSeconds / engineSeconds;
}

// Threads that keep every core busy while they live.
class BusyLoops {
 public:
  explicit BusyLoops(unsigned perCore) {
    const unsigned n = perCore * std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      m_threads.emplace_back([this] {
        while (!m_stop.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyLoops() {
    m_stop = true;
    for (std::thread& t : m_threads) t.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};

void BM_HttpPut100MB(benchmark::State& state) {
  BusyLoops busy(static_cast<unsigned>(state.range(0)));
  HttpSink sink;
  if (!sink.IsListening()) return state.SkipWithError("HTTP sink did not start");
  const std::string local = MakeSource(TempDir("put"));
  FtpWorkerEngine engine;
  SetBenchTiming(engine);
  Done done;
  double engineSeconds = 0, curlSeconds = 0;
  int runs = 0;
  for (auto _ : state) {
    ftpWorkerMsg* job = new ftpWorkerMsg(engine.NextJobNumber(), nullptr, 0);
    job->type = FTP_JOB_PUT;
    job->protocol = PROTOCOL_HTTP;
    job->serverId = 1;
    job->remoteUrl = wxString::FromUTF8(sink.Url("/put/"));
    job->remoteName = "engine.bin";
    job->localPath = wxString::FromUTF8(local);
    job->callback = &Done::Callback;
    job->userData = &done;
    auto start = std::chrono::steady_clock::now();
    const unsigned n = engine.AddJob(job);
    const bool ended = WaitForJob(done, job, 120);
    engineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ok = ended && job->GetState() == READY;
    engine.RemoveJob(n);
    if (!ok) return state.SkipWithError("engine upload failed");

    // The same upload with plain libcurl and the options the command sets.
    FILE* in = fopen(local.c_str(), "rb");
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, sink.Url("/put/curl.bin").c_str());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadFromFile);
    curl_easy_setopt(h, CURLOPT_READDATA, in);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(100) << 20);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Progress on, as the command has it, into a callback: without one
    // libcurl prints its meter on every upload.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &QuietProgress);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
    start = std::chrono::steady_clock::now();
    const CURLcode rc = curl_easy_perform(h);
    curlSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    curl_easy_cleanup(h);
    fclose(in);
    if (rc != CURLE_OK) return state.SkipWithError("libcurl upload failed");
    ++runs;
  }
  ReportRates(state, runs, engineSeconds, curlSeconds);
}
BENCHMARK(BM_HttpPut100MB)->ArgName("busy_per_core")->Arg(0)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Upload100MB(benchmark::State& state) {
  std::string dir = TempDir("ftp");
  testservers::FtpServer server;
  if (!server.Start(dir, false)) {
    state.SkipWithError("proftpd did not start");
    return;
  }
  std::string local = MakeSource(dir);
  double engineSeconds = 0, curlSeconds = 0;
  int runs = 0;
  for (auto _ : state) {
    ftpWorkerMsg job(1, nullptr, FTP_OPT_PASSIVE | FTP_OPT_TEMP_NAME);
    job.type = FTP_JOB_PUT;
    job.protocol = PROTOCOL_FTP;
    job.SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
    job.remoteName = "engine.bin";
    job.localPath = wxString::FromUTF8(local);
    FtpCurlInfo info(nullptr);
    info.SetUseTempName(true);
    auto start = std::chrono::steady_clock::now();
    {
      ftpWorkerCmdPut put(&info);
      put.Run(&job, nullptr, nullptr, "");
    }
    engineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (job.GetState() != READY) {
      state.SkipWithError("engine upload failed");
      return;
    }
    start = std::chrono::steady_clock::now();
    int rc = testservers::RunProgram(
        {"/usr/bin/curl", "-s", "--ftp-pasv", "-T", local, server.UrlWithLogin() + "curl.bin"}, 120000);
    curlSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != 0) {
      state.SkipWithError("curl upload failed");
      return;
    }
    ++runs;
  }
  ReportRates(state, runs, engineSeconds, curlSeconds);
}
BENCHMARK(BM_Upload100MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("LOOMSTEAD_SOURCE_DIR")) setenv("LOOMSTEAD_SOURCE_DIR", LOOMSTEAD_SOURCE, 1);
  // Keep the benchmark away from the real home (known hosts, caches).
  char tmpl[] = "/tmp/lp-bench-home-XXXXXX";
  if (char* home = mkdtemp(tmpl)) {
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
  }
  wxInitializer wx;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
