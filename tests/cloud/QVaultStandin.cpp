#include "QVaultStandin.h"

#include "EventWait.h"
#include "TestEnv.h"

#include "text/JsonText.h"

#include <curl/curl.h>

#include <cstdlib>

namespace {
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}
}  // namespace

bool QVaultStandin::Start(bool tls) {
  m_tls = tls;
  std::string dir = testenv::MakeTempDir("qvault");
  if (tls && !testservers::MakeCertificate(dir, &m_cert)) return false;
  m_port = testservers::FreePort();
  std::vector<std::string> argv = {"/usr/bin/python3", testenv::SourceDir() + "/tests/servers/qvault_standin.py",
                                   "--port", std::to_string(m_port)};
  if (tls) {
    argv.insert(argv.end(), {"--cert", m_cert.certFile, "--key", m_cert.keyFile});
  }
  if (!m_process.Start(argv, dir + "/standin.log")) return false;
  return m_process.WaitForPort(m_port);
}

std::string QVaultStandin::Origin() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

bool QVaultStandin::StartForSessions(const char* watchdogMs) {
  if (!Start(true)) return false;
  setenv("LOOMSTEAD_QVAULT_URL", BaseUrl().c_str(), 1);
  setenv("LOOMSTEAD_CA_FILE", CaFile().c_str(), 1);
  setenv("LOOMSTEAD_QVAULT_WATCHDOG_MS", watchdogMs, 1);
  return true;
}

std::string QVaultStandin::BaseUrl() const { return Origin() + "/api/qvault/"; }

std::string QVaultStandin::Call(const std::string& method, const std::string& path, const std::string& body) {
  std::string reply;
  CURL* h = curl_easy_init();
  std::string url = Origin() + path;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "POST") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  if (m_tls) curl_easy_setopt(h, CURLOPT_CAINFO, m_cert.certFile.c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(testwait::kEventWaitMs));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  CURLcode code = curl_easy_perform(h);
  curl_easy_cleanup(h);
  return code == CURLE_OK ? reply : std::string();
}

bool QVaultStandin::SetScenario(const Json::Value& scenario) {
  return !Call("POST", "/__scenario", WriteJson(scenario)).empty();
}

bool QVaultStandin::AddFault(const Json::Value& rule) { return !Call("POST", "/__fault", WriteJson(rule)).empty(); }

Json::Value QVaultStandin::Log() { return ParseJson(Call("GET", "/__log", "")); }

Json::Value QVaultStandin::Files() { return ParseJson(Call("GET", "/__files", "")); }

Json::Value QVaultStandin::Folders() { return ParseJson(Call("GET", "/__folders", "")); }

Json::Value QVaultStandin::Requests(int messageId) {
  Json::Value out(Json::arrayValue);
  for (const Json::Value& entry : Log())
    if (entry["json"].isObject() && entry["json"]["message_id"].asInt() == messageId) out.append(entry);
  return out;
}
