// Peak memory of the whole program opening project files of every shape,
// against the budget of an open (ProjectController.h: under 800 MB to 1 GB).
// The program is its own main() with the start sign (LoomsteadUntilStarted):
// it is started with the file as its argument, as a user opens one from the
// desktop, and ends itself once the editor shows the project. Its peak is
// the peak resident size of the process and every process it waited for
// (wait4); the anchor is the same program started without a file (a new
// project), run in turns with each row. A row's figure is the program's
// peak; "added" is that less the anchor's.
//   page N        one page whose html is N MB of text
//   pages N       8 pages of N/8 MB each
//   text N        one page of N MB of text in paragraphs of 64 kB: the
//                 text with few elements, the memory a byte of text costs
//   string N      a member the model keeps ("classAutoCompletes") holding
//                 a text of N MB
//   number N      a number of N MB in a member the model keeps
//   keys N        an object of N thousand keys in a member the model keeps
//   values N      a list of N thousand zeros in a member the model keeps
//   inline N      an older project whose page holds one N MB JPEG inline
//                 (above the picture limits, so it stays in the page)
// "opened" is read from the window title (the file's name); "refused, told"
// when a warning box came instead (the sign ends the program there). Run under a display (xvfb-run -a -s "-screen 0 1920x1080x24")
// or with QT_QPA_PLATFORM=offscreen:
//   build/bench/OpenShapesBench [rounds [program [kind:N ...]]]
// (rounds default 1; rows default: every shape at the sizes below).
// Not run in CI.
#include "BenchFigures.h"
#include "PictureBytes.h"
#include "interfaces/ZipArchiver.h"

#include <boost/filesystem.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace {

constexpr int kLimitSeconds = 400;

struct Run {
  double peakMb = -1;
  double seconds = -1;
  bool opened = false;
  bool ended = false;  // the sign came
  bool alert = false;  // a warning box came first (the open was refused)
};

// The program on a fresh home, with file as its argument (none when empty).
Run Start(const std::string& program, const std::string& file, const std::string& scratch) {
  const fs::path home = fs::path(scratch) / fs::unique_path("home-%%%%%%");
  const fs::path runtime = home / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::owner_all);
  fs::create_directories(home / "Documents");
  const fs::path report = home / "report.txt";
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("LOOMSTEAD_BENCH_REPORT", report.c_str(), 1);
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("QT_FONT_DPI")) setenv("QT_FONT_DPI", "96", 1);
    if (file.empty())
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    else
      execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  // Bounded: a start that never signs is stopped.
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(kLimitSeconds)) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    usleep(20000);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
  run.ended = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 5);
  run.alert = WIFEXITED(status) && WEXITSTATUS(status) == 5;
  std::ifstream in(report.string());
  std::string line, title;
  std::getline(in, line);
  const size_t at = line.find("title=");
  if (at != std::string::npos) title = line.substr(at + 6, line.find(' ', at) - at - 6);
  run.opened = !file.empty() && title.find(fs::path(file).filename().string()) != std::string::npos;
  boost::system::error_code ec;
  fs::remove_all(home, ec);
  return run;
}

