#include "InlineImageFilter.h"

#include "ImageInfo.h"
#include "ProjectImages.h"
#include "text/JsonRuns.h"

#include <algorithm>
#include <cstring>

namespace {

const char kPrefix[] = "data:image/";
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
const char kBase64Mark[] = ";base64";
constexpr size_t kMarkLength = sizeof(kBase64Mark) - 1;
// Enough of a picture to tell its kind (WebP's mark is at 8).
constexpr size_t kKindBytes = 16;
// Deeper than the JSON reader goes: the text will not open anyway.
constexpr size_t kMaxDepth = 1100;
constexpr size_t kLongestKey = 13;  // "headerContent"
// Stands for every character outside ASCII: none of them means anything in
// the html's markup.
constexpr unsigned char kOther = 0x80;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character of the JSON escape at p and its length; false when the text
// ends inside it and more may come. Where the JSON reader ends a text is
// kept exactly: a backslash takes the character after it, and "\u" its four
// hexadecimal digits, which are never a quote or a backslash.
bool Escape(const char* p, const char* end, bool last, unsigned char& c, size_t& length) {
  if (end - p < 2 || (p[1] == 'u' && end - p < 6 && !last)) {
    if (!last) return false;
    c = kOther;
    length = static_cast<size_t>(end - p);
    return true;
  }
  length = 2;
  switch (p[1]) {
    case '"':
    case '\\':
    case '/':
      c = static_cast<unsigned char>(p[1]);
      return true;
    case 'b':
      c = '\b';
      return true;
    case 'f':
      c = '\f';
      return true;
    case 'n':
      c = '\n';
      return true;
    case 'r':
      c = '\r';
      return true;
    case 't':
      c = '\t';
      return true;
    case 'u': {
      c = kOther;
      if (end - p < 6) return true;
      int code = 0;
      for (int i = 2; i < 6; ++i) {
        const int digit = HexDigit(p[i]);
        if (digit < 0) return true;
        code = code * 16 + digit;
      }
      length = 6;
      if (code < 0x80) c = static_cast<unsigned char>(code);
      return true;
    }
    default:
      c = kOther;
      return true;
  }
}

}  // namespace

InlineImageFilter::InlineImageFilter(const ProjectImages& images, Text text, std::string& out)
    : m_images(images), m_text(text), m_out(out) {}

InlineImageFilter::~InlineImageFilter() = default;

size_t InlineImageFilter::KeptBytes() const { return m_value == Value::Payload ? m_valueAt : m_out.size(); }

void InlineImageFilter::Flush(const char* upTo) {
  m_out.append(m_copyFrom, static_cast<size_t>(upTo - m_copyFrom));
  m_copyFrom = upTo;
}

