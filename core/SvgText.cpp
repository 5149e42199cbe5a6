#include "SvgText.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace {

const char kSvgNamespace[] = "http://www.w3.org/2000/svg";
// A namespace name is short: an entity that expands past this is no SVG's.
constexpr size_t kMostExpanded = 1024;
constexpr int kDeepestEntity = 8;
// References replaced in all, however little they expand to.
constexpr size_t kMostReferences = 4096;
const size_t kNone = static_cast<size_t>(-1);

// The text as code units of its encoding (a byte order mark read and
// skipped). Only ASCII decides anything here: a unit past it reads as 0x80.
class Units {
 public:
  Units(const char* bytes, size_t size) : m_bytes(reinterpret_cast<const unsigned char*>(bytes)), m_size(size) {
    if (size >= 3 && m_bytes[0] == 0xef && m_bytes[1] == 0xbb && m_bytes[2] == 0xbf) {
      m_start = 3;
    } else if (size >= 2 && ((m_bytes[0] == 0xfe && m_bytes[1] == 0xff) || (m_bytes[0] == 0xff && m_bytes[1] == 0xfe))) {
      m_start = 2;
      m_width = 2;
      m_bigEndian = m_bytes[0] == 0xfe;
    } else if (size < 3 && std::memcmp(m_bytes, "\xef\xbb\xbf", size) == 0) {
      m_start = size;  // a mark cut short: no text yet
    } else if (size == 1 && (m_bytes[0] == 0xfe || m_bytes[0] == 0xff)) {
      m_start = 1;
    }
    m_count = (m_size - m_start) / m_width;
  }
  size_t Count() const { return m_count; }
  char At(size_t i) const {
    if (m_width == 1) return static_cast<char>(m_bytes[m_start + i] < 0x80 ? m_bytes[m_start + i] : 0x80);
    const unsigned char* u = m_bytes + m_start + 2 * i;
    const unsigned unit = m_bigEndian ? (u[0] << 8) | u[1] : u[0] | (u[1] << 8);
    return static_cast<char>(unit < 0x80 ? unit : 0x80);
  }
  bool Matches(size_t at, const char* ascii) const {
    for (size_t i = 0; ascii[i]; ++i)
      if (at + i >= m_count || At(at + i) != ascii[i]) return false;
    return true;
  }
  // Where ascii next starts at or after from, or kNone.
  size_t Find(size_t from, const char* ascii) const {
    const size_t length = std::strlen(ascii);
    for (size_t at = from; at + length <= m_count; ++at)
      if (At(at) == ascii[0] && Matches(at, ascii)) return at;
    return kNone;
  }
  std::string Text(size_t from, size_t to) const {
    std::string out;
    for (size_t i = from; i < to; ++i) out += At(i);
    return out;
  }

 private:
  const unsigned char* m_bytes;
  size_t m_size;
  size_t m_start = 0;
  size_t m_width = 1;
  bool m_bigEndian = false;
  size_t m_count = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The reading stops at the first of these.
enum class Stop { Going, Ended, Broken };

class StartReader {
 public:
  explicit StartReader(const Units& text) : m_text(text) {}

  SvgText::Root Read(bool whole) {
    SvgText::Root root;
    const Stop stop = ReadToRoot();
    if (stop == Stop::Ended) {
      root.start = whole ? SvgText::Start::NotSvg : SvgText::Start::NeedsMore;
      return root;
    }
    if (stop == Stop::Broken) return root;
    const size_t colon = m_root.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : m_root.substr(0, colon);
    const std::string local = colon == std::string::npos ? m_root : m_root.substr(colon + 1);
    if (local != "svg") return root;
    for (const auto& attribute : m_attributes) {
      std::string value;
      size_t references = 0;
      const Expansion expanded = Expand(attribute.second, 0, references, value);
      // A reference XML cannot read makes the text no XML at all.
      if (expanded == Expansion::Broken) return SvgText::Root();
      if (expanded == Expansion::Done) root.attributes.emplace(attribute.first, value);
    }
    // The namespace of the root's prefix (or the default one), declared on it.
    const auto declared = root.attributes.find(prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix);
    root.start = declared != root.attributes.end() && declared->second == kSvgNamespace ? SvgText::Start::Svg
                                                                                        : SvgText::Start::NoNamespace;
    return root;
  }

