#include "JsonQuickReader.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <string>

#include "JsonRuns.h"
#include "Utf8Cut.h"

namespace {

// Deeper documents go to the library, which has its own limit.
constexpr int kMaxDepth = 256;

// Qt sets LC_NUMERIC from the environment, and strtod follows it: under a
// decimal comma "16.0" would stop at the point. Numbers are read in the C
// locale, made once and never freed.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Four hex digits after "\u", written as UTF-8. Surrogates go to the
// library, which pairs them its own way.
bool CodePoint(const char*& p, char*& out) {
  unsigned code = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = *p++;
    code <<= 4;
    if (c >= '0' && c <= '9')
      code += static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      code += static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      code += static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
  }
  if (code >= 0xD800 && code <= 0xDFFF) return false;
  // At most three bytes for the six of the escape.
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return true;
}

// The escape whose backslash is just before q, written to out (at most
// three bytes); q then points past it. False for an escape the library
// reads its own way or not at all.
bool DecodeEscape(const char*& q, const char* end, char*& out) {
  if (q == end) return false;
  switch (*q++) {
    case '"':
      *out++ = '"';
      return true;
    case '/':
      *out++ = '/';
      return true;
    case '\\':
      *out++ = '\\';
      return true;
    case 'b':
      *out++ = '\b';
      return true;
    case 'f':
      *out++ = '\f';
      return true;
    case 'n':
      *out++ = '\n';
      return true;
    case 'r':
      *out++ = '\r';
      return true;
    case 't':
      *out++ = '\t';
      return true;
    case 'u':
      return end - q >= 4 && CodePoint(q, out);
    default:
      return false;
  }
}

// Decodes the text whose opening quote is at p into out, which has room for
// end - p bytes; p then points past the closing quote. Bytes other than
// escapes are taken as they are, control characters included, as the
// library does.
bool DecodeText(const char*& p, const char* end, char* out, size_t& size) {
  char* const begin = out;
  const char* q = p + 1;
  for (;;) {
    const char* run = q;
    q = jsonruns::ReadableRunEnd(q, end);
    std::char_traits<char>::copy(out, run, static_cast<size_t>(q - run));
    out += q - run;
    if (q == end) return false;
    if (*q++ == '"') break;
    if (!DecodeEscape(q, end, out)) return false;
  }
  p = q;
  size = static_cast<size_t>(out - begin);
  return true;
}

class Reader {
 public:
  Reader(const char* begin, const char* end, JsonQuickReader::Integers integers)
      : m_begin(begin), m_p(begin), m_end(end), m_integers(integers) {}

  bool Document(Json::Value& out) {
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    return m_p == m_end;
  }

 private:
  bool At(char c) const { return m_p != m_end && *m_p == c; }

  void SkipSpace() {
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
  }

  bool Value(Json::Value& out, int depth) {
    if (m_p == m_end) return false;
    switch (*m_p) {
      case '{':
        return Object(out, depth + 1);
      case '[':
        return Array(out, depth + 1);
      case '"':
        return StringValue(out);
      case 't':
        return Literal("true", 4, Json::Value(true), out);
      case 'f':
        return Literal("false", 5, Json::Value(false), out);
      case 'n':
        return Literal("null", 4, Json::Value(), out);
      default:
        return Number(out);
    }
  }

  bool Literal(const char* word, size_t size, Json::Value value, Json::Value& out) {
    if (static_cast<size_t>(m_end - m_p) < size || std::char_traits<char>::compare(m_p, word, size) != 0) return false;
    m_p += size;
    out = std::move(value);
    return true;
  }

  // The members of an object or the elements of an array: items separated
  // by commas up to close, each read by item.
  template <typename Item>
  bool Items(char close, Item item) {
    ++m_p;
    SkipSpace();
    if (At(close)) {
      ++m_p;
      return true;
    }
    for (;;) {
      SkipSpace();
      if (!item()) return false;
      SkipSpace();
      if (At(',')) {
        ++m_p;
        continue;
      }
      if (!At(close)) return false;
      ++m_p;
      return true;
    }
  }

  bool Object(Json::Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    out = Json::Value(Json::objectValue);
    std::string key;
    return Items('}', [&] {
      if (!At('"') || !Key(key)) return false;
      SkipSpace();
      if (!At(':')) return false;
      ++m_p;
      SkipSpace();
      // A repeated name takes the later value, as the library's readers do.
      return Value(out[key], depth);
    });
  }

  bool Array(Json::Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    out = Json::Value(Json::arrayValue);
    Json::ArrayIndex index = 0;
    return Items(']', [&] { return Value(out[index++], depth); });
  }

  // A text without escapes becomes the value straight from the input.
  bool StringValue(Json::Value& out) {
    const char* start = m_p + 1;
    const char* p = jsonruns::ReadableRunEnd(start, m_end);
    if (p != m_end && *p == '"') {
      out = Json::Value(start, p);
      m_p = p + 1;
      return true;
    }
    const char* decoded = nullptr;
    size_t size = 0;
    if (!Text(decoded, size)) return false;
    out = Json::Value(decoded, decoded + size);
    return true;
  }

  bool Key(std::string& key) {
    const char* decoded = nullptr;
    size_t size = 0;
    if (!Text(decoded, size)) return false;
    key.assign(decoded, size);
    return true;
  }

