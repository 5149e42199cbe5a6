// The picture header reader against Qt's image reader over the pictures a
// machine holds, and its cost on hostile input.
//
// Before the benchmarks run, every file of the kinds a project takes (by
// name: *.png, *.jpg, *.jpeg, *.gif, *.webp, *.bmp, in any case) under the
// folders named by LP_PICTURE_FOLDERS (colon-separated; default /usr/share)
// is judged twice: by the program (ProjectImages::PictureIsAcceptable, the
// size from ImageInfo) and by Qt (QImageReader decodes it). Printed: the
// count per kind of pictures both take at the same size, both refuse, and a
// table of every file where they differ, with the program's reason. A bare
// machine holds mostly icons; desktop-base and gnome-backgrounds add camera-
// sized JPEG, PNG and WebP wallpapers, and qt5-image-formats-plugins gives
// Qt its WebP reader.
//
//   GifBlocksAgainstMemchr/MB   ImageInfo::Read of a GIF of one-byte
//                               comment blocks ending in a frame  vs  memchr
//                               over the same bytes (21 pairs, alternating,
//                               median of the pair ratios): linear reading
// Not run in CI.
#include "core/ImageInfo.h"
#include "core/ProjectImages.h"

#include "BenchFigures.h"
#include "PictureBytes.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <benchmark/benchmark.h>
#include <boost/algorithm/string.hpp>
#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = boost::filesystem;

namespace {

std::string KindByName(const fs::path& path) {
  std::string ext = boost::algorithm::to_lower_copy(path.extension().string());
  if (ext == ".jpeg") ext = ".jpg";
  for (const char* kind : {".png", ".jpg", ".gif", ".webp", ".bmp"})
    if (ext == kind) return ext.substr(1);
  return std::string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Tally {
  int sameSize = 0, otherSize = 0, bothRefuse = 0, onlyQt = 0, onlyOurs = 0;
};

void PrintCorpusTable() {
  const char* env = std::getenv("LP_PICTURE_FOLDERS");
  std::vector<std::string> roots;
  boost::split(roots, std::string(env && *env ? env : "/usr/share"), boost::is_any_of(":"));
  std::map<std::string, Tally> tally;
  std::ostringstream rows;
  for (const std::string& root : roots) {
    boost::system::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      if (!fs::is_regular_file(it->symlink_status())) continue;
      const std::string byName = KindByName(it->path());
      if (byName.empty()) continue;
      const std::string path = it->path().string();
      const std::string bytes = ReadAll(path);
      std::string extension, why;
      const bool ours = ProjectImages::PictureIsAcceptable(bytes.data(), bytes.size(), extension, why);
      ImageInfo info;
      ImageInfo::Read(bytes.data(), bytes.size(), info);
      QImageReader reader(QString::fromStdString(path));
      reader.setDecideFormatFromContent(true);
      const QImage image = reader.read();
      const bool qt = !image.isNull();
      Tally& t = tally[byName];
      const QSize ourSize(static_cast<int>(info.width), static_cast<int>(info.height));
      if (ours && qt && ourSize == image.size()) {
        ++t.sameSize;
        continue;
      }
      if (!ours && !qt) ++t.bothRefuse;
      else if (ours && qt) ++t.otherSize;
      else if (qt) ++t.onlyQt;
      else ++t.onlyOurs;
      if (!ours && !qt) continue;
      rows << "| " << path << " | " << (qt ? std::to_string(image.width()) + " x " + std::to_string(image.height())
                                            : "no picture: " + reader.errorString().toStdString())
           << " | " << (ours ? "taken, " + std::to_string(info.width) + " x " + std::to_string(info.height) : why)
           << " |\n";
    }
  }
  std::printf("Pictures of the machine, by kind (by name): both take at one size / both take, sizes differ / "
              "both refuse / only Qt reads / only the program takes\n");
  for (const auto& k : tally)
    std::printf("  %-5s %5d / %d / %d / %d / %d\n", k.first.c_str(), k.second.sameSize, k.second.otherSize,
                k.second.bothRefuse, k.second.onlyQt, k.second.onlyOurs);
  std::printf("\n| file | Qt's reader | the program |\n|---|---|---|\n%s\n", rows.str().c_str());
  std::fflush(stdout);
}

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GifBlocksAgainstMemchr(benchmark::State& state) {
  state.SetLabel("ImageInfo::Read of a GIF of one-byte comment blocks vs memchr over its bytes");
  const size_t megabytes = static_cast<size_t>(state.range(0));
  std::string blocks;
  const std::string block("\x21\xfe\x01\x00\x00", 5);
  blocks.reserve(megabytes << 20);
  while (blocks.size() < (megabytes << 20)) blocks += block;
  const std::string gif = picturetest::Gif(1, 1, blocks + picturetest::GifFrame(0, 0, 20000, 20000));
  const double load = LoadAverage();
  std::vector<double> ours, anchor, ratios;
  for (auto _ : state) {
    for (int pair = 0; pair < 21; ++pair) {
      double a = 0, b = 0;
      auto read = [&] {
        a = Seconds([&] {
          ImageInfo info;
          if (!ImageInfo::Read(gif.data(), gif.size(), info) || info.width != 20000) state.SkipWithError("misread");
        });
      };
      auto scan = [&] {
        b = Seconds([&] { benchmark::DoNotOptimize(std::memchr(gif.data(), 0x3b, gif.size() - 1)); });
      };
      if (pair % 2) {
        scan();
        read();
      } else {
        read();
        scan();
      }
      ours.push_back(a);
      anchor.push_back(b);
      ratios.push_back(a / b);
    }
    state.SetIterationTime(Median(ours));
  }
  state.counters["ours_ms"] = Median(ours) * 1000;
  state.counters["memchr_ms"] = Median(anchor) * 1000;
  state.counters["ratio"] = Median(ratios);
  state.counters["ratio_q1"] = Quantile(ratios, 0.25);
  state.counters["ratio_q3"] = Quantile(ratios, 0.75);
  state.counters["load_before"] = load;
  state.counters["load_after"] = LoadAverage();
}
BENCHMARK(BM_GifBlocksAgainstMemchr)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // Qt's image plugins
  benchmark::Initialize(&argc, argv);
  PrintCorpusTable();
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