size_t InlineImageFilter::Feed(const char* data, size_t size, bool last) {
  const char* p = data;
  const char* const end = data + size;
  m_copyFrom = data;
  if (m_text == Text::Html) {
    // The rest of the text holds no picture: kept as it stands.
    bool cut = false;
    if (last && (m_value == Value::None || m_value == Value::Stays) && PlainTextEnd(p, end, false, cut))
      p = end;
    else
      p += FeedHtml(p, end, false, last);
    if (last) EndOfText(p);
  }
  while (m_text == Text::ProjectFile && p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (m_json) {
      case Json::PageText: {
        if (m_textStarts) {
          m_textStarts = false;
          bool cut = false;
          if (const char* close = PlainTextEnd(p, end, true, cut)) {
            p = close + 1;
            m_json = Json::Between;
            break;
          }
          // Handed back from its opening quote, to be seen whole in the
          // next piece; one that starts a piece is read as it comes.
          if (cut && !last && p - 1 > data) {
            Flush(p - 1);
            m_json = Json::Between;
            return static_cast<size_t>(p - 1 - data);
          }
        }
        p += FeedHtml(p, end, true, last);
        // Stopped inside the text: an escape the next piece ends.
        if (m_json == Json::PageText && p < end) {
          Flush(p);
          return static_cast<size_t>(p - data);
        }
        break;
      }
      case Json::OtherString:
        p = jsonruns::ReadableRunEnd(p, end);
        if (p < end) {
          m_json = *p == '"' ? Json::Between : Json::OtherEscape;
          ++p;
        }
        break;
      case Json::OtherEscape:
        m_json = Json::OtherString;
        ++p;
        break;
      case Json::Key: {
        if (c == '"') {
          Frame& top = m_stack.back();
          top.key = m_key == "pages" ? Name::Pages
                    : m_key == "html" ? Name::Html
                    : m_key == "headerContent" ? Name::HeaderContent
                                               : Name::Other;
          m_json = Json::Between;
          ++p;
          break;
        }
        unsigned char k = c;
        size_t length = 1;
        if (c == '\\' && !Escape(p, end, last, k, length)) {
          Flush(p);
          return static_cast<size_t>(p - data);
        }
        if (m_key.size() <= kLongestKey) m_key += static_cast<char>(k);
        p += length;
        break;
      }
      case Json::Slash:
        m_json = c == '*' ? Json::BlockComment : c == '/' ? Json::LineComment : Json::Between;
        if (m_json != Json::Between) ++p;
        break;
      case Json::LineComment:
        if (c == '\n' || c == '\r') m_json = Json::Between;
        ++p;
        break;
      case Json::BlockComment:
        if (c == '*') m_json = Json::BlockCommentStar;
        ++p;
        break;
      case Json::BlockCommentStar:
        m_json = c == '/' ? Json::Between : c == '*' ? Json::BlockCommentStar : Json::BlockComment;
        ++p;
        break;
      case Json::Lost:
        p = end;
        break;
      case Json::Between:
      default:
        Between(c);
        ++p;
        break;
    }
  }
  if (last && m_text == Text::ProjectFile && m_json == Json::PageText) EndOfText(p);
  Flush(p);
  return static_cast<size_t>(p - data);
}

void InlineImageFilter::Between(unsigned char c) {
  m_meter.Outside(c);
  switch (c) {
    case '{':
    case '[':
      if (m_stack.size() >= kMaxDepth) {
        m_json = Json::Lost;
        return;
      }
      m_stack.push_back(Frame{c == '{', c == '{', Name::Other});
      return;
    case '}':
    case ']':
      if (!m_stack.empty()) m_stack.pop_back();
      return;
    case ':':
      if (!m_stack.empty() && m_stack.back().object) m_stack.back().expectKey = false;
      return;
    case ',':
      if (!m_stack.empty() && m_stack.back().object) {
        m_stack.back().expectKey = true;
        m_stack.back().key = Name::Other;
      }
      return;
    case '"':
      if (!m_stack.empty() && m_stack.back().object && m_stack.back().expectKey) {
        m_json = Json::Key;
        m_key.clear();
      } else if (IsPageText()) {
        m_json = Json::PageText;
        m_html.Reset();
        m_value = Value::None;
        m_textStarts = true;
      } else {
        m_json = Json::OtherString;
      }
      return;
    case '/':
      m_json = Json::Slash;
      return;
    default:
      return;
  }
}

// The html or headerContent of a page or of a child page: the texts the
// model takes its pages from.
bool InlineImageFilter::IsPageText() const {
  const size_t depth = m_stack.size();
  if (depth != 3 && depth != 5) return false;
  const Frame& page = m_stack.back();
  if (!page.object || (page.key != Name::Html && page.key != Name::HeaderContent)) return false;
  if (!m_stack[0].object || m_stack[0].key != Name::Pages || m_stack[1].object) return false;
  return depth == 3 || (m_stack[2].object && m_stack[2].key == Name::Pages && !m_stack[3].object);
}

