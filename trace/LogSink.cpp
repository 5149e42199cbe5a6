#include "LogSink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const LogSink::kErrorPrefix = "Error: ";
const char* const LogSink::kWarningPrefix = "Warning: ";

LogSink::~LogSink() { Close(); }

LogSink& LogSink::Shared() {
  static LogSink* sink = new LogSink;  // never freed: workers may log during exit
  return *sink;
}

bool LogSink::Open(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  CloseLocked();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "Cannot create the log file \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  // An older file kept its mode through O_TRUNC; the log may hold private paths.
  if (fchmod(fd, 0600) != 0) {
    // Not fatal: the file is still ours to write.
  }
  m_fd = fd;
  m_path = path;
  return true;
}

void LogSink::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  CloseLocked();
}

void LogSink::CloseLocked() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_path.clear();
}

bool LogSink::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fd >= 0;
}

std::string LogSink::Path() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_path;
}

void LogSink::SetPaused(bool paused) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_paused = paused;
}

bool LogSink::IsPaused() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_paused;
}

void LogSink::WriteEntry(const std::string& prefix, const std::string& text, time_t when) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_fd < 0 || m_paused) return;
  std::string entry = TimeStamp(when ? when : std::time(nullptr));
  entry += ": ";
  entry += prefix;
  entry += text;
  entry += '\n';
  const char* p = entry.data();
  size_t left = entry.size();
  while (left > 0) {
    ssize_t n = ::write(m_fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // full disk and the like: the entry is lost, the program goes on
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

std::string LogSink::TimeStamp(time_t when) {
  struct tm tmv;
  if (!localtime_r(&when, &tmv)) return "";
  char buf[128];
  size_t n = std::strftime(buf, sizeof buf, "%X", &tmv);
  return std::string(buf, n);
}

std::string LogSink::AscTime(time_t when) {
  struct tm tmv;
  char buf[64];
  if (!localtime_r(&when, &tmv) || !asctime_r(&tmv, buf)) return "";
  std::string s(buf);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}
