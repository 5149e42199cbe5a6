// The transfer engine against curl on the same loopback sinks:
// Each case names what it pairs in its label. The two sides of a pair run
// in turn, the engine first in even pairs and the anchor first in odd ones,
// and ratios are medians of the pairs' ratios.
//  - EngineJobOverhead: small HTTP GET jobs through the whole engine (queue,
//    worker, command set-up, notifications) with the pool's pauses set to 0;
//    the time per job minus one plain libcurl request on a kept connection
//    to a twin sink, paired job by job, is the engine's own overhead
//    ("overhead_us", the median of the pairs' differences).
//  - HttpPut100MB: one 100 MB HTTP PUT job through the engine and one plain
//    libcurl upload with the same options, paired in each iteration on the
//    same loopback sink; medians of the rates, and "ratio", the median of
//    the pairs' engine throughput over libcurl's. With an argument of 2 it
//    runs beside two busy threads per core, as on a machine busy with a
//    build: both sides then share the cores with them.
//  - StopDuring100MB: the time from a kill (0: the job's forced removal) or a
//    pause (1) to the job's end (its command returns on the worker), on a
//    100 MB HTTP PUT that the sink reads at 50 MB/s, given once 10 MB have
//    arrived, beside two busy threads per core; paired in each iteration
//    with a plain libcurl upload of the same file stopped by its read and
//    progress callbacks at the same point (to curl_easy_perform's return).
//    Medians of engine_ms and curl_ms, and of the pairs' ratio.
//  - Upload100MB: one 100 MB FTP upload through ftpWorkerCmdPut (target
//    check, temporary name, rename) and through "curl -T"; "ratio" is the
//    median of the pairs' engine throughput over curl's. curl's process
//    start and login, which the engine's job does not pay, are timed by an
//    upload of an empty file after curl's in each pair (curl_start_ms).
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

#include "BenchFigures.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <wx/init.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <fstream>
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
// connection at a time, kept alive. With a rate it reads bodies no faster
// than that many bytes a second.
class HttpSink {
 public:
  explicit HttpSink(long long bytesPerSecond = 0) : m_rate(bytesPerSecond) {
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
  // Forgets the body read last: only a connection accepted from now on
  // counts (a stopped upload's connection may still be read out).
  void ResetBody() {
    std::lock_guard<std::mutex> lock(m_bodyMutex);
    m_body = 0;
    ++m_generation;
  }
  // Waits until the body being read has reached bytes.
  bool WaitForBody(long long bytes, int seconds) {
    std::unique_lock<std::mutex> lock(m_bodyMutex);
    return m_bodyCv.wait_for(lock, std::chrono::seconds(seconds), [&] { return m_body >= bytes; });
  }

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
      {
        std::lock_guard<std::mutex> lock(m_bodyMutex);
        m_connection = m_generation;
      }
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
      SetBody(length - left);
      const size_t chunk = m_rate ? 64 * 1024 : buf.size();
      const auto bodyStart = std::chrono::steady_clock::now();
      while (left > 0) {
        if (!WaitReadable(fd)) return;
        const ssize_t n = recv(fd, buf.data(), static_cast<size_t>(std::min<long long>(left, chunk)), 0);
        if (n <= 0) return;
        left -= n;
        SetBody(length - left);
        if (m_rate)
          std::this_thread::sleep_until(bodyStart + std::chrono::microseconds((length - left) * 1000000 / m_rate));
      }
      static const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
      if (send(fd, kReply, sizeof(kReply) - 1, MSG_NOSIGNAL) < 0) return;
    }
  }

  void SetBody(long long bytes) {
    std::lock_guard<std::mutex> lock(m_bodyMutex);
    if (m_connection != m_generation) return;
    m_body = bytes;
    m_bodyCv.notify_all();
  }

  int m_listen = -1;
  int m_port = 0;
  const long long m_rate;
  std::mutex m_bodyMutex;
  std::condition_variable m_bodyCv;
  long long m_body = 0;
  unsigned m_generation = 0;  // of the last ResetBody
  unsigned m_connection = 0;  // the generation the connection was accepted in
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

// Waits for a job of the engine to end.
bool WaitForJob(Done& done, ftpWorkerMsg* job, int seconds) {
  std::unique_lock<std::mutex> lock(done.mutex);
  return done.cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return job->GetState() >= READY; });
}

