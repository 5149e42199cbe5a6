// The program's side of its picture helpers (loomstead-picture): a
// received picture is decoded in a helper process, never in the program,
// so that a header that understates what a reader allocates costs the
// helper its decode, not the program its memory. Each decode first takes
// its share of the DecodeBudget (its header's estimate); the helper is
// held to that share by the system, and a decode that fails on it is tried
// once more in a fresh helper with the whole budget to itself, so that a
// real picture is never lost to its header's estimate. No helper (not
// installed): every picture gets its box, and the user is told once.
//
// A helper is the process a hostile picture may have taken over, so
// nothing it answers is taken as told: a cost below 0 or past the budget,
// a copy of another kind than asked, larger than asked (read by the
// program's own header reader), or an SVG that is not the program's own
// wrapper (CopyWrapper) of the sizing the program reads (SvgRoot) ends it
// as lost, and the picture gets its box. An SVG's size is the program's own
// reading of its root, never the helper's word.
//
// Time: a picture waits at most the time limit for its copy, its retry
// and its waits for a helper and for its share included; a helper whose
// CPU time stops growing (stuck), or passes the CPU limit, is ended sooner.
// The machine being busy costs no picture: a decode that gets its CPU
// slowly is left to work until the picture's time is up, far past what a
// real picture needs on a loaded machine. An SVG's drawing has a bound of
// its own (decodelimits::kDrawCpuSeconds and kDrawMs), past which it is
// boxed saying so; once slow, it holds its helper and its caller's thread
// (StepAside), but the pictures after it get helpers of their own (as many
// more as run at once, at most). The same bytes asked for the
// same copy while it is being made, or once it was, get that copy: a copy
// is found by the SHA-256 of the picture's bytes, or by the one its caller
// knows them by (a picture of the project's "images", checked against its
// name when it was taken in), and their size.
// stop() ends every running helper and every wait at once (the exit).
//
// Helpers start when a picture needs one (or warmUp() is asked), up to the
// most that run at once, below the interface's priority (kHelperNice);
// past the few kept at rest, a helper idle for a while is ended, so that
// a page of photos leaves no row of helpers holding their memory.
//
// Threads: decode() may be called from any thread but the interface's
// (it waits for a helper), several at once; m_mutex guards the helpers and
// their count, m_madeMutex the copies made and on their way; neither is
// held while talking to a helper. The object's own thread (started with
// the first helper given back, joined by the destructor) ends the helpers
// idle past their time, and one at rest that holds too much.
#pragma once

#include "DecoderProtocol.h"
#include "platform/ThreadPriority.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

class PictureDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  // The longest a picture waits for its copy, retries included.
  static constexpr int kTimeLimitMs = 90000;
  // A helper whose CPU time has not grown for this long is stuck.
  static constexpr int kStuckMs = 15000;
  // The helpers kept at rest, and how long one more stays idle before it
  // is ended.
  static constexpr int kKeptIdle = 4;
  static constexpr int kIdleMs = 5000;
  // A helper given back holding more than this (resident) is ended: at
  // rest one holds 18 to 27 MB.
  static constexpr long long kMostAtRestBytes = 64ll << 20;
  // A picture (not an SVG) of at most this many pixels, an icon or a
  // thumbnail, is decoded and its copy written in less time than a helper
  // takes to start and load its readers: it waits for one of the helpers
  // kept at rest rather than start another (a page of 200 icons would
  // otherwise start as many helpers as run at once, to no gain).
  static constexpr long long kQuickPixels = 512 * 512;
  // The nice value helpers run at: the interface comes first, as it does
  // before the program's own background threads.
  static constexpr int kHelperNice = platform::kBackgroundNice;

  explicit PictureDecoder(int timeLimitMs = kTimeLimitMs);
  void setTimeLimit(int ms) { m_timeLimitMs = ms; }
  void setStuckLimit(int ms) { m_stuckMs = ms; }
  // kept helpers stay at rest; one more is ended once idle for idleMs.
  void setIdleLimit(int kept, int idleMs);
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // The program's decoder.
  static PictureDecoder& Shared();
  // The helper program: LOOMSTEAD_PICTURE_HELPER when set, else
  // loomstead-picture beside the running program.
  static QString HelperPath();
  // Told once a run, from any thread, when no helper can be started: the
  // helper's path and why. Set before or after it happened; nullptr: none.
  static void SetHelperMissingNotice(std::function<void(const QString& path, const QString& reason)> notice);

  struct Answer {
    QByteArray bytes;  // the copy; empty when none was made
    bool jpeg = false;  // the copy is a JPEG, else a PNG (or an SVG)
    bool svg = false;   // the copy is an SVG of the picture's own sizing holding its drawing
    QSize own;          // the picture's own size (an SVG's by the program's own reading); invalid when unknown
    QString why;        // with no copy: why, when the box should say (a drawing that took too long)
    // No copy, for the bytes themselves: a helper found them damaged, or of
    // no kind its readers take (else no copy was made for a helper's sake:
    // none, or past its time or its memory).
    bool undecodable = false;
  };

  // Set by a pool's job around its decodes: while a slow drawing holds the
  // job's thread, leave is called (the pool starts another thread for the
  // pictures after it: QThreadPool::releaseThread), and rejoin once it
  // ends (reserveThread).
  class StepAside {
   public:
    StepAside(std::function<void()> leave, std::function<void()> rejoin);
    ~StepAside();
    StepAside(const StepAside&) = delete;
    StepAside& operator=(const StepAside&) = delete;

   private:
    friend class PictureDecoder;
    std::function<void()> m_leave, m_rejoin;
    const StepAside* m_outer;
  };
  // The copy of the picture in bytes at scaled (its own size fitted to
  // bound when scaled is not valid), written as output asks; an SVG is
  // drawn at scale device pixels a CSS pixel. sha256: the SHA-256 of bytes
  // (64 lower-case hex digits) when the caller knows it for certain (a
  // picture of the project's "images", checked against its name when it
  // was taken in): the bytes are not hashed again to find their copy.
  // Anything else there is not taken as one, and the bytes are hashed.
  Answer decode(const QByteArray& bytes, QSize scaled, int bound, decoderprotocol::Output output,
                double scale = 1.0, const std::string& sha256 = std::string());

  // Whether a helper's copy of picture is what was asked for: its kind (a
  // PNG, or a JPEG where a JPEG may be; an SVG only as the program's own
  // wrapper of a PNG, for a picture the program reads as an SVG, of the
  // sizing it reads) and its size: an SVG's drawing no larger than
  // SvgRoot::drawingSize makes it of the program's reading (the helper
  // draws at that size), another copy within scaled fitted to bound
  // (decodelimits::CopySize), or a screenful of bound, or the picture's
  // own size.
  static bool IsAsked(const QByteArray& picture, const Answer& copy, QSize scaled, int bound,
                      decoderprotocol::Output output, double scale = 1.0);

  // Starts the helpers kept at rest now (up to the most that run at once),
  // so that the first pictures find them ready; the rest start as pictures
  // need them.
  void warmUp();
  // The most helpers that run at once.
  int most() const { return m_most; }
  // Helpers started so far, and those running now.
  int started() const;
  int running() const;
  // When the helper idle the longest beyond those kept at rest is ended;
  // Clock::time_point::max() while none is beyond them.
  Clock::time_point nextIdleEnd() const;
  // Helpers at rest whose memory has been looked at, once idle for their
  // time (one holding too much is ended then).
  int restChecked() const;
  // Decodes tried again with the whole budget (their share passed, or
  // their helper ended), so far.
  int retried() const;
  // Pictures whose bytes were hashed to find their copy, so far.
  int hashed() const { return m_hashed.load(); }

  // Ends every helper at work and every wait (for a helper, for a share,
  // for a copy on its way): each decode returns at once, its picture
  // boxed, as do all decodes until as many resume() as stop() were called.
  // The copies kept for pictures asked again are dropped.
  void stop();
  void resume();
  // Between a stop() and its resume(): what reads a picture for a decode
  // ends its read.
  bool stopped() const { return m_stopped.load() > 0; }

 private:
  struct Helper {
    pid_t pid = -1;
    int socket = -1;
    Clock::time_point idleSince;  // when it was last given back
    bool restChecked = false;     // its size at rest was looked at since
  };
  // How one attempt at a decode ended.
  enum class Outcome { Made, Undecodable, Refused, OutOfMemory, Lost, TimedOut, Stopped, Untrusted };
  // What one picture's copy is waiting on, shared by all who asked for it.
  struct Making {
    bool done = false;
    Answer answer;
  };

  Outcome attempt(Helper& helper, const QByteArray& bytes, QSize scaled, int bound, decoderprotocol::Output output,
                  double scale, bool wholeBudget, bool drawing, Clock::time_point deadline, Answer* answer);
  // One slow drawing's helper and thread stepped aside, until it ends.
  class Aside {
   public:
    explicit Aside(PictureDecoder* decoder) : m_decoder(decoder) {}
    ~Aside();
    void stepAside();

   private:
    PictureDecoder* m_decoder;
    const StepAside* m_thread = nullptr;
    bool m_aside = false;
  };
  Answer make(const QByteArray& bytes, QSize scaled, int bound, decoderprotocol::Output output, double scale,
              bool* keep);
  // An idle helper, or a new one; pid -1 when none can be started, or by
  // deadline, or while stopped. A quick picture starts none past those
  // kept at rest: it waits for one of them.
  Helper take(Clock::time_point deadline, bool quick);
  // Back to the idle helpers, or ended (kill and reap) when not keep.
  void give(Helper helper, bool keep);
  // atRest: one of those kept at rest (warmUp), which prepares its SVG
  // renderer while it waits.
  Helper start(bool atRest);
  void end(Helper helper);
  // The object's thread: ends the helpers idle past their time beyond
  // those kept, until the destructor.
  void endIdle();
  // Starts that thread once there is an idle helper;
  // with m_mutex held.
  void endIdleLocked();
  Clock::time_point nextIdleEndLocked() const;
  // The key of a copy of bytes asked for so.
  std::string keyOf(const QByteArray& bytes, QSize scaled, int bound, decoderprotocol::Output output, double scale,
                    const std::string& sha256);

  std::atomic<int> m_timeLimitMs;
  std::atomic<int> m_stuckMs{kStuckMs};
  std::atomic<int> m_stopped{0};
  std::atomic<int> m_hashed{0};
  const int m_most;  // helpers at once
  mutable std::mutex m_mutex;
  std::condition_variable m_idleChanged;
  std::vector<Helper> m_idle;  // the longest idle first
  int m_keptIdle = kKeptIdle;
  int m_idleMs = kIdleMs;
  bool m_closing = false;
  std::condition_variable m_endIdleChanged;
  std::thread m_endIdle;
  std::set<pid_t> m_busy;  // helpers at work, not reaped yet
  int m_running = 0;
  int m_aside = 0;  // of those running, helpers of slow drawings, which leave their place to others
  int m_started = 0;
  int m_retried = 0;

  // Copies made (the most recent last, within kMadeBytes) and on their way.
  std::mutex m_madeMutex;
  std::condition_variable m_madeChanged;
  std::map<std::string, std::shared_ptr<Making>> m_making;
  std::list<std::pair<std::string, Answer>> m_made;
  qint64 m_madeBytes = 0;
};
