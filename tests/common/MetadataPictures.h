// Real pictures whose files are mostly something other than pixels, as
// image editors and animators write them: a JPEG carrying megabytes of an
// editor's XMP history (extended-XMP segments), a PNG with the same history
// in an iTXt chunk, a GIF whose one frame is shown hundreds of times. They
// decode as their headers say, and their files deflate a hundred fold and
// more. Link Qt Gui and zlib.
#pragma once

#include "HeavyPictures.h"
#include "LyingPictures.h"
#include "PictureBytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdint>
#include <random>
#include <string>

namespace metadatapictures {

// The history an image editor keeps of every document a picture came from:
// a few dozen events, the text repeated until it holds bytes bytes.
inline std::string XmpHistory(size_t bytes) {
  std::string events;
  for (unsigned i = 0; i < 40; ++i)
    events += "<rdf:li stEvt:action=\"saved\" stEvt:instanceID=\"xmp.iid:" + std::to_string(1000000 + i) +
              "\" stEvt:when=\"2014-03-0" + std::to_string(i % 9 + 1) +
              "T10:12:44+01:00\" stEvt:softwareAgent=\"Photo Editor CC (Macintosh)\" stEvt:changed=\"/\"/>";
  std::string out =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\"><xmpMM:History><rdf:Seq>";
  while (out.size() < bytes) out += events;
  out.resize(bytes);
  return out;
}

// A photo-like picture (a gradient) in a format Qt writes.
inline std::string Gradient(int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, QColor(200, 80, 40));
  gradient.setColorAt(1, QColor(40, 80, 200));
  painter.fillRect(image.rect(), gradient);
  painter.end();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return out.toStdString();
}

// A JPEG of width x height whose XMP names an extended XMP of historyBytes,
// carried in APP1 segments of at most 65,400 bytes each after the start of
// the image, as editors write it.
inline std::string JpegWithXmpHistory(int width, int height, size_t historyBytes) {
  std::string jpeg = Gradient(width, height, "JPG");
  const std::string guid(32, 'A');
  const std::string main = std::string("http://ns.adobe.com/xap/1.0/", 29) +
                           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description "
                           "xmpNote:HasExtendedXMP=\"" + guid + "\"/></rdf:RDF></x:xmpmeta>";
  std::string segments = picturetest::JpegSegment(0xe1, main);
  const std::string history = XmpHistory(historyBytes);
  static const size_t kChunk = 65400;
  for (size_t at = 0; at < history.size(); at += kChunk)
    segments += picturetest::JpegSegment(
        0xe1, std::string("http://ns.adobe.com/xmp/extension/", 35) + guid +
                  picturetest::Be32(static_cast<uint32_t>(history.size())) +
                  picturetest::Be32(static_cast<uint32_t>(at)) + history.substr(at, kChunk));
  jpeg.insert(2, segments);
  return jpeg;
}

// A PNG of width x height with the history in an iTXt chunk ahead of its
// pixels, where editors put their XMP.
inline std::string PngWithXmpHistory(int width, int height, size_t historyBytes) {
  std::string png = Gradient(width, height, "PNG");
  const std::string chunk = picturetest::lying::PngChunk(
      "iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + XmpHistory(historyBytes));
  png.insert(8 + 25, chunk);  // after the signature and IHDR
  return png;
}

// An animated GIF of width x height whose one frame of noise (256 colours)
// is shown times times, each with its own delay block, looping.
inline std::string RepeatedFrameGif(int width, int height, int times) {
  std::string palette;
  for (int i = 0; i < 256; ++i) palette += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 7)};
  std::string pixels(static_cast<size_t>(width) * height, '\0');
  std::mt19937 gen(11);
  for (char& p : pixels) p = static_cast<char>(gen() & 0xff);
  const auto pixelAt = [&pixels](uint64_t i) { return static_cast<unsigned char>(pixels[i]); };
  const std::string frame = std::string("\x21\xf9\x04\x04\x0a\x00\x00\x00", 8) + "," + picturetest::Le16(0) +
                            picturetest::Le16(0) + picturetest::Le16(width) + picturetest::Le16(height) +
                            std::string(1, '\0') + heavy::GifLzw(pixels.size(), pixelAt, 8);
  std::string gif = "GIF89a" + picturetest::Le16(width) + picturetest::Le16(height) + std::string("\xf7\x00\x00", 3) +
                    palette + std::string("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (int i = 0; i < times; ++i) gif += frame;
  return gif + ";";
}

}  // namespace metadatapictures
