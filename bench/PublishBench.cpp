// Publishing a 50-page site to the Q-Vault stand-in over https, through the
// network receiver, the publish steps, the cloud session and the transfer
// engine, compared with its floor: the pauses the worker pool keeps between
// two jobs, once per request the publish made.
//
//   <build>/bench/PublishBench
#include "TestServers.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IMultipageCodes.h"
#include "buscodes/IPublishCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/NetworkControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include "commtasker/NetworkController.h"
#include "core/DispatcherManager.h"
#include "text/JsonText.h"
#include "core/MessageReceiver.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <wx/init.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

// The pause of the worker pool between two jobs.
constexpr double kPauseMs = 100.0;

// libcurl write callback: appends each chunk of size*count bytes to the std::string given as out,
// and returns that same count, since returning less makes libcurl end the transfer with an error.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

struct Standin {
  testservers::ServerProcess process;
  testservers::Certificate cert;
  std::string origin;

  // Makes the certificate in dir, picks a free port and starts the script with that port,
  // certificate and key, logging to dir/standin.log; true only once the port answers within 10000
  // ms.
  bool Start(const std::string& dir) {
    if (!testservers::MakeCertificate(dir, &cert)) return false;
    int port = testservers::FreePort();
    origin = "https://127.0.0.1:" + std::to_string(port);
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     std::string(LOOMSTEAD_SOURCE) + "/tests/servers/qvault_standin.py",
                                     "--port",
                                     std::to_string(port),
                                     "--cert",
                                     cert.certFile,
                                     "--key",
                                     cert.keyFile};
    return process.Start(argv, dir + "/standin.log") && process.WaitForPort(port, 10000);
  }
  // Sends one request to origin+path and returns the collected reply body; a body is posted only
  // with "POST". The result of curl_easy_perform is not read, so the reply holds whatever arrived,
  // possibly nothing.
  std::string Call(const std::string& method, const std::string& path, const std::string& body) {
    std::string reply;
    CURL* h = curl_easy_init();
    std::string url = origin + path;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST") curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_CAINFO, cert.certFile.c_str());
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_perform(h);
    curl_easy_cleanup(h);
    return reply;
  }
};

// The receivers the publish reports to; 23103 / 23104 end a run.
class Sink : public MessageReceiver {
 public:
  // Answers "{}" to each code the publish sends that the benchmark ignores, and gives canned
  // replies to the two it reads: the server login and the project data.
  explicit Sink(DispatcherManager* d) : MessageReceiver(d) {
    for (int code : {logger::kLogDebug, logger::kLogInfo, logger::kLogError, prefs::kSetQvaultServerInfo,
                     prefs::kSetQvaultLastUserInfo, publishcodes::kSetPublishProgress, project::kGetProjectName,
                     filesystem::kClearNotValidCharsInFileName, multipage::kGetCurrentPagePosition})
      Register(code, [](const std::string&) { return std::string("{}"); });
    Register(prefs::kGetQvaultServerInfo, [](const std::string&) {
      return std::string(R"({"user_name":"ann@example.com","password":"pw","slugs":"","server_id":3})");
    });
    Register(project::kGetProjectData,
             [](const std::string&) { return std::string(R"({"layout_name":"Bench","pages":[{"name":"p0"}]})"); });
    // Either message ends a run; each call sets done and overwrites success, so the one that
    // arrives last decides it.
    Register(publishcodes::kSetPublishSuccessUrl, [this](const std::string&) { return End(true); });
    Register(publishcodes::kFinishPublish, [this](const std::string&) { return End(false); });
  }
  // done and success are written under the lock before notifying, so a waiter woken in Wait sees
  // both.
  std::string End(bool ok) {
    std::lock_guard<std::mutex> g(lock);
    done = true;
    success = ok;
    cv.notify_all();
    return "{}";
  }
  // True if End ran within ms milliseconds; the predicate also catches an End that came before
  // Wait and spurious wakeups.
  bool Wait(int ms) {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::milliseconds(ms), [this] { return done; });
  }
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  bool success = false;
};

void BM_Publish50Pages(benchmark::State& state) {
  wxInitialize();
  // mkdtemp fills in XXXXXX in place, so tmpl must be a writable array; the folder holds the log,
  // certificate and site.
  char tmpl[] = "/tmp/lp-publish-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  Standin standin;
  if (!standin.Start(dir)) {
    state.SkipWithError("the Q-Vault stand-in did not start");
    return;
  }
  setenv("LOOMSTEAD_QVAULT_URL", (standin.origin + "/api/qvault/").c_str(), 1);
  setenv("LOOMSTEAD_CA_FILE", standin.cert.certFile.c_str(), 1);
  // Builds dir/upload/layouts/Bench with 50 pages of 2000 repeated letters each, page i using
  // 'a'+i%26, e.g. page 27 gets 'b'.
  std::string root = dir + "/upload/layouts";
  mkdir((dir + "/upload").c_str(), 0700);
  mkdir(root.c_str(), 0700);
  mkdir((root + "/Bench").c_str(), 0700);
  for (int i = 0; i < 50; ++i) {
    std::ofstream(root + "/Bench/page" + std::to_string(i) + ".html")
        << "<html><body>" << std::string(2000, 'a' + i % 26) << "</body></html>";
  }
  std::string params = R"({"userEmail":"ann@example.com","slug_id":"mysite","path":")" + root + "\"}";
  double floorMs = 0;
  double requests = 0;
  for (auto _ : state) {
    standin.Call("POST", "/__scenario", "{}");
    // A fresh dispatcher, sink and controller per iteration, so nothing carries over; the sink is
    // attached under every receiver id the publish reports to.
    DispatcherManager dispatcher;
    Sink sink(&dispatcher);
    for (int id : {logger::kId, prefs::kId, publishcodes::kId, project::kId, filesystem::kId, multipage::kId})
      dispatcher.Attach(id, &sink);
    NetworkController controller(&dispatcher);
    dispatcher.Attach(network::kId, &controller);
    std::string payload = params;
    dispatcher.Dispatch(network::kId, network::kUploadToQvault, payload);
    // Up to 120 s per publish; a timeout, or a finish without a success URL, stops the benchmark
    // with an error.
    if (!sink.Wait(120000) || !sink.success) {
      state.SkipWithError("the publish did not succeed");
      break;
    }
    // Reading the log and the shutdown stay out of the timed part.
    state.PauseTiming();
    Json::Value log = ParseJson(standin.Call("GET", "/__log", ""));
    requests = log.size();
    // One pause between each two requests: n requests give (n-1)*100 ms, e.g. 31 requests give
    // 3000 ms.
    floorMs = (requests - 1) * kPauseMs;
    // The controller shuts down before the dispatcher closes, and both before the locals leave
    // scope at the end of the iteration.
    controller.Shutdown();
    dispatcher.Close();
    state.ResumeTiming();
  }
  // The counters hold the last iteration's figures.
  state.counters["requests"] = requests;
  state.counters["floor_ms"] = floorMs;
  standin.process.Stop();
  wxUninitialize();
}

}  // namespace

// Three iterations measured in wall time, since the publish runs on other threads.
BENCHMARK(BM_Publish50Pages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
