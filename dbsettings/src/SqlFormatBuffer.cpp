/*
 * Owns one text made by sqlite3_vmprintf. Each Format or FormatV first frees the previous text
 * with sqlite3_free, so a pointer returned by an earlier call becomes invalid at that point.
 */
#include "SqlFormatBuffer.h"

#include <sqlite3.h>

SqlFormatBuffer::SqlFormatBuffer() : m_text(nullptr) {}

SqlFormatBuffer::~SqlFormatBuffer() { Clear(); }

const char* SqlFormatBuffer::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* text = FormatV(format, args);
  va_end(args);
  return text;
}

const char* SqlFormatBuffer::FormatV(const char* format, va_list args) {
  Clear();
  m_text = sqlite3_vmprintf(format, args);
  return m_text;
}

void SqlFormatBuffer::Clear() {
  if (m_text) {
    sqlite3_free(m_text);
    m_text = nullptr;
  }
}
