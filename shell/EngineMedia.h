// The web engine's media framework, set up on a thread of its own at start.
//
// The engine sets the framework up the first time a document's window gets
// a script object (the bridge's publishing, right after an open); on a
// home without its plugin registry yet that set-up starts a process that
// scans the plugins and waits for it: a third of a second of the interface
// thread at the machine's usual load, seconds on a busy one, and no event
// of the window answered meanwhile. Set up here first, the engine's own
// set-up finds it done. The framework calls itself set up before its
// registry is whole, and the engine then looks its players up there: a
// document gets the bridge only once this set-up has ended
// (waitUntilSetUp), which it has long before an open's first document.
//
// Threads: startSetUp(), isSetUp() and waitUntilSetUp() may be called from
// any thread; the set-up runs on a thread of its own, joined when the
// process ends.
#pragma once

class EngineMedia {
 public:
  // Starts the set-up, once a process; later calls do nothing. Without the
  // framework in the process (an engine built without it) nothing runs.
  static void startSetUp();
  // Whether the set-up started here has ended; false when none started.
  static bool isSetUp();
  // Returns once the set-up started here has ended; at once when none did.
  static void waitUntilSetUp();
};
