// The transfer engine against curl's own command line on the same loopback
// servers:
//  - EngineJobOverhead: small HTTP GET jobs through the whole engine (queue,
//    worker, command set-up, notifications) with the pool's pauses set to 0;
//    the time per job minus one plain libcurl request on a kept connection
//    is the engine's own overhead ("overhead_us").
//  - Upload100MB: one 100 MB FTP upload through ftpWorkerCmdPut (target
//    check, temporary name, rename) and through "curl -T"; "ratio" is the
//    engine's throughput divided by curl's.
// Needs proftpd, python3 and curl (scripts/install-deps.sh --tests) and the
// source folder in LOOMSTEAD_SOURCE_DIR (defaults to the build's source).
#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "ftpWorkerCmd_PUT.h"
#include "ftpWorkerThreadPool.h"
#include "TestServers.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <wx/init.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_EngineJobOverhead(benchmark::State& state) {
  testservers::HttpStandin server;
  if (!server.Start(TempDir("http"), false)) {
    state.SkipWithError("HTTP stand-in did not start");
    return;
  }
  testservers::WriteFile(server.Root() + "/hello.txt", "hello");
  std::string url = server.BaseUrl() + "/file/hello.txt";

  // Reference: one request on a kept libcurl connection.
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
  const int kPlain = 200;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPlain; ++i) curl_easy_perform(h);
  double plainUs =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      kPlain;
  curl_easy_cleanup(h);

  FtpWorkerEngine engine;
  PoolTiming timing;
  timing.pauseAfterJobMs = 0;
  timing.idleWaitMs = 75;
  timing.idleCycles = 20;
  engine.GetPool()->SetTiming(timing);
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
    std::unique_lock<std::mutex> lock(done.mutex);
    done.cv.wait_for(lock, std::chrono::seconds(10), [&] { return job->GetState() >= READY; });
    lock.unlock();
    engine.RemoveJob(n);
  }
  double jobUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                          engineStart)
                     .count() /
                 static_cast<double>(state.iterations());
  state.counters["plain_curl_us"] = plainUs;
  state.counters["job_us"] = jobUs;
  state.counters["overhead_us"] = jobUs - plainUs;
}
BENCHMARK(BM_EngineJobOverhead)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_Upload100MB(benchmark::State& state) {
  std::string dir = TempDir("ftp");
  testservers::FtpServer server;
  if (!server.Start(dir, false)) {
    state.SkipWithError("proftpd did not start");
    return;
  }
  std::string local = dir + "/source.bin";
  {
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 % 251);
    std::string data;
    data.reserve(100u << 20);
    for (int i = 0; i < 100; ++i) data += block;
    testservers::WriteFile(local, data);
  }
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
    int rc = testservers::RunProgram({"/usr/bin/curl", "-s", "--ftp-pasv", "-T", local,
                                      server.UrlWithLogin() + "curl.bin"},
                                     120000);
    curlSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != 0) {
      state.SkipWithError("curl upload failed");
      return;
    }
    ++runs;
  }
  if (runs) {
    state.counters["engine_MBps"] = 100.0 * runs / engineSeconds;
    state.counters["curl_MBps"] = 100.0 * runs / curlSeconds;
    state.counters["ratio"] = curlSeconds / engineSeconds;
  }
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
