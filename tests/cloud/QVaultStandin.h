// The Q-Vault stand-in (tests/servers/qvault_standin.py) for the cloud
// session's tests: started once per test program over https with a fresh
// certificate, pointed at by the session only through the settings'
// environment variables, reset between tests through its control routes.
#pragma once

#include "TestServers.h"

#include <json/value.h>

#include <string>

class QVaultStandin {
 public:
  // Starts the server (https unless tls is false); false on failure.
  bool Start(bool tls = true);
  // Starts it over https and points the cloud settings at it through the
  // environment, with the session's watchdog in milliseconds.
  bool StartForSessions(const char* watchdogMs);
  void Stop() { m_process.Stop(); }

  std::string BaseUrl() const;  // ".../api/qvault/"
  std::string Origin() const;   // "https://127.0.0.1:<port>"
  const std::string& CaFile() const { return m_cert.certFile; }

  // Replaces the scenario (and with it every stored file and fault).
  bool SetScenario(const Json::Value& scenario);
  bool AddFault(const Json::Value& rule);
  Json::Value Log();
  Json::Value Files();
  Json::Value Folders();  // folders made by requests, "<account id>:<path>"
  // The requests of the log with this message id.
  Json::Value Requests(int messageId);

 private:
  std::string Call(const std::string& method, const std::string& path, const std::string& body);

  testservers::ServerProcess m_process;
  testservers::Certificate m_cert;
  int m_port = 0;
  bool m_tls = true;
};
