/*
 * LoggerController answers log requests on the dispatcher's bus: it holds the current log level,
 * writes log lines through the shared LogSink, and turns dispatch tracing on while the level is
 * above info. The constructor reads the stored level first, then makes sure the log folder exists,
 * then initialises the trace system (which reads that level), and registers a handler per request
 * code last. Each Log* handler passes a threshold to Write, and a line is written only when the
 * level is above it.
 */
#include "LoggerController.h"

#include "BusCall.h"
#include "DispatcherManager.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "text/Redact.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/LoggerControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "platform/Paths.h"
#include "trace/LogSink.h"
#include "trace/TraceSystem.h"

#include <boost/filesystem.hpp>

#include <ctime>

LoggerController::LoggerController(DispatcherManager* dispatcher)
    : MessageReceiver(dispatcher), m_level(logger::kLevelNone) {
  // The stored level, taken as it is (the settings store keeps whatever
  // 20101 was given).
  const Json::Value stored = ParseJson(BusCall(dispatcher, prefs::kId, prefs::kGetLogLevelPreference));
  ApplyLevel(json::GetInt(stored, "level", logger::kLevelNone));

  // The log folder is created through the file-system receiver when it is
  // there, and directly otherwise, so the log works in every set-up.
  std::string folderReply = WellKnownPathReply(dispatcher, filesystem::kDocumentsFolder);
  // The reply's "path" is the folder; the whole reply text is then handed on unchanged as the
  // create-directory request.
  std::string folder = json::GetString(ParseJson(folderReply), "path");
  if (!folder.empty())
    BusCall(dispatcher, filesystem::kId, filesystem::kCreateDirectory, folderReply);
  else
    folder = platform::PathTo(platform::PATH_DOCUMENTS_FOLDER);
  boost::system::error_code ec;
  // Failures stay in ec and are not looked at, so a folder that cannot be made does not stop
  // construction.
  if (!folder.empty() && !boost::filesystem::is_directory(folder, ec))
    boost::filesystem::create_directories(folder, ec);

  const std::string logFile = WellKnownPath(platform::PATH_LOG_FILE);
  TraceSystem* trace = TraceSystem::Get();
  // Init reads Level(), so ApplyLevel above must already have run.
  trace->Init(false, 0, wxString("WVX"), wxString::FromUTF8(logFile.c_str()), true, Level() != logger::kLevelNone,
              false, false);
  trace->SetVerbose(true);

  Register(logger::kSetLogLevel, &LoggerController::SetLogLevel);
  Register(logger::kGetLogLevel, &LoggerController::GetLogLevel);
  Register(logger::kLogDebug, &LoggerController::LogDebug);
  Register(logger::kLogInfo, &LoggerController::LogInfo);
  Register(logger::kLogWarn, &LoggerController::LogWarn);
  Register(logger::kLogError, &LoggerController::LogError);
  Register(logger::kLogFatal, &LoggerController::LogFatal);
}

// Ends the TraceSystem that the constructor got and initialised.
LoggerController::~LoggerController() { TraceSystem::Destroy(); }

// An empty reply from the bus falls back to the platform's own path for the same id.
std::string LoggerController::WellKnownPath(int pathId) {
  const std::string path = ::WellKnownPath(Dispatcher(), pathId);
  return path.empty() ? platform::PathTo(pathId) : path;
}

void LoggerController::ApplyLevel(int level) {
  m_level.store(level);
  // Dispatch traces are only built while debug lines are written; the log
  // comes out the same.
  if (Dispatcher()) Dispatcher()->SetTracing(level > logger::kLevelInfo);
}

std::string LoggerController::FormatLine(const char* prefix, const std::string& message, time_t when) {
  // Gives a timestamp line, then prefix and message on the next line, then a blank line between
  // entries.
  return LogSink::AscTime(when) + "\n" + prefix + message + "\n\n";
}

std::string LoggerController::Write(int threshold, const char* prefix, const std::string& params) {
  // LogFatal passes kLevelNone, so it writes at any level above none; the params are returned
  // unchanged whether or not anything is written.
  if (Level() <= threshold) return params;
  // Only the "message" field is logged, with credentials in URLs masked.
  const std::string message = MaskUrlCredentials(json::GetString(ParseJson(params), "message"));
  const time_t now = std::time(nullptr);
  LogSink::Shared().WriteEntry("", FormatLine(prefix, message, now), now);
  return params;
}

std::string LoggerController::SetLogLevel(const std::string& params) {
  const Json::Value v = ParseJson(params);
  if (!json::HasInt(v, "level")) {
    ReportMissing("level", "SetLogLevel");
    return "";
  }
  const int level = json::GetInt(v, "level");
  // A level outside kLevelNone to kLevelDebug is dropped without a report, and the reply is empty
  // either way.
  if (level >= logger::kLevelNone && level <= logger::kLevelDebug) ApplyLevel(level);
  return "";
}

std::string LoggerController::GetLogLevel(const std::string&) {
  Json::Value out(Json::objectValue);
  // The reply is {"level": n} as compact JSON, ending in a newline.
  out["level"] = Level();
  return WriteJson(out);
}

std::string LoggerController::LogDebug(const std::string& params) {
  return Write(logger::kLevelInfo, "WVX Log Debug: ", params);
}

std::string LoggerController::LogInfo(const std::string& params) {
  return Write(logger::kLevelWarning, "WVX Log Info: ", params);
}

std::string LoggerController::LogWarn(const std::string& params) {
  return Write(logger::kLevelError, "WVX Log Warn: ", params);
}

std::string LoggerController::LogError(const std::string& params) {
  return Write(logger::kLevelFatal, "WVX Log Error: ", params);
}

std::string LoggerController::LogFatal(const std::string& params) {
  return Write(logger::kLevelNone, "WVX Log Fatal Error: ", params);
}