 private:
  void SkipBlanks() {
    while (m_at < m_text.Count() && IsBlank(m_text.At(m_at))) ++m_at;
  }
  // Past the next end, or Ended.
  Stop SkipPast(const char* end) {
    const size_t found = m_text.Find(m_at, end);
    if (found == kNone) return Stop::Ended;
    m_at = found + std::strlen(end);
    return Stop::Going;
  }
  // Past a quoted literal that opens at m_at; value gets what it holds.
  Stop SkipQuoted(std::string* value = nullptr) {
    const char quote[] = {m_text.At(m_at), 0};
    const size_t end = m_text.Find(m_at + 1, quote);
    if (end == kNone) return Stop::Ended;
    if (value) *value = m_text.Text(m_at + 1, end);
    m_at = end + 1;
    return Stop::Going;
  }
  Stop ReadName(std::string& name) {
    const size_t start = m_at;
    while (m_at < m_text.Count() && IsNameChar(m_text.At(m_at))) ++m_at;
    if (m_at >= m_text.Count()) return Stop::Ended;
    name = m_text.Text(start, m_at);
    return name.empty() ? Stop::Broken : Stop::Going;
  }

  // Up to the root's name and attributes, past what may stand before it.
  Stop ReadToRoot() {
    // The XML declaration stands first or nowhere.
    if (m_text.Matches(0, "<?xml") && m_text.Count() > 5 && IsBlank(m_text.At(5))) {
      if (SkipPast("?>") == Stop::Ended) return Stop::Ended;
    }
    for (;;) {
      SkipBlanks();
      if (m_at >= m_text.Count()) return Stop::Ended;
      if (m_text.At(m_at) != '<') return Stop::Broken;
      if (m_at + 1 >= m_text.Count()) return Stop::Ended;
      Stop stop;
      if (m_text.Matches(m_at, "<!--")) {
        m_at += 4;
        stop = SkipPast("-->");
      } else if (m_text.Matches(m_at, "<?")) {
        if (m_text.Matches(m_at, "<?xml") && m_at + 5 < m_text.Count() &&
            (IsBlank(m_text.At(m_at + 5)) || m_text.At(m_at + 5) == '?'))
          return Stop::Broken;  // a declaration not at the start
        stop = SkipPast("?>");
      } else if (m_text.Matches(m_at, "<!DOCTYPE")) {
        m_at += 9;
        stop = SkipDeclaration(Subset::Read);
      } else if (IsNameStart(m_text.At(m_at + 1))) {
        ++m_at;
        return ReadRootTag();
      } else {
        // Perhaps the start of a document type that breaks off.
        return m_text.Count() - m_at < 9 ? Stop::Ended : Stop::Broken;
      }
      if (stop != Stop::Going) return stop;
    }
  }

  Stop ReadSubset() {
    for (;;) {
      SkipBlanks();
      if (m_at >= m_text.Count()) return Stop::Ended;
      const char c = m_text.At(m_at);
      Stop stop = Stop::Going;
      if (c == ']') {
        ++m_at;
        return Stop::Going;
      }
      if (m_text.Matches(m_at, "<!--")) {
        m_at += 4;
        stop = SkipPast("-->");
      } else if (m_text.Matches(m_at, "<?")) {
        stop = SkipPast("?>");
      } else if (m_text.Matches(m_at, "<!ENTITY")) {
        m_at += 8;
        stop = ReadEntity();
      } else if (m_text.Matches(m_at, "<!")) {
        stop = SkipDeclaration();
      } else if (c == '%') {
        stop = SkipPast(";");
      } else if (m_at + 8 >= m_text.Count()) {
        return Stop::Ended;  // perhaps the start of one of the above
      } else {
        return Stop::Broken;
      }
      if (stop != Stop::Going) return stop;
    }
  }

  // A markup declaration up to its ">", past its literals. The document
  // type (after "<!DOCTYPE") has an internal subset, whose general entities
  // are kept.
  enum class Subset { None, Read };
  Stop SkipDeclaration(Subset subset = Subset::None) {
    while (m_at < m_text.Count()) {
      const char c = m_text.At(m_at);
      if (c == '>') {
        ++m_at;
        return Stop::Going;
      }
      if (c == '"' || c == '\'') {
        if (SkipQuoted() == Stop::Ended) return Stop::Ended;
      } else if (c == '[' && subset == Subset::Read) {
        ++m_at;
        const Stop stop = ReadSubset();
        if (stop != Stop::Going) return stop;
      } else {
        ++m_at;
      }
    }
    return Stop::Ended;
  }

  // After "<!ENTITY": a general entity's name and its value, when it has
  // one of its own (not an external one).
  Stop ReadEntity() {
    SkipBlanks();
    if (m_at >= m_text.Count()) return Stop::Ended;
    if (m_text.At(m_at) == '%') return SkipDeclaration();
    std::string name;
    const Stop named = ReadName(name);
    if (named != Stop::Going) return named;
    SkipBlanks();
    if (m_at >= m_text.Count()) return Stop::Ended;
    const char c = m_text.At(m_at);
    if (c == '"' || c == '\'') {
      std::string value;
      if (SkipQuoted(&value) == Stop::Ended) return Stop::Ended;
      m_entities.emplace(name, value);  // the first declaration holds
    }
    return SkipDeclaration();
  }

