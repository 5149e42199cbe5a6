// The growth of a process's peak resident size, read from /proc: what a
// step of a benchmark added to the memory the process held before it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// The growth of this process's peak resident size since the last reset.
class PeakMeter {
 public:
  PeakMeter() { reset(); }
  void reset() {
    m_base = StatusKb("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the current size
  }
  double addedMb() const { return static_cast<double>(StatusKb("VmHWM") - m_base) / 1024.0; }
  // The process's peak and current resident size.
  static double ProcessPeakMb() { return static_cast<double>(StatusKb("VmHWM")) / 1024.0; }
  static double ProcessMb() { return static_cast<double>(StatusKb("VmRSS")) / 1024.0; }

  // The resident size and its anonymous and file-backed shares, as a bench
  // report's fields: "rss_mb=... anon_mb=... file_mb=...".
  static std::string ResidentFields() {
    char fields[96];
    std::snprintf(fields, sizeof fields, "rss_mb=%.1f anon_mb=%.1f file_mb=%.1f", ProcessMb(),
                  static_cast<double>(StatusKb("RssAnon")) / 1024.0, static_cast<double>(StatusKb("RssFile")) / 1024.0);
    return fields;
  }

  // A size this process's /proc status gives in kB ("VmRSS", "VmSize" ...);
  // -1 when it is not there.
  static long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
      if (line.compare(0, prefix.size(), prefix) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
  }

 private:
  long m_base = 0;
};