const char* InlineImageFilter::PlainTextEnd(const char* p, const char* end, bool json, bool& cut) const {
  static const char kData[] = "data:";
  const char* close = end;
  if (json) {
    // The closing quote: a backslash takes the character after it.
    for (close = p;; close += 2) {
      close = jsonruns::ReadableRunEnd(close, end);
      if (close == end || (*close == '\\' && end - close < 2)) {
        cut = true;
        return nullptr;
      }
      if (*close == '"') break;
      if (close[1] == 'u') return nullptr;
    }
  }
  if (memmem(p, static_cast<size_t>(close - p), kData, sizeof(kData) - 1)) return nullptr;
  return close;
}

size_t InlineImageFilter::FeedHtml(const char* p, const char* end, bool json, bool last) {
  const char* const start = p;
  while (p < end) {
    // The bulk of a picture: its base64 holds no quote, backslash, blank
    // or ">", so the markup around it stays where it is.
    if (m_value == Value::Payload || m_value == Value::TooLarge) {
      const char* const run = Base64Decoder::RunEnd(p, end);
      if (run > p) {
        Decode(p, run);
        p = run;
        continue;
      }
    }
    // Text, where only one character means something (and, in JSON, the
    // end of the string or an escape), is passed over as it stands.
    if (const unsigned char stop = m_html.TextStop()) {
      const char* q = p;
      if (json)
        while (q < end && static_cast<unsigned char>(*q) != stop && *q != '"' && *q != '\\') ++q;
      else if (!(q = static_cast<const char*>(std::memchr(p, stop, static_cast<size_t>(end - p)))))
        q = end;
      if (q > p) {
        p = q;
        continue;
      }
    }
    const char* const from = p;
    unsigned char c = static_cast<unsigned char>(*p);
    bool escaped = false;
    if (json && c == '"') {
      EndOfText(p);
      m_json = Json::Between;
      return static_cast<size_t>(p + 1 - start);
    }
    if (json && c == '\\') {
      size_t length = 0;
      if (!Escape(p, end, last, c, length)) return static_cast<size_t>(p - start);
      p += length;
      escaped = true;
    } else {
      ++p;
    }
    HtmlChar(c, from, p, escaped);
  }
  return static_cast<size_t>(p - start);
}

void InlineImageFilter::HtmlChar(unsigned char c, const char* from, const char* to, bool escaped) {
  switch (m_html.Step(c)) {
    case HtmlSrcScanner::kValueOpens:
      OpenValue(OutAt(to));
      break;
    case HtmlSrcScanner::kValueOpensWith:
      OpenValue(OutAt(from));
      ValueChar(c, from, to, escaped);
      break;
    case HtmlSrcScanner::kValue:
      ValueChar(c, from, to, escaped);
      break;
    case HtmlSrcScanner::kValueCloses:
      CloseValue(from);
      break;
    default:
      break;
  }
}

void InlineImageFilter::OpenValue(size_t at) {
  m_value = Value::Prefix;
  m_valueAt = at;
  m_matched = 0;
}

void InlineImageFilter::ValueChar(unsigned char c, const char* from, const char* to, bool escaped) {
  switch (m_value) {
    case Value::Prefix:
      if (c != static_cast<unsigned char>(kPrefix[m_matched])) {
        m_value = Value::Stays;
      } else if (++m_matched == kPrefixLength) {
        m_value = Value::MediaType;
        m_window.clear();
      }
      return;
    case Value::MediaType:
      if (c == ',') {
        if (m_window != kBase64Mark) {
          m_value = Value::Stays;
          return;
        }
        m_value = Value::Payload;
        m_decoder = Base64Decoder();
        m_bytes.clear();
        m_kindRead = false;
        m_kind.clear();
        return;
      }
      m_window += static_cast<char>(c);
      if (m_window.size() > kMarkLength) m_window.erase(0, 1);
      return;
    case Value::Payload:
    case Value::TooLarge: {
      // An escaped character of the base64 ("\/") goes on as itself: what a
      // picture's text holds on out is one byte per character.
      const char plain = static_cast<char>(c);
      if (escaped && Base64Decoder::IsBase64Char(plain)) {
        Flush(from);
        m_out += plain;
        m_copyFrom = to;
      }
      Decode(&plain, &plain + 1);
      return;
    }
    default:
      return;
  }
}

