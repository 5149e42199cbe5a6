// Peak memory of a project open per byte of model, to choose the model limit
// (ProjectController::kMaxModelBytes). Each open runs in a child of its own:
// its peak resident size is reset before the open (clear_refs) and read
// after it, so the figure is what the open itself added.
//   open N MB      10107 of a project whose one page holds photos as base64
//                  data addresses (the model as the program saves it today)
//   anchor N MB    reading that project.json whole and parsing it with
//                  jsoncpp: the least an open of the same text can cost
//   refused        10107 of a project.json above the limit
//   inline 32      10107 of an older project whose page holds 32 photos of
//                  3.3 MB inline (141 MiB of project.json): they are taken
//                  out as the file is read
//   files 32       10107 of the same project saved the way it is now, the
//                  photos as files beside project.json
//   unzip          "unzip -q -o" of the inline project's archive into a
//                  fresh folder, the anchor of both: reading the file once.
//                  Timed from its start to its end (the folder is removed
//                  after), as the open is timed from its call to its reply;
//                  its peak is the tool's whole resident size
// The three run in turns first, round after round; the medians of the
// rounds' ratios to the unzip are printed with the load.
// Run: build/bench/OpenMemoryBench [MB ...] (default 8 32 96). Not run in CI.
#include "BenchFigures.h"
#include "BenchReceivers.h"
#include "PeakMeter.h"
#include "PictureBytes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IWebBrowserCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "core/DispatcherManager.h"
#include "core/ProjectController.h"
#include "interfaces/IFileSystem.h"
#include "core/Sha256.h"
#include "interfaces/ZipArchiver.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <boost/filesystem.hpp>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The project receiver among the others, with a new project.
struct Setup : benchreceivers::ProjectDesk {
  std::string Call(int code, const std::string& path) { return CallWithPath(code, path); }
};

// A page with photos of 3.3 MB each (random bytes: photos do not compress)
// as base64 data addresses, until the page text is about `bytes` long.
std::string PhotoPage(size_t bytes) {
  std::mt19937 gen(11);
  std::string html = "<div class=\"qs-row\"><div class=\"qs-col\">";
  std::string raw(3300 * 1000, '\0');
  std::string encoded(4 * ((raw.size() + 2) / 3) + 1, '\0');
  while (html.size() < bytes) {
    for (char& c : raw) c = static_cast<char>(gen() & 0xff);
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&encoded[0]),
                                  reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
    html += "<img src=\"data:image/jpeg;base64,";
    html.append(encoded, 0, static_cast<size_t>(n));
    html += "\">";
  }
  return html + "</div></div>";
}


struct Peak {
  double addedMb = -1;
  double seconds = -1;
  bool ok = false;
};

