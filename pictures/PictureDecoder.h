// The program's side of its picture helpers (loomstead-picture): a
// received picture is decoded in a helper process, never in the program,
// so that a header that understates what a reader allocates costs the
// helper its decode, not the program its memory. Each decode first takes
// its share of the DecodeBudget (its header's estimate); the helper is
// held to that share by the system, and a decode that fails on it is tried
// once more in a fresh helper with the whole budget to itself, so that a
// real picture is never lost to its header's estimate. A decode that runs
// past the time limit, crashes or passes its share ends its helper; the
// next picture gets a new one. No helper (not installed): every picture
// gets its box. Helpers are kept and reused, a few at most.
//
// Threads: decode() may be called from any thread but the interface's
// (it waits for a helper), several at once; m_mutex guards the idle
// helpers and their count, and is never held while talking to a helper.
#pragma once

#include "DecoderProtocol.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <sys/types.h>

class PictureDecoder {
 public:
  // The longest a helper may take over one picture's decode.
  static constexpr int kTimeLimitMs = 20000;

  explicit PictureDecoder(int timeLimitMs = kTimeLimitMs);
  void setTimeLimit(int ms) { m_timeLimitMs = ms; }
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // The program's decoder.
  static PictureDecoder& Shared();
  // The helper program: LOOMSTEAD_PICTURE_HELPER when set, else
  // loomstead-picture beside the running program.
  static QString HelperPath();

  struct Answer {
    QByteArray bytes;  // the copy; empty when none was made
    bool jpeg = false;  // the copy is a JPEG, else a PNG (or an SVG)
    bool svg = false;   // the copy is an SVG of the picture's own sizing holding its drawing
    QSize own;          // the picture's own size; invalid when unknown
  };
  // The copy of the picture in bytes at scaled (its own size fitted to
  // bound when scaled is not valid), written as output asks; an SVG is
  // drawn at scale device pixels a CSS pixel.
  Answer decode(const QByteArray& bytes, QSize scaled, int bound, decoderprotocol::Output output,
                double scale = 1.0);

  // Starts the helpers now, up to the most that run at once, so that the
  // first pictures find them ready (a page of photos asks for a copy on
  // every worker at once).
  void warmUp();
  // Helpers started so far, and those running now.
  int started() const;
  int running() const;

 private:
  struct Helper {
    pid_t pid = -1;
    int socket = -1;
  };
  // How one attempt at a decode ended.
  enum class Outcome { Made, Undecodable, Refused, OutOfMemory, Lost, TimedOut };

  Outcome attempt(Helper& helper, const QByteArray& bytes, QSize scaled, int bound, decoderprotocol::Output output,
                  double scale, bool wholeBudget, Answer* answer);
  // An idle helper, or a new one; pid -1 when none can be started.
  Helper take();
  // Back to the idle helpers, or ended (kill and reap) when not keep.
  void give(Helper helper, bool keep);
  Helper start();
  static void End(Helper helper);

  std::atomic<int> m_timeLimitMs;
  const int m_most;  // helpers at once
  mutable std::mutex m_mutex;
  std::condition_variable m_idleChanged;
  std::vector<Helper> m_idle;
  int m_running = 0;
  int m_started = 0;
};