void BM_EngineJobOverhead(benchmark::State& state) {
  state.SetLabel("small HTTP GET jobs through the engine vs plain libcurl requests on a kept connection, twin sinks, in turn");
  // A sink each: a sink serves one connection at a time, and the plain
  // side keeps its own open.
  HttpSink server, plainServer;
  if (!server.IsListening() || !plainServer.IsListening()) {
    state.SkipWithError("HTTP sink did not start");
    return;
  }
  std::string url = server.Url("/hello.txt");

  // Reference: one request on a kept libcurl connection.
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, plainServer.Url("/hello.txt").c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);

  FtpWorkerEngine engine;
  SetBenchTiming(engine);
  Done done;
  std::vector<double> jobUs, plainUs;
  size_t pair = 0;
  for (auto _ : state) {
    auto engineJob = [&] {
      const auto start = std::chrono::steady_clock::now();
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
      jobUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      return true;
    };
    auto plainRequest = [&] {
      const auto start = std::chrono::steady_clock::now();
      curl_easy_perform(h);
      plainUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      return true;
    };
    RunPairInTurn(pair++, engineJob, plainRequest);
    state.SetIterationTime(jobUs.back() / 1e6);
  }
  curl_easy_cleanup(h);
  std::vector<double> overhead;
  for (size_t i = 0; i < jobUs.size(); ++i) overhead.push_back(jobUs[i] - plainUs[i]);
  state.counters["plain_curl_us"] = Median(plainUs);
  state.counters["job_us"] = Median(jobUs);
  state.counters["overhead_us"] = Median(overhead);
}
BENCHMARK(BM_EngineJobOverhead)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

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

// Where a stopped upload is stopped: once the sink has this much of it.
constexpr long long kStopAfterBytes = 10LL << 20;

struct PlainSource {
  FILE* file;
  const std::atomic<bool>* stop;
};

// The command's read callback also ends a stopped transfer.
size_t ReadFromFile(char* buffer, size_t size, size_t count, void* source) {
  auto* s = static_cast<PlainSource*>(source);
  if (s->stop && s->stop->load()) return CURL_READFUNC_ABORT;
  return fread(buffer, size, count, s->file);
}

int StoppingProgress(void* source, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* s = static_cast<PlainSource*>(source);
  return s->stop && s->stop->load() ? 1 : 0;
}

// The engine's 100 MB HTTP PUT done with plain libcurl and the options the
// command sets; with stop, its callbacks end it once stop is set.
CURLcode PlainUpload(const std::string& local, const std::string& url, const std::atomic<bool>* stop) {
  PlainSource source{fopen(local.c_str(), "rb"), stop};
  if (!source.file) return CURLE_READ_ERROR;
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadFromFile);
  curl_easy_setopt(h, CURLOPT_READDATA, &source);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(100) << 20);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Progress on, as the command has it, into a callback: without one
  // libcurl prints its meter on every upload.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &StoppingProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &source);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
  const CURLcode rc = curl_easy_perform(h);
  curl_easy_cleanup(h);
  fclose(source.file);
  return rc;
}