// Page-like text of n bytes that deflates well.
std::string Text(size_t n) {
  static const char* words[] = {"<div class=\\\"row\\\">", "<p>", "grid ", "column ", "</p>", "page ", "</div>",
                                "layout "};
  std::string out;
  out.reserve(n + 32);
  for (unsigned i = 0; out.size() < n; ++i) out += words[(i * 7 + i / 5) % 8];
  out.resize(n);
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// Paragraphs of 64 kB of words, n bytes in all.
std::string Paragraphs(size_t n) {
  std::string paragraph = "<p>";
  while (paragraph.size() < (64u << 10) - 4) paragraph += "grid column page layout ";
  paragraph += "</p>";
  std::string out;
  out.reserve(n + paragraph.size());
  while (out.size() + paragraph.size() <= n) out += paragraph;
  return out;
}

const char kHead[] = R"({"framework":"quernstone","layout_name":"Shape",)";
const char kOnePage[] = R"("pages":[{"name":"Index","headerContent":"","html":"<p>shape</p>"}])";

std::string Shape(const std::string& kind, size_t n) {
  std::ostringstream out;
  out << kHead;
  if (kind == "page") {
    out << R"("pages":[{"name":"Index","headerContent":"","html":")" << Text(n << 20) << "\"}]}";
  } else if (kind == "text") {
    out << R"("pages":[{"name":"Index","headerContent":"","html":")" << Paragraphs(n << 20) << "\"}]}";
  } else if (kind == "pages") {
    out << R"("pages":[)";
    for (int i = 0; i < 8; ++i)
      out << (i ? "," : "") << R"({"name":"P)" << i << R"(","headerContent":"","html":")" << Text((n << 20) / 8)
          << "\"}";
    out << "]}";
  } else if (kind == "string") {
    out << kOnePage << R"(,"classAutoCompletes":")" << std::string(n << 20, 'x') << "\"}";
  } else if (kind == "number") {
    out << kOnePage << R"(,"usedFonts":[1.)" << std::string((n << 20) - 2, '0') << "]}";
  } else if (kind == "keys") {
    out << kOnePage << R"(,"inheritanceMap":{)";
    for (size_t i = 0; i < n * 1000; ++i) out << (i ? "," : "") << "\"k" << i << "\":0";
    out << "}}";
  } else if (kind == "values") {
    out << kOnePage << R"(,"usedFonts":[0)";
    for (size_t i = 1; i < n * 1000; ++i) out << ",0";
    out << "]}";
  } else if (kind == "inline") {
    const std::string photo = picturetest::Jpeg(4000, 3000, n << 20, 7);
    out << R"("pages":[{"name":"Index","headerContent":"","html":"<p><img src=\"data:image/jpeg;base64,)"
        << picturetest::Base64(photo) << R"(\" alt=\"\"></p>"}]})";
  }
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const std::string program =
      argc > 2 ? argv[2] : (fs::read_symlink("/proc/self/exe").parent_path() / "LoomsteadUntilStarted").string();
  if (!std::getenv("LOOMSTEAD_LIBRARY_DIR")) setenv("LOOMSTEAD_LIBRARY_DIR", LOOMSTEAD_BENCH_LIBRARY_DIR, 1);
  const fs::path scratch = fs::temp_directory_path() / fs::unique_path("lp-shapes-%%%%%%");
  fs::create_directories(scratch);
  std::vector<std::pair<std::string, size_t>> rows = {
      {"page", 16},   {"page", 31},    {"page", 47},  {"page", 64},    {"pages", 64},  {"string", 32},
      {"string", 64}, {"number", 16},  {"number", 126}, {"keys", 499}, {"values", 499}, {"inline", 51},
  };
  // Rows named as "kind:N" after the program run instead.
  if (argc > 3) {
    rows.clear();
    for (int i = 3; i < argc; ++i) {
      const std::string row = argv[i];
      const size_t colon = row.find(':');
      if (colon != std::string::npos) rows.emplace_back(row.substr(0, colon), std::stoul(row.substr(colon + 1)));
    }
  }
  std::printf("program %s, %d round(s), load %.1f\n", program.c_str(), rounds, LoadAverage());
  std::printf("%-8s %6s %9s | %9s %9s %8s | %9s %7s | %s\n", "shape", "N", "file", "peak", "added", "time",
              "anchor", "time", "result");
  for (const auto& row : rows) {
    const std::string folder = (scratch / ("src-" + row.first)).string();
    fs::create_directories(folder);
    {
      const std::string text = Shape(row.first, row.second);
      std::ofstream(folder + "/project.json", std::ios::binary).write(text.data(), static_cast<long>(text.size()));
    }
    const double jsonMb = static_cast<double>(fs::file_size(folder + "/project.json")) / (1 << 20);
    const std::string file = (scratch / (row.first + std::to_string(row.second) + ".wvxp")).string();
    if (!ZipArchiver().Zip(file, folder)) {
      std::printf("%-8s %6zu cannot be zipped\n", row.first.c_str(), row.second);
      continue;
    }
    fs::remove_all(folder);
    for (int r = 0; r < rounds; ++r) {
      Run open, anchor;
      RunPairInTurn(
          static_cast<size_t>(r), [&] { return (open = Start(program, file, scratch.string())).peakMb >= 0; },
          [&] { return (anchor = Start(program, std::string(), scratch.string())).peakMb >= 0; });
      std::printf("%-8s %6zu %7.1fMB | %7.0fMB %7.0fMB %7.1fs | %7.0fMB %6.1fs | %s (json %.1f MB, load %.1f)\n",
                  row.first.c_str(), row.second, static_cast<double>(fs::file_size(file)) / (1 << 20), open.peakMb,
                  open.peakMb - anchor.peakMb, open.seconds, anchor.peakMb, anchor.seconds,
                  !open.ended ? "no sign" : open.opened ? "opened" : open.alert ? "refused, told" : "refused", jsonMb,
                  LoadAverage());
      std::fflush(stdout);
    }
    fs::remove(file);
  }
  boost::system::error_code ec;
  fs::remove_all(scratch, ec);
  return 0;
}