  // The root's name and its attributes, up to the end of its start tag.
  Stop ReadRootTag() {
    const Stop named = ReadName(m_root);
    if (named != Stop::Going) return named;
    for (;;) {
      const size_t before = m_at;
      SkipBlanks();
      if (m_at >= m_text.Count()) return Stop::Ended;
      const char c = m_text.At(m_at);
      if (c == '>') return Stop::Going;
      if (c == '/') return m_at + 1 >= m_text.Count() ? Stop::Ended : m_text.At(m_at + 1) == '>' ? Stop::Going : Stop::Broken;
      if (m_at == before) return Stop::Broken;  // no blank before an attribute
      std::string name, value;
      const Stop stop = ReadName(name);
      if (stop != Stop::Going) return stop;
      SkipBlanks();
      if (m_at >= m_text.Count()) return Stop::Ended;
      if (m_text.At(m_at++) != '=') return Stop::Broken;
      SkipBlanks();
      if (m_at >= m_text.Count()) return Stop::Ended;
      if (m_text.At(m_at) != '"' && m_text.At(m_at) != '\'') return Stop::Broken;
      if (SkipQuoted(&value) == Stop::Ended) return Stop::Ended;
      if (value.find('<') != std::string::npos) return Stop::Broken;
      // XML allows an attribute once.
      if (!m_attributes.emplace(name, value).second) return Stop::Broken;
    }
  }

  // An attribute value as the XML reader gives it: references replaced
  // (character, predefined and the subset's entities), blanks and line
  // ends made spaces. Unknown: a reference read by no one here (an entity
  // not declared, or past the bounds); Broken: one XML reads as no XML.
  enum class Expansion { Done, Unknown, Broken };
  Expansion Expand(const std::string& value, int depth, size_t& references, std::string& out) const {
    for (size_t i = 0; i < value.size(); ++i) {
      if (out.size() > kMostExpanded) return Expansion::Unknown;
      const char c = value[i];
      if (c != '&') {
        if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;  // one line end
        out += IsBlank(c) ? ' ' : c;
        continue;
      }
      const size_t end = value.find(';', i);
      if (end == std::string::npos) return Expansion::Broken;
      const std::string reference = value.substr(i + 1, end - i - 1);
      i = end;
      if (reference.empty()) return Expansion::Broken;
      if (++references > kMostReferences) return Expansion::Unknown;
      if (reference[0] == '#') {
        const bool hex = reference.size() > 1 && reference[1] == 'x';
        const std::string digits = reference.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return Expansion::Broken;
        unsigned long code = 0;
        for (const char d : digits) {
          const int v = d >= '0' && d <= '9' ? d - '0'
                        : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                        : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                      : -1;
          if (v < 0) return Expansion::Broken;
          code = code * (hex ? 16 : 10) + static_cast<unsigned long>(v);
        }
        // Only the characters XML allows.
        const bool allowed = code == 0x9 || code == 0xa || code == 0xd || (code >= 0x20 && code <= 0xd7ff) ||
                             (code >= 0xe000 && code <= 0xfffd) || (code >= 0x10000 && code <= 0x10ffff);
        if (!allowed) return Expansion::Broken;
        out += code < 0x80 ? static_cast<char>(code) : static_cast<char>(0x80);
        continue;
      }
      static const std::map<std::string, char> kPredefined = {
          {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
      const auto predefined = kPredefined.find(reference);
      if (predefined != kPredefined.end()) {
        out += predefined->second;
        continue;
      }
      const auto entity = m_entities.find(reference);
      if (entity == m_entities.end() || depth >= kDeepestEntity) return Expansion::Unknown;
      const Expansion inner = Expand(entity->second, depth + 1, references, out);
      if (inner != Expansion::Done) return inner;
    }
    return out.size() <= kMostExpanded ? Expansion::Done : Expansion::Unknown;
  }

  const Units& m_text;
  size_t m_at = 0;
  std::string m_root;
  std::map<std::string, std::string> m_attributes;  // the root's, as written
  std::map<std::string, std::string> m_entities;
};

}  // namespace

SvgText::Root SvgText::Read(const char* bytes, size_t size, bool whole) {
  // A root past the bound is none, however much more there is.
  if (size > kMostHeadBytes) {
    size = kMostHeadBytes;
    whole = true;
  }
  const Units text(bytes, size);
  return StartReader(text).Read(whole);
}

bool SvgText::IsCompressed(const char* bytes, size_t size) {
  return size >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}
