// Project files of zero-filled BMPs, as users receive them: a few megabytes
// of file that inflate to gigabytes (2000 x 2000 is 12 MB a picture), the
// pictures kept in the file as the program keeps them
// ("images/<sha-256>.bmp"), made at test time.
#pragma once

#include "core/Sha256.h"
#include "text/JsonText.h"

#include <zip.h>

#include <cstdint>
#include <string>

namespace bmpproject {

inline std::string Le16(uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string Le32(uint32_t v) { return Le16(v & 0xffff) + Le16(v >> 16); }

// A 24-bit BMP of side x side whose pixels are all zero; seed sits in its
// resolution field, so that each seed has bytes (and a name) of its own.
inline std::string ZeroBmp(uint32_t side, uint32_t seed) {
  const uint32_t row = (side * 3 + 3) / 4 * 4;
  const uint32_t pixels = row * side;
  std::string out = "BM" + Le32(54 + pixels) + Le32(0) + Le32(54) + Le32(40) + Le32(side) + Le32(side) + Le16(1) +
                    Le16(24) + Le32(0) + Le32(pixels) + Le32(2835 + seed) + Le32(2835) + Le32(0) + Le32(0);
  out.resize(54 + pixels, '\0');
  return out;
}

// Writes a project file of one page showing count such BMPs. False when it
// could not be written.
inline bool Write(const std::string& path, int count, uint32_t side, const std::string& layoutName) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  const auto add = [&](const std::string& name, const std::string& bytes) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_BEST_SPEED, bytes.size() > 0xffffffffu) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  };
  std::string html = "<div class=\"qs-container\">";
  for (int i = 0; i < count; ++i) {
    const std::string bytes = ZeroBmp(side, static_cast<uint32_t>(i));
    const std::string address = "images/" + Sha256::Of(bytes.data(), bytes.size()) + ".bmp";
    html += "<div class=\"qs-row\"><div class=\"qs-col qs-span-12\"><img src=\"" + address + "\"></div></div>";
    add(address, bytes);
  }
  html += "</div>";
  Json::Value project(Json::objectValue);
  project["layout_name"] = layoutName;
  project["framework"] = "quernstone";
  Json::Value& page = project["pages"].append(Json::Value(Json::objectValue));
  page["name"] = "Index";
  page["html"] = html;
  page["headerContent"] = "";
  page["pages"] = Json::Value(Json::arrayValue);
  project["position"].append(0);
  add("project.json", WriteJson(project));
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace bmpproject
