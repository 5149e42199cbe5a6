// Runs a function on the GUI thread for a worker thread that waits for it:
// the reports of the publish steps reach the dialogs, the project model and
// the settings store only there. The shell installs how a function is
// posted to its event loop; without that the function runs on the caller's
// thread.
//
// Threads: Run() from any thread; the caller must hold no lock that the GUI
// thread may wait for. Close() on the GUI thread: every waiting worker
// returns at once and later calls from other threads run nothing, so a
// shutdown that joins the workers never waits for a call that the loop will
// no longer serve. The shared state's lock guards the closed flag and the
// pending calls and is never held while a function runs; a posted call
// that runs after this object is gone finds only the shared state.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class GuiCall {
 public:
  // Posts a function to the GUI thread's event loop; false when it cannot.
  using Poster = std::function<bool(std::function<void()>)>;
  using ThreadTest = std::function<bool()>;

  GuiCall();
  ~GuiCall();
  GuiCall(const GuiCall&) = delete;
  GuiCall& operator=(const GuiCall&) = delete;

  void Install(Poster poster, ThreadTest isGuiThread);
  // Runs fn on the GUI thread and waits until it has run; directly when the
  // caller is the GUI thread or nothing is installed. false when it did not
  // run (closed, or it could not be posted).
  bool Run(const std::function<void()>& fn);
  void Close();
  bool IsClosed() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};
