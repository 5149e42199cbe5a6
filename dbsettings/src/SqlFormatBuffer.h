// A text filled by SQLite's own printf, for building SQL texts. Besides "%s"
// and "%d", "%Q" writes a text as a single-quoted SQL literal with embedded
// quotes doubled (a null pointer gives NULL), and "%w" doubles double quotes
// for an identifier written inside "...".
//
// Threads: a plain value object; no lock inside.
#pragma once

#include <cstdarg>

class SqlFormatBuffer {
 public:
  SqlFormatBuffer();
  SqlFormatBuffer(const SqlFormatBuffer&) = delete;
  SqlFormatBuffer& operator=(const SqlFormatBuffer&) = delete;
  ~SqlFormatBuffer();

  // The returned text stays valid until the next Format, Clear or the
  // buffer's end. Null only when SQLite runs out of memory.
  const char* Format(const char* format, ...);
  const char* FormatV(const char* format, va_list args);
  void Clear();

  const char* Text() const { return m_text; }
  operator const char*() const { return m_text; }

 private:
  char* m_text;
};
