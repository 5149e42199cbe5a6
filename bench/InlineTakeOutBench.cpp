// The take-out of inline pictures (InlineImageFilter) over an 8 MB page:
// openings of a picture address without a comma ("<img src=\"data:image/",
// once quadratic in the page's size) against the same page with a comma
// after each opening, the anchor: both do the same reading and keep the
// page as it is, so the first must cost what the second does. Each as a
// page's html (TakeOutInline) and inside a project.json (the open's form).
// The project.json is read from its archive entry, as the open does. Also
// 8 MB of real pictures (inline JPEGs of 100 kB), decoded, hashed and
// written.
#include "core/InlineImageFilter.h"
#include "core/ProjectImages.h"
#include "core/ProjectJsonReader.h"
#include "interfaces/ZipArchiver.h"
#include "text/JsonText.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <openssl/evp.h>

#include <fstream>
#include <random>
#include <string>

namespace {

enum Page { kWithoutCommas, kWithCommas, kPictures };

std::string Photo(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
                   "\xff\xc0\x00\x11\x08\x01\xe0\x02\x80\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                   39);
  while (jpeg.size() < size) jpeg += static_cast<char>(gen());
  return jpeg + "\xff\xd9";
}

std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Html(Page page) {
  std::string html;
  unsigned seed = 1;
  while (html.size() < (8u << 20)) {
    if (page == kPictures)
      html += "<img src=\"data:image/jpeg;base64," + Base64(Photo(100000, seed++)) + "\">";
    else
      html += page == kWithCommas ? "<img src=\"data:image/," : "<img src=\"data:image/";
  }
  return html;
}

const char* Name(Page page) {
  return page == kWithoutCommas ? "without commas" : page == kWithCommas ? "with commas (anchor)" : "pictures";
}

struct Folder {
  Folder() : path(boost::filesystem::unique_path(boost::filesystem::temp_directory_path() / "lp-takeout-%%%%%%").string()) {}
  ~Folder() {
    boost::system::error_code ec;
    boost::filesystem::remove_all(path, ec);
  }
  std::string path;
};

void BM_TakeOutOfPage(benchmark::State& state) {
  const Page page = static_cast<Page>(state.range(0));
  const std::string html = Html(page);
  Folder folder;
  const ProjectImages images(folder.path);
  for (auto _ : state) {
    std::string text = html;
    benchmark::DoNotOptimize(images.TakeOutInline(text));
  }
  state.SetLabel(Name(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_TakeOutOfPage)->Arg(kWithoutCommas)->Arg(kWithCommas)->Arg(kPictures)->Unit(benchmark::kMillisecond);

void BM_TakeOutOfProjectFile(benchmark::State& state) {
  const Page page = static_cast<Page>(state.range(0));
  Json::Value project(Json::objectValue);
  project["pages"][0]["name"] = "Index";
  project["pages"][0]["html"] = Html(page);
  const std::string json = WriteJson(project);
  project = Json::Value();
  Folder folder;
  const std::string staged = folder.path + "/staged";
  const std::string file = folder.path + "/project.wvxp";
  boost::filesystem::create_directories(staged);
  std::ofstream(staged + "/project.json", std::ios::binary) << json;
  if (!ZipArchiver().Zip(file, staged)) return state.SkipWithError("not zipped");
  const ProjectImages images(folder.path);
  for (auto _ : state) {
    ProjectJsonReader reader;
    if (reader.Read(file, images, {json.size(), SIZE_MAX, SIZE_MAX}) != ProjectJsonReader::Result::Read)
      state.SkipWithError("not read");
    benchmark::DoNotOptimize(reader.Text());
  }
  state.SetLabel(Name(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_TakeOutOfProjectFile)->Arg(kWithoutCommas)->Arg(kWithCommas)->Arg(kPictures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