// Decodes [from, to) of the picture.
void InlineImageFilter::Decode(const char* from, const char* to) {
  if (m_value == Value::TooLarge) {
    m_decoder.Feed(from, to, m_bytes);
    m_sum->Add(m_bytes.data(), m_bytes.size());
    m_size += m_bytes.size();
    m_bytes.clear();
    return;
  }
  if (!m_decoder.Feed(from, to, m_bytes)) {
    m_value = Value::Stays;
    m_bytes.clear();
    return;
  }
  if (!m_kindRead && m_bytes.size() >= kKindBytes) {
    m_kindRead = true;
    m_kind = ImageInfo::KindOf(m_bytes.data(), m_bytes.size());
    if (m_kind.empty()) {
      m_value = Value::Stays;
      m_bytes.clear();
      return;
    }
  }
  if (m_bytes.size() <= ProjectImages::kMaxBytes) return;
  // Too big to take: its text stays in the page as it is, and its bytes are
  // no longer held, so that no more than one picture's worth ever is.
  m_sum.reset(new Sha256);
  m_sum->Add(m_bytes.data(), m_bytes.size());
  m_size = m_bytes.size();
  m_bytes.clear();
  m_bytes.shrink_to_fit();
  m_value = Value::TooLarge;
}

void InlineImageFilter::CloseValue(const char* at) {
  if (m_value == Value::TooLarge) {
    EndOfText(at);
    return;
  }
  const bool picture = m_value == Value::Payload && m_decoder.Finish();
  m_value = Value::None;
  if (picture && !m_kindRead) m_kind = ImageInfo::KindOf(m_bytes.data(), m_bytes.size());
  std::string address;
  if (picture && !m_kind.empty()) {
    std::string extension, why, name;
    if (!ProjectImages::PictureIsAcceptable(m_bytes.data(), m_bytes.size(), extension, why)) {
      // The page keeps it as it came.
      LeaveOut(ProjectImages::Address(Sha256::Of(m_bytes.data(), m_bytes.size()) + "." + m_kind), why);
    } else if (m_taken >= m_maxTaken) {
      m_tooMany = true;
    } else if (m_bytes.size() > m_bytesLeft &&
               !m_written.count(name = Sha256::Of(m_bytes.data(), m_bytes.size()) + "." + extension)) {
      // Past what may still be written: the page keeps it as it came.
      m_pastBound.push_back({ProjectImages::Address(name), m_pastBoundWhy});
    } else if (m_images.Add(m_bytes.data(), m_bytes.size(), address, m_writeError)) {
      ++m_taken;
      if (m_written.insert(ProjectImages::NameOf(address)).second)
        m_bytesLeft -= std::min<uint64_t>(m_bytesLeft, m_bytes.size());
    } else {
      address.clear();
    }
  }
  // The room stays for the next picture.
  m_bytes.clear();
  if (address.empty()) return;
  Flush(at);
  m_out.resize(m_valueAt);
  m_out += address;
}

// The end of a page's text (or of an attribute whose picture is too large
// to take: it stays as it is).
void InlineImageFilter::EndOfText(const char*) {
  if (m_value == Value::TooLarge) {
    std::string why;
    ProjectImages::SizeIsAcceptable(m_size, why);
    LeaveOut(ProjectImages::Address(m_sum->Hex() + "." + m_kind), why);
  }
  m_value = Value::None;
  m_bytes.clear();
}

void InlineImageFilter::LeaveOut(const std::string& address, const std::string& reason) {
  m_leftOut.push_back({address, reason});
}