// One measured step in this process, which is fresh: a forked child would
// reuse the parent's free heap and hide part of the peak.
int RunStep(const std::string& step, const std::string& file) {
  const PeakMeter meter;
  const auto start = std::chrono::steady_clock::now();
  bool ok = false;
  if (step == "--open") {
    Setup s;
    const std::string reply = s.Call(project::kOpenProjectData, file);
    ok = !reply.empty() && ProjectController::OpenFailure(reply).empty();
  } else if (step == "--anchor") {
    std::string text;
    Json::Value root;
    ok = platform::ReadWholeFile(file, text) && ParseJsonStrict(text.data(), text.data() + text.size(), root);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%f %f %d\n", meter.addedMb(), seconds, ok ? 1 : 0);
  return 0;
}

Peak InChild(const std::string& step, const std::string& file) {
  Peak p;
  const std::string command = "/proc/" + std::to_string(::getpid()) + "/exe " + step + " '" + file + "'";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return p;
  int ok = 0;
  if (std::fscanf(out, "%lf %lf %d", &p.addedMb, &p.seconds, &ok) == 3) p.ok = ok != 0;
  ::pclose(out);
  return p;
}

// "unzip -q -o" of file into a fresh folder, started without a shell: its
// time from start to end and its peak resident size.
Peak Unzip(const std::string& file) {
  Peak p;
  const std::string folder = file + ".unzipped";
  boost::system::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  std::vector<std::string> argv = {"/usr/bin/unzip", "-q", "-o", file, "-d", folder};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(&a[0]);
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 0;
  rusage usage{};
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 &&
      wait4(pid, &status, 0, &usage) == pid) {
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p.addedMb = static_cast<double>(usage.ru_maxrss) / 1024;
    p.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  fs::remove_all(folder, ec);
  return p;
}

void Print(const char* what, double modelMb, const Peak& p) {
  std::printf("%-8s model %7.1f MB  peak added %8.1f MB  %5.2f per byte  %6.2f s  %s\n", what, modelMb, p.addedMb,
              modelMb > 0 ? p.addedMb / modelMb : 0.0, p.seconds, p.ok ? "opened" : "refused");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1][0] == '-') return RunStep(argv[1], argv[2]);
  std::string tmpl = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.lp-bench-XXXXXX";
  const char* home = mkdtemp(&tmpl[0]);
  if (!home) return 1;
  setenv("HOME", home, 1);
  setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (std::string(home) + "/Documents").c_str(), 1);
  fs::create_directories(std::string(home) + "/Documents");

  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<size_t>(std::atoi(argv[i])));
  if (sizes.empty()) sizes = {8, 32, 96};
  std::printf("model limit %llu MB\n", ProjectController::kMaxModelBytes >> 20);

  for (size_t mb : sizes) {
    const std::string file = std::string(home) + "/Documents/photos" + std::to_string(mb) + ".wvxp";
    double modelMb = 0;
    {
      Setup s;
      Json::Value pages(Json::arrayValue);
      Json::Value page(Json::objectValue);
      page["name"] = "Index";
      page["html"] = PhotoPage(mb << 20);
      pages.append(page);
      Json::Value set(Json::objectValue);
      set["pages"] = pages;
      std::string text = WriteJson(set);
      page = Json::Value();
      pages = Json::Value();
      set = Json::Value();
      s.dispatcher.Dispatch(project::kId, project::kSetProjectData, text);
      if (s.Call(project::kSaveProjectData, file).empty()) {
        std::printf("save of %zu MB failed\n", mb);
        continue;
      }
      modelMb = static_cast<double>(fs::file_size(platform::CompressFolder() + "/project.json")) / (1 << 20);
    }
    const std::string json = std::string(home) + "/photos.json";
    fs::copy_file(platform::CompressFolder() + "/project.json", json, fs::copy_option::overwrite_if_exists);
    Print("open", modelMb, InChild("--open", file));
    Print("anchor", modelMb, InChild("--anchor", json));
  }

  // Just above the limit: refused on the entry's declared size.
  {
    const std::string folder = std::string(home) + "/over";
    fs::create_directories(folder);
    const unsigned long long over = ProjectController::kMaxModelBytes + (1 << 20);
    {
      std::ofstream out(folder + "/project.json", std::ios::binary);
      const std::string chunk(1 << 20, ' ');
      out << "{\"pages\":[{\"name\":\"Index\",\"html\":\"";
      for (unsigned long long at = 0; at < over; at += chunk.size()) out << chunk;
      out << "\"}]}";
    }
    const std::string file = std::string(home) + "/Documents/over.wvxp";
    if (ZipArchiver().Zip(file, folder)) {
      fs::remove_all(folder);
      Print("refused", static_cast<double>(over) / (1 << 20), InChild("--open", file));
    }
  }
  // An older project of 32 photos inline, and the same photos as files.
  {
    const std::string inlineFolder = std::string(home) + "/inline";
    const std::string filesFolder = std::string(home) + "/files";
    fs::create_directories(inlineFolder);
    fs::create_directories(filesFolder + "/images");
    {
      std::ofstream inlineJson(inlineFolder + "/project.json", std::ios::binary);
      std::ofstream filesJson(filesFolder + "/project.json", std::ios::binary);
      const char head[] = R"({"framework":"quernstone","pages":[{"name":"Home","headerContent":"","html":"<body>)";
      inlineJson << head;
      filesJson << head;
      for (unsigned i = 0; i < 32; ++i) {
        const std::string photo = picturetest::Jpeg(4000, 3000, 3300 * 1000, 20 + i);
        const std::string name = Sha256::Of(photo.data(), photo.size()) + ".jpg";
        std::ofstream(filesFolder + "/images/" + name, std::ios::binary) << photo;
        filesJson << R"(<img src=\"images/)" << name << R"(\" alt=\"\">)";
        inlineJson << R"(<img src=\"data:image/jpeg;base64,)" << picturetest::Base64(photo) << R"(\" alt=\"\">)";
      }
      inlineJson << R"(</body>"}]})";
      filesJson << R"(</body>"}]})";
    }
    const double inlineMb = static_cast<double>(fs::file_size(inlineFolder + "/project.json")) / (1 << 20);
    const std::string inlineFile = std::string(home) + "/Documents/inline32.wvxp";
    const std::string filesFile = std::string(home) + "/Documents/files32.wvxp";
    if (ZipArchiver().Zip(inlineFile, inlineFolder) && ZipArchiver().Zip(filesFile, filesFolder)) {
      fs::remove_all(inlineFolder);
      fs::remove_all(filesFolder);
      std::vector<double> inlineRatios, filesRatios;
      for (int round = 0; round < 5; ++round) {
        Peak inlineOpen, filesOpen, unzip;
        // Each side first in turn.
        for (int i = 0; i < 3; ++i) {
          switch ((round + i) % 3) {
            case 0:
              inlineOpen = InChild("--open", inlineFile);
              break;
            case 1:
              filesOpen = InChild("--open", filesFile);
              break;
            default:
              unzip = Unzip(inlineFile);
              break;
          }
        }
        Print("inline32", inlineMb, inlineOpen);
        Print("files32", inlineMb, filesOpen);
        Print("unzip", inlineMb, unzip);
        inlineRatios.push_back(inlineOpen.seconds / unzip.seconds);
        filesRatios.push_back(filesOpen.seconds / unzip.seconds);
      }
      std::printf("median ratio to unzip -q -o: inline32 %.2fx  files32 %.2fx  (load %.1f)\n", Median(inlineRatios),
                  Median(filesRatios), LoadAverage());
    }
  }

  boost::system::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
