// libcurl, opened when a transfer first needs it rather than by the dynamic
// loader at every start: it brings some fifteen libraries of its own (TLS,
// SSH, LDAP, SASL, RTMP, IDN, HTTP/2) that a start which transfers nothing
// never uses. The functions below are libcurl's own, called through the
// library opened once; until it opens (or when it cannot be opened) they
// fail as libcurl does without memory: no handle, CURLE_FAILED_INIT.
//
// Threads: any thread; the first call opens the library, once.
#pragma once

#include <curl/curl.h>

#include <string>

namespace curllib {

// The opened library's functions; every member null when it could not be
// opened.
struct Functions {
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  void (*easy_reset)(CURL*) = nullptr;
  CURL* (*easy_duphandle)(CURL*) = nullptr;
  char* (*easy_escape)(CURL*, const char*, int) = nullptr;
  void (*free)(void*) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
};

// Opens the library on the first call; the same table afterwards.
const Functions& Library();
// True when the library is open; otherwise error (when given) says why.
bool Available(std::string* error = nullptr);

// Calls the opened library's fn with args; otherwise while it is not open.
template <class R, class Fn, class... Args>
R Call(Fn Functions::*fn, R otherwise, Args... args) {
  const Fn f = Library().*fn;
  return f ? f(args...) : otherwise;
}
// Calls the opened library's fn on what, unless what is null.
template <class Fn, class T>
void Release(Fn Functions::*fn, T* what) {
  const Fn f = Library().*fn;
  if (what && f) f(what);
}

inline CURL* easy_init() { return Call(&Functions::easy_init, static_cast<CURL*>(nullptr)); }
// The value goes on as it would to curl_easy_setopt itself (a long, a
// pointer, a curl_off_t or a callback).
template <class T>
CURLcode easy_setopt(CURL* handle, CURLoption option, T value) {
  return Call(&Functions::easy_setopt, CURLE_FAILED_INIT, handle, option, value);
}
inline CURLcode easy_perform(CURL* handle) { return Call(&Functions::easy_perform, CURLE_FAILED_INIT, handle); }
template <class T>
CURLcode easy_getinfo(CURL* handle, CURLINFO info, T out) {
  return Call(&Functions::easy_getinfo, CURLE_FAILED_INIT, handle, info, out);
}
inline void easy_cleanup(CURL* handle) { Release(&Functions::easy_cleanup, handle); }
inline void easy_reset(CURL* handle) { Release(&Functions::easy_reset, handle); }
inline CURL* easy_duphandle(CURL* handle) {
  return Call(&Functions::easy_duphandle, static_cast<CURL*>(nullptr), handle);
}
inline char* easy_escape(CURL* handle, const char* text, int length) {
  return Call(&Functions::easy_escape, static_cast<char*>(nullptr), handle, text, length);
}
inline void free(void* pointer) { Release(&Functions::free, pointer); }
inline curl_slist* slist_append(curl_slist* list, const char* text) {
  return Call(&Functions::slist_append, static_cast<curl_slist*>(nullptr), list, text);
}
inline void slist_free_all(curl_slist* list) { Release(&Functions::slist_free_all, list); }

}  // namespace curllib