  // Decodes the text at the opening quote into the reader's buffer: a
  // decoded text is never longer than its escaped form, so one buffer the
  // size of the input holds any of them.
  bool Text(const char*& decoded, size_t& size) {
    if (!m_buffer) m_buffer.reset(new char[static_cast<size_t>(m_end - m_begin)]);
    const char* p = m_p;
    if (!DecodeText(p, m_end, m_buffer.get(), size)) return false;
    m_p = p;
    decoded = m_buffer.get();
    return true;
  }

  static bool IsDigit(const char* p, const char* end) { return p != end && *p >= '0' && *p <= '9'; }

  // The standard form only: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  // Integers are decoded as the library decodes them (int when it fits,
  // else unsigned, else double); the rest through strtod in the C locale,
  // which is what the library's stream reading comes down to. Out of range
  // goes to the library.
  bool Number(Json::Value& out) {
    const char* start = m_p;
    const char* p = m_p;
    const bool negative = p != m_end && *p == '-';
    if (negative) ++p;
    if (!IsDigit(p, m_end)) return false;
    if (*p == '0') {
      ++p;
      if (IsDigit(p, m_end)) return false;
    } else {
      while (IsDigit(p, m_end)) ++p;
    }
    const char* integerEnd = p;
    bool integer = true;
    if (p != m_end && *p == '.') {
      ++p;
      if (!IsDigit(p, m_end)) return false;
      while (IsDigit(p, m_end)) ++p;
      integer = false;
    }
    if (p != m_end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != m_end && (*p == '+' || *p == '-')) ++p;
      if (!IsDigit(p, m_end)) return false;
      while (IsDigit(p, m_end)) ++p;
      integer = false;
    }
    m_p = p;
    if (integer && Integer(start + (negative ? 1 : 0), integerEnd, negative, out)) return true;
    const std::string token(start, p);
    errno = 0;
    char* parsedEnd = nullptr;
    const locale_t c = CLocale();
    if (c == static_cast<locale_t>(nullptr)) return false;
    const double value = strtod_l(token.c_str(), &parsedEnd, c);
    if (errno == ERANGE || parsedEnd != token.c_str() + token.size()) return false;
    out = Json::Value(value);
    return true;
  }

  // False when the digits do not fit the largest integer (then a double).
  bool Integer(const char* digits, const char* end, bool negative, Json::Value& out) {
    const Json::Value::LargestUInt limit =
        negative ? Json::Value::LargestUInt(Json::Value::maxLargestInt) + 1 : Json::Value::maxLargestUInt;
    Json::Value::LargestUInt value = 0;
    for (const char* p = digits; p != end; ++p) {
      const unsigned digit = static_cast<unsigned>(*p - '0');
      if (value > (limit - digit) / 10) return false;
      value = value * 10 + digit;
    }
    const Json::Value::LargestUInt signedLimit = m_integers == JsonQuickReader::Integers::AsClassicReader
                                                     ? Json::Value::LargestUInt(Json::Value::maxInt)
                                                     : Json::Value::LargestUInt(Json::Value::maxLargestInt);
    if (negative && value == limit)
      out = Json::Value(Json::Value::minLargestInt);
    else if (negative)
      out = Json::Value(-Json::Value::LargestInt(value));
    else if (value <= signedLimit)
      out = Json::Value(Json::Value::LargestInt(value));
    else
      out = Json::Value(value);
    return true;
  }

  const char* const m_begin;
  const char* m_p;
  const char* const m_end;
  const JsonQuickReader::Integers m_integers;
  std::unique_ptr<char[]> m_buffer;  // escaped texts are decoded here
};

}  // namespace

bool JsonQuickReader::Read(const char* begin, const char* end, Json::Value& out, Integers integers) {
  Json::Value value;
  if (!Reader(begin, end, integers).Document(value)) return false;
  out.swap(value);
  return true;
}

bool JsonQuickReader::TextIsQuick(const char* begin, const char* end) {
  char scratch[4];
  for (const char* q = begin;;) {
    q = jsonruns::ReadableRunEnd(q, end);
    if (q == end) return true;
    if (*q++ == '"') return false;
    char* out = scratch;
    if (!DecodeEscape(q, end, out)) return false;
  }
}

void JsonQuickReader::ReadTextPart(const char*& p, const char* end, std::string& out, size_t most) {
  out.clear();
  const char* q = p;
  while (q != end && out.size() < most) {
    const char* run = q;
    const char* runEnd = jsonruns::ReadableRunEnd(q, end);
    const size_t room = most - out.size();
    if (static_cast<size_t>(runEnd - run) > room) {
      // Cut before the character the part would split, or after it when it
      // is all the part holds. A longer run of continuation bytes is no
      // character, and is cut where it falls.
      const char* cut = utf8cut::CharacterCut(run, run + room);
      if (cut == run && out.empty()) {
        cut = run + room;
        for (int i = 0; i < 3 && cut < runEnd && utf8cut::ContinuesCharacter(*cut); ++i) ++cut;
      }
      out.append(run, cut);
      q = cut;
      break;
    }
    out.append(run, runEnd);
    q = runEnd;
    if (q == end) break;
    // An escape goes whole into this part or the next.
    const char* escape = q + 1;
    char decoded[4];
    char* written = decoded;
    DecodeEscape(escape, end, written);
    if (!out.empty() && out.size() + static_cast<size_t>(written - decoded) > most) break;
    out.append(decoded, written);
    q = escape;
  }
  p = q;
}
