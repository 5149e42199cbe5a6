// A stand-in for the program's picture helper (loomstead-picture), speaking
// its protocol but answering as a test tells it: a picture's bytes holding
// "standin:<how>;" say how, else LOOMSTEAD_STANDIN_ANSWER does, else it
// answers well. The ways (each one a helper taken over may answer):
//   good            a 16 x 16 PNG copy, a small cost;
//   oversized       a 20000 x 20000 PNG as the copy;
//   svg-oversized   the program's SVG wrapper around that PNG;
//   svg-other       an SVG that is no wrapper of the program's;
//   gif             a GIF as the copy;
//   negative        a cost of -2^40, then a good copy;
//   int64min        a cost of INT64_MIN, then a good copy;
//   keep            a good copy, the helper then holding 96 MB at rest;
//   svg-tall        an SVG's size of 1 x 100000 in its header, and the
//                   program's wrapper (of the sizing the program reads)
//                   around a drawing of the size asked, at most 300 x
//                   400000 (16 x 16 when no size was asked);
//   hang            nothing, ever, after the picture's bytes;
//   file            the bytes of the file LOOMSTEAD_STANDIN_ANSWER_FILE
//                   names: a header's worth first, the rest after the go;
//   cwd             writes the folder it runs in and what it holds to the
//                   file LOOMSTEAD_STANDIN_REPORT names, then answers well.
// Each ask's size and bound ("<width> <height> <bound>") is added to the
// file LOOMSTEAD_STANDIN_ASKS names, when set.

#include "pictures/CopyWrapper.h"
#include "pictures/DecoderProtocol.h"
#include "pictures/SvgRoot.h"
#include "pictures/helper/StdioFrames.h"
#include "tests/common/HeavyPictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

using stdioframes::ReadAll;
using stdioframes::WriteAll;

QByteArray SmallPng(const decoderprotocol::Ask& ask) {
  const int w = ask.scaledWidth > 0 ? std::min(16, int(ask.scaledWidth)) : 16;
  const int h = ask.scaledHeight > 0 ? std::min(16, int(ask.scaledHeight)) : 16;
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(qRgb(200, 40, 40));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, ask.output == decoderprotocol::kJpeg ? "JPG" : "PNG");
  return png;
}

std::string How(const QByteArray& bytes) {
  const int at = bytes.indexOf("standin:");
  if (at >= 0) {
    const int end = bytes.indexOf(';', at);
    if (end > at) return bytes.mid(at + 8, end - at - 8).toStdString();
  }
  const char* how = std::getenv("LOOMSTEAD_STANDIN_ANSWER");
  return how ? how : "good";
}

void Report() {
  const char* path = std::getenv("LOOMSTEAD_STANDIN_REPORT");
  if (!path) return;
  char here[PATH_MAX] = {};
  std::ofstream out(path);
  out << (::getcwd(here, sizeof here) ? here : "?") << "\n";
  if (DIR* folder = ::opendir(".")) {
    while (const dirent* entry = ::readdir(folder))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") out << entry->d_name << "\n";
    ::closedir(folder);
  }
}

void NoteAsk(const decoderprotocol::Ask& ask) {
  const char* path = std::getenv("LOOMSTEAD_STANDIN_ASKS");
  if (!path) return;
  std::ofstream out(path, std::ios::app);
  out << ask.scaledWidth << " " << ask.scaledHeight << " " << ask.bound << "\n";
}

}  // namespace

int main() {
  for (;;) {
    decoderprotocol::Ask ask;
    if (!ReadAll(&ask, sizeof ask) || ask.tag != decoderprotocol::kAsk || ask.bytes > (1u << 30)) return 0;
    QByteArray bytes(static_cast<int>(ask.bytes), Qt::Uninitialized);
    if (!ReadAll(bytes.data(), ask.bytes)) return 0;
    const std::string how = How(bytes);
    NoteAsk(ask);
    if (how == "hang")
      for (;;) ::pause();
    if (how == "cwd") Report();
    if (how == "keep") {
      // 96 MB written to and held: what a helper's heaps may keep of a
      // large drawing.
      static std::vector<char>* kept = new std::vector<char>(96u << 20, 1);
      (void)kept;
    }
    if (how == "file") {
      std::ifstream in(std::getenv("LOOMSTEAD_STANDIN_ANSWER_FILE"), std::ios::binary);
      const std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const size_t first = std::min(answer.size(), sizeof(decoderprotocol::Header));
      if (!WriteAll(answer.data(), first) || first < sizeof(decoderprotocol::Header)) return 0;
      decoderprotocol::Go go;
      if (!ReadAll(&go, sizeof go)) return 0;
      if (!WriteAll(answer.data() + first, answer.size() - first)) return 0;
      continue;
    }
    decoderprotocol::Header header;
    header.width = how == "svg-tall" ? 1 : 64;
    header.height = how == "svg-tall" ? 100000 : 48;
    header.readable = 1;
    header.cost = how == "negative" ? -(int64_t(1) << 40) : how == "int64min" ? INT64_MIN : 100000;
    if (!WriteAll(&header, sizeof header)) return 0;
    decoderprotocol::Go go;
    if (!ReadAll(&go, sizeof go) || go.tag != decoderprotocol::kGo) return 0;
    if (go.share == 0) continue;
    QByteArray copy;
    decoderprotocol::Copy answer;
    if (how == "oversized" || how == "svg-oversized") {
      const std::string png = heavy::ZeroPng(20000, 20000, 0, 8);
      copy = QByteArray(png.data(), static_cast<int>(png.size()));
      if (how == "svg-oversized") {
        copy = copywrapper::Write({"100", "100", "0 0 100 100", QByteArray(), QRectF(0, 0, 100, 100)}, copy);
        answer.svg = 1;
      }
    } else if (how == "svg-tall") {
      const int w = ask.scaledWidth > 0 ? std::min(300, int(ask.scaledWidth)) : 16;
      const int h = ask.scaledHeight > 0 ? std::min(400000, int(ask.scaledHeight)) : 16;
      const std::string png = heavy::ZeroPng(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0, 8);
      copy = copywrapper::Write(SvgRoot(bytes).sizing(), QByteArray(png.data(), static_cast<int>(png.size())));
      answer.svg = 1;
    } else if (how == "svg-other") {
      copy = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
             "<image width=\"100\" height=\"100\" href=\"file:///etc/passwd\"/></svg>";
      answer.svg = 1;
    } else if (how == "gif") {
      const std::string gif = heavy::OneColourGif(16, 16);
      copy = QByteArray(gif.data(), static_cast<int>(gif.size()));
    } else {
      copy = SmallPng(ask);
      answer.jpeg = ask.output == decoderprotocol::kJpeg ? 1 : 0;
    }
    answer.bytes = static_cast<uint32_t>(copy.size());
    if (!WriteAll(&answer, sizeof answer) || !WriteAll(copy.constData(), static_cast<size_t>(copy.size()))) return 0;
  }
}
