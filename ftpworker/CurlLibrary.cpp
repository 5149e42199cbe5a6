/*
 * Loads libcurl with dlopen on first demand and looks up every function the Functions table needs.
 * The outcome is cached for the whole process behind std::call_once. Library() gives the table,
 * which stays all null when loading or any lookup failed. Available() tells whether loading worked
 * and gives the first error met.
 */
#include "CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace curllib {

namespace {

// The soname of the libcurl the program is built against.
constexpr const char kSoname[] = "libcurl.so.4";

struct Opened {
  Functions functions;
  std::string error;
};

template <class F>
bool Find(void* library, const char* name, F& out, std::string& error) {
  out = reinterpret_cast<F>(dlsym(library, name));
  if (!out && error.empty()) error = std::string("libcurl has no ") + name;
  return out != nullptr;
}

Opened Open() {
  Opened opened;
  // Never closed: handles and callbacks may live until the process ends.
  void* library = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    opened.error = std::string("libcurl cannot be loaded: ") + (why ? why : kSoname);
    return opened;
  }
  Functions f;
  std::string error;
  bool all = Find(library, "curl_easy_init", f.easy_init, error);
  // Find is evaluated before && all, so every lookup still runs after an earlier one has failed.
  all = Find(library, "curl_easy_setopt", f.easy_setopt, error) && all;
  all = Find(library, "curl_easy_perform", f.easy_perform, error) && all;
  all = Find(library, "curl_easy_getinfo", f.easy_getinfo, error) && all;
  all = Find(library, "curl_easy_cleanup", f.easy_cleanup, error) && all;
  all = Find(library, "curl_easy_reset", f.easy_reset, error) && all;
  all = Find(library, "curl_easy_duphandle", f.easy_duphandle, error) && all;
  all = Find(library, "curl_easy_escape", f.easy_escape, error) && all;
  all = Find(library, "curl_free", f.free, error) && all;
  all = Find(library, "curl_slist_append", f.slist_append, error) && all;
  all = Find(library, "curl_slist_free_all", f.slist_free_all, error) && all;
  // A library missing any of them is not used at all.
  if (all)
    opened.functions = f;
  else
    opened.error = error;
  return opened;
}

const Opened& Once() {
  static std::once_flag flag;
  static Opened opened;
  // A failed open is kept as it is and never retried; every later call gets the same result.
  std::call_once(flag, [] { opened = Open(); });
  return opened;
}

}  // namespace

const Functions& Library() { return Once().functions; }

bool Available(std::string* error) {
  const Opened& opened = Once();
  if (error) *error = opened.error;
  return opened.error.empty();
}

}  // namespace curllib
