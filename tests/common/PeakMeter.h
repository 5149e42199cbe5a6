// The growth of a process's peak resident size, read from /proc: what a
// step of a benchmark added to the memory the process held before it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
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
  // report's fields: "rss_mb=... anon_mb=... file_mb=...", and the C
  // library's heaps: what they hand out (malloc_mb, large blocks included)
  // and what lies free in them (malloc_free_mb). With
  // LOOMSTEAD_BENCH_SMAPS naming a file, the process's mappings are copied
  // there too (SaveMappings).
  static std::string ResidentFields() {
    const struct mallinfo2 heap = mallinfo2();
    char fields[160];
    std::snprintf(fields, sizeof fields, "rss_mb=%.1f anon_mb=%.1f file_mb=%.1f malloc_mb=%.1f malloc_free_mb=%.1f",
                  ProcessMb(), static_cast<double>(StatusKb("RssAnon")) / 1024.0,
                  static_cast<double>(StatusKb("RssFile")) / 1024.0,
                  static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0),
                  static_cast<double>(heap.fordblks) / (1024.0 * 1024.0));
    SaveMappings();
    return fields;
  }

  // Copies the process's mappings to the file LOOMSTEAD_BENCH_SMAPS names,
  // when set.
  static void SaveMappings() {
    if (const char* path = std::getenv("LOOMSTEAD_BENCH_SMAPS")) {
      std::ifstream in("/proc/self/smaps");
      std::ofstream(path) << in.rdbuf();
    }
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
