// What the program and its picture helper (helper/, the program
// loomstead-picture) say to each other over the helper's stdin and stdout,
// one picture at a time, in the machine's own byte order (both sides run
// on the same machine, built from the same sources):
//   program: Ask, then the picture's bytes;
//   helper:  Header (the picture's own size, and what its decode costs);
//   program: Go (the memory the decode may take, 0: none, the picture is
//            refused);
//   helper:  Copy, then the copy's bytes (none when no copy was made).
#pragma once

#include <cstdint>

namespace decoderprotocol {

constexpr uint32_t kAsk = 0x4b53414c;     // "LASK"
constexpr uint32_t kHeader = 0x5244484c;  // "LHDR"
constexpr uint32_t kGo = 0x5f4f474c;      // "LGO_"
constexpr uint32_t kCopy = 0x5950434c;    // "LCPY"

// The helper's one argument when it is started to be kept at rest: it sets
// up its SVG renderer at its first idle moment (started for a picture, it
// does at its first SVG).
constexpr const char* kPrepareAtRest = "--at-rest";

// What the copy is written as.
enum Output : uint32_t {
  kForEngine = 0,  // a JPEG when it came as one and has no transparency, else a PNG
  kJpeg = 1,
  kPng = 2,
};

struct Ask {
  uint32_t tag = kAsk;
  uint32_t output = kForEngine;
  // The copy's size; 0: the picture's own fitted to bound. An SVG's: the
  // size its own size is shown at, its drawing the area it shows at that
  // scale (fitted to bound).
  int32_t scaledWidth = 0;
  int32_t scaledHeight = 0;
  int32_t bound = 0;
  uint32_t bytes = 0;  // the picture's bytes that follow
  double scale = 1;    // the view's device pixels a CSS pixel: an SVG is drawn at it
};

struct Header {
  uint32_t tag = kHeader;
  int32_t width = 0;  // the picture's own size; 0 when unknown
  int32_t height = 0;
  uint32_t readable = 0;  // 1: a reader here takes it
  int64_t cost = 0;       // the bytes its decode holds at most, as its header tells
};

struct Go {
  uint32_t tag = kGo;
  uint32_t pad = 0;
  int64_t share = 0;  // the bytes the decode may take above the helper's own; 0: none
};

// Why a decode made no copy.
enum Failure : uint32_t {
  kMade = 0,
  kUndecodable = 1,  // a damaged picture, or one no reader takes
  kOutOfMemory = 2,  // the decode reached its share
};

struct Copy {
  uint32_t tag = kCopy;
  uint32_t failure = kMade;
  uint32_t jpeg = 0;   // the copy is a JPEG, else a PNG (or an SVG)
  uint32_t svg = 0;    // the copy is an SVG of the picture's own sizing holding its drawing
  uint32_t bytes = 0;  // the copy's bytes that follow
};

}  // namespace decoderprotocol
