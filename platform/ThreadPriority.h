// The priority of the program's background threads: the copies' pool, the
// open's, save's and export's work. Each runs below the interface thread,
// as the picture helpers do (PictureDecoder's kHelperNice is this value),
// so that a paint or an answer to the window manager never waits behind
// the program's own work on a busy machine.
#pragma once

namespace platform {

// How much nicer than the interface a background thread runs.
constexpr int kBackgroundNice = 5;

// Lowers the calling thread (only it: Linux gives each thread its own
// nice value) to kBackgroundNice above the process's, once; later calls
// on the same thread do nothing.
void RunBelowTheInterface();

}  // namespace platform