// Seconds of each upload of 100 MB by the engine and by curl, paired by
// index: the median rates, the median of the pairs' ratio (curl's time over
// the engine's), and the load.
void ReportRates(benchmark::State& state, const std::vector<double>& engine, const std::vector<double>& curl,
                 double loadBefore) {
  if (engine.empty()) return;
  state.counters["engine_MBps"] = 100.0 / Median(engine);
  state.counters["curl_MBps"] = 100.0 / Median(curl);
  state.counters["ratio"] = MedianRatio(curl, engine);
  state.counters["ratio_q1"] = Quantile(PairRatios(curl, engine), 0.25);
  state.counters["ratio_q3"] = Quantile(PairRatios(curl, engine), 0.75);
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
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

// The engine's HTTP upload of the local file to the sink, as "engine.bin".
ftpWorkerMsg* NewSinkPut(FtpWorkerEngine& engine, HttpSink& sink, const std::string& local) {
  ftpWorkerMsg* job = new ftpWorkerMsg(engine.NextJobNumber(), nullptr, 0);
  job->type = FTP_JOB_PUT;
  job->protocol = PROTOCOL_HTTP;
  job->serverId = 1;
  job->remoteUrl = wxString::FromUTF8(sink.Url("/put/"));
  job->remoteName = "engine.bin";
  job->localPath = wxString::FromUTF8(local);
  return job;
}

void BM_HttpPut100MB(benchmark::State& state) {
  state.SetLabel("100 MB HTTP PUT job through the engine vs plain libcurl, same options and sink, each iteration");
  const double loadBefore = LoadAverage();
  BusyLoops busy(static_cast<unsigned>(state.range(0)));
  HttpSink sink;
  if (!sink.IsListening()) return state.SkipWithError("HTTP sink did not start");
  const std::string local = MakeSource(TempDir("put"));
  FtpWorkerEngine engine;
  SetBenchTiming(engine);
  Done done;
  std::vector<double> engineSeconds, curlSeconds;
  size_t pair = 0;
  for (auto _ : state) {
    bool engineOk = true;
    auto engineUpload = [&] {
      ftpWorkerMsg* job = NewSinkPut(engine, sink, local);
      job->callback = &Done::Callback;
      job->userData = &done;
      const auto start = std::chrono::steady_clock::now();
      const unsigned n = engine.AddJob(job);
      const bool ended = WaitForJob(done, job, 120);
      engineSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      engineOk = ended && job->GetState() == READY;
      engine.RemoveJob(n);
      return engineOk;
    };
    // The same upload with plain libcurl and the options the command sets.
    auto plainUpload = [&] {
      const auto start = std::chrono::steady_clock::now();
      const CURLcode rc = PlainUpload(local, sink.Url("/put/curl.bin"), nullptr);
      curlSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return rc == CURLE_OK;
    };
    if (!RunPairInTurn(pair++, engineUpload, plainUpload))
      return state.SkipWithError(engineOk ? "libcurl upload failed" : "engine upload failed");
  }
  ReportRates(state, engineSeconds, curlSeconds, loadBefore);
}
BENCHMARK(BM_HttpPut100MB)
    ->ArgName("busy_per_core")
    ->Arg(0)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

// The engine's job on a paced sink, stopped once 10 MB have arrived; the
// seconds from the stop to the end of the job's command, or -1.
double StopEngineJob(FtpWorkerEngine& engine, HttpSink& sink, const std::string& local, bool pause) {
  std::mutex mutex;
  std::condition_variable cv;
  unsigned number = 0;
  bool ended = false;
  std::chrono::steady_clock::time_point end;
  engine.GetPool()->SetJobHook([&](ThreadPool::JobStage stage, unsigned n) {
    if (stage != ThreadPool::JobRunEnded) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (n != number) return;
    end = std::chrono::steady_clock::now();
    ended = true;
    cv.notify_all();
  });
  ftpWorkerMsg* job = NewSinkPut(engine, sink, local);
  // An owner that hears the job, as every job of the program has (a job
  // nobody hears is taken out of the engine's map when it starts).
  Done done;
  job->callback = &Done::Callback;
  job->userData = &done;
  {
    std::lock_guard<std::mutex> lock(mutex);
    number = job->jobNumber;
  }
  sink.ResetBody();
  const unsigned n = engine.AddJob(job);
  double seconds = -1;
  if (sink.WaitForBody(kStopAfterBytes, 60)) {
    const auto start = std::chrono::steady_clock::now();
    // The kill as the owner of a job gives it: removed, forced (it stops
    // and notifies no one); or the user's pause.
    if (pause)
      engine.PauseJob(n);
    else
      engine.RemoveJob(n, false, true);
    std::unique_lock<std::mutex> lock(mutex);
    if (cv.wait_for(lock, std::chrono::seconds(60), [&] { return ended; }))
      seconds = std::chrono::duration<double>(end - start).count();
  }
  // Let the worker go before the hook's locals do.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (engine.GetPool()->IsJobRunning(n) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine.GetPool()->SetJobHook(nullptr);
  if (pause) engine.RemoveJob(n, false, true);
  return seconds;
}

// The same upload with plain libcurl on the paced sink, stopped by its
// callbacks once 10 MB have arrived; the seconds from the stop to
// curl_easy_perform's return, or -1.
double StopPlainUpload(HttpSink& sink, const std::string& local) {
  std::atomic<bool> stop{false};
  std::chrono::steady_clock::time_point end;
  CURLcode rc = CURLE_OK;
  sink.ResetBody();
  std::thread upload([&] {
    rc = PlainUpload(local, sink.Url("/put/curl.bin"), &stop);
    end = std::chrono::steady_clock::now();
  });
  double seconds = -1;
  const bool reached = sink.WaitForBody(kStopAfterBytes, 60);
  const auto start = std::chrono::steady_clock::now();
  stop = true;
  upload.join();
  if (reached && rc == CURLE_ABORTED_BY_CALLBACK) seconds = std::chrono::duration<double>(end - start).count();
  return seconds;
}

void BM_StopDuring100MB(benchmark::State& state) {
  const bool pause = state.range(0) == 1;
  state.SetLabel(pause ? "pause to the job's end, engine vs plain libcurl stopped by its callbacks, each iteration"
                       : "kill to the job's end, engine vs plain libcurl stopped by its callbacks, each iteration");
  const double loadBefore = LoadAverage();
  BusyLoops busy(static_cast<unsigned>(state.range(1)));
  HttpSink sink(50LL << 20);
  if (!sink.IsListening()) return state.SkipWithError("HTTP sink did not start");
  const std::string local = MakeSource(TempDir("stop"));
  FtpWorkerEngine engine;
  SetBenchTiming(engine);
  std::vector<double> engineMs, curlMs;
  size_t pair = 0;
  for (auto _ : state) {
    double e = -1, c = -1;
    RunPairInTurn(
        pair++, [&] { return (e = StopEngineJob(engine, sink, local, pause)) >= 0; },
        [&] { return (c = StopPlainUpload(sink, local)) >= 0; });
    if (e < 0) return state.SkipWithError("the engine's job did not stop");
    if (c < 0) return state.SkipWithError("the libcurl upload did not stop");
    state.SetIterationTime(e);
    engineMs.push_back(e * 1000);
    curlMs.push_back(c * 1000);
  }
  state.counters["engine_ms"] = Median(engineMs);
  state.counters["curl_ms"] = Median(curlMs);
  state.counters["ratio"] = MedianRatio(engineMs, curlMs);
  state.counters["ratio_q1"] = Quantile(PairRatios(engineMs, curlMs), 0.25);
  state.counters["ratio_q3"] = Quantile(PairRatios(engineMs, curlMs), 0.75);
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = LoadAverage();
}
BENCHMARK(BM_StopDuring100MB)
    ->ArgNames({"pause", "busy_per_core"})
    ->Args({0, 2})
    ->Args({1, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);

void BM_Upload100MB(benchmark::State& state) {
  state.SetLabel("100 MB FTP upload through the PUT command vs curl -T, same server, each iteration");
  const double loadBefore = LoadAverage();
  std::string dir = TempDir("ftp");
  testservers::FtpServer server;
  if (!server.Start(dir, false)) {
    state.SkipWithError("proftpd did not start");
    return;
  }
  std::string local = MakeSource(dir);
  // curl pays for its process start, which the engine does not: each pair
  // also times curl's upload of an empty file, reported beside the ratio.
  const std::string empty = dir + "/empty.bin";
  std::ofstream(empty).close();
  std::vector<double> engineSeconds, curlSeconds, emptySeconds;
  size_t pair = 0;
  for (auto _ : state) {
    bool engineOk = true;
    auto engineUpload = [&] {
      ftpWorkerMsg job(1, nullptr, FTP_OPT_PASSIVE | FTP_OPT_TEMP_NAME);
      job.type = FTP_JOB_PUT;
      job.protocol = PROTOCOL_FTP;
      job.SetRemoteDir(wxString::FromUTF8(server.UrlWithLogin()));
      job.remoteName = "engine.bin";
      job.localPath = wxString::FromUTF8(local);
      FtpCurlInfo info(nullptr);
      info.SetUseTempName(true);
      const auto start = std::chrono::steady_clock::now();
      {
        ftpWorkerCmdPut put(&info);
        put.Run(&job, nullptr, nullptr, "");
      }
      engineSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return engineOk = job.GetState() == READY;
    };
    auto curlUpload = [&] {
      const auto start = std::chrono::steady_clock::now();
      const int rc = testservers::RunProgram(
          {"/usr/bin/curl", "-s", "--ftp-pasv", "-T", local, server.UrlWithLogin() + "curl.bin"}, 120000);
      curlSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return rc == 0;
    };
    auto curlEmpty = [&] {
      const auto start = std::chrono::steady_clock::now();
      const int rc = testservers::RunProgram(
          {"/usr/bin/curl", "-s", "--ftp-pasv", "-T", empty, server.UrlWithLogin() + "empty.bin"}, 120000);
      emptySeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return rc == 0;
    };
    if (!RunPairInTurn(pair++, engineUpload, [&] { return curlUpload() && curlEmpty(); })) {
      state.SkipWithError(engineOk ? "curl upload failed" : "engine upload failed");
      return;
    }
  }
  ReportRates(state, engineSeconds, curlSeconds, loadBefore);
  state.counters["curl_start_ms"] = Median(emptySeconds) * 1000;
}
BENCHMARK(BM_Upload100MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);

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
