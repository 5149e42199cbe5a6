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

inline CURL* easy_init() {
  const Functions& f = Library();
  return f.easy_init ? f.easy_init() : nullptr;
}
// The value goes on as it would to curl_easy_setopt itself (a long, a
// pointer, a curl_off_t or a callback).
template <class T>
CURLcode easy_setopt(CURL* handle, CURLoption option, T value) {
  const Functions& f = Library();
  return f.easy_setopt ? f.easy_setopt(handle, option, value) : CURLE_FAILED_INIT;
}
inline CURLcode easy_perform(CURL* handle) {
  const Functions& f = Library();
  return f.easy_perform ? f.easy_perform(handle) : CURLE_FAILED_INIT;
}
template <class T>
CURLcode easy_getinfo(CURL* handle, CURLINFO info, T out) {
  const Functions& f = Library();
  return f.easy_getinfo ? f.easy_getinfo(handle, info, out) : CURLE_FAILED_INIT;
}
inline void easy_cleanup(CURL* handle) {
  const Functions& f = Library();
  if (handle && f.easy_cleanup) f.easy_cleanup(handle);
}
inline void easy_reset(CURL* handle) {
  const Functions& f = Library();
  if (handle && f.easy_reset) f.easy_reset(handle);
}
inline CURL* easy_duphandle(CURL* handle) {
  const Functions& f = Library();
  return f.easy_duphandle ? f.easy_duphandle(handle) : nullptr;
}
inline char* easy_escape(CURL* handle, const char* text, int length) {
  const Functions& f = Library();
  return f.easy_escape ? f.easy_escape(handle, text, length) : nullptr;
}
inline void free(void* pointer) {
  const Functions& f = Library();
  if (pointer && f.free) f.free(pointer);
}
inline curl_slist* slist_append(curl_slist* list, const char* text) {
  const Functions& f = Library();
  return f.slist_append ? f.slist_append(list, text) : nullptr;
}
inline void slist_free_all(curl_slist* list) {
  const Functions& f = Library();
  if (list && f.slist_free_all) f.slist_free_all(list);
}

}  // namespace curllib
