// The project.json of an older project file whose page holds its pictures
// inline, each its first bytes followed by zeros: a few KiB in the archive,
// however many megabytes of base64 it inflates to.
#pragma once

#include "PictureBytes.h"
#include "RawZip.h"

#include <string>
#include <utility>
#include <vector>

namespace rawzip {

// One picture a paragraph, each first[i] (made up to whole base64 groups
// with zeros) and then `base64Mebibytes` MiB of base64 zeros, three bytes
// of picture to four characters.
inline Entry InlineZerosProjectJson(const std::vector<std::string>& firsts, uint32_t base64Mebibytes) {
  const std::string zeros(1 << 20, 'A');
  std::vector<std::pair<std::string, uint32_t>> pieces;
  std::string text = R"({"layout_name":"Inline","pages":[{"name":"Index","headerContent":"","html":"<h1>Inline</h1>)";
  for (const std::string& first : firsts) {
    std::string head = first;
    head.resize((head.size() + 2) / 3 * 3, '\0');
    pieces.push_back({text + R"(<p><img src=\"data:image/png;base64,)" + picturetest::Base64(head), 1});
    pieces.push_back({zeros, base64Mebibytes});
    text = R"(\" alt=\"\"></p>)";
  }
  pieces.push_back({text + R"("}]})", 1});
  return Repeats("project.json", pieces);
}

}  // namespace rawzip
