/*
 * Reads a page's html one byte at a time through a tokenizer state machine kept in m_state. Step
 * moves the state on and returns an Event only for characters of an attribute value that IsSrc
 * accepts. IsSrc checks the tag's lowercased name and attribute name, gathered by StartName and
 * the name states, against the chosen Attributes. EndTag closes each tag, and after a raw-text
 * element's start tag it switches to RawText until the matching end tag is spelled out in
 * RawEndTagName. InSrcValue, Closes and InStyleText only read the current state.
 */
#include "HtmlSrcScanner.h"

#include <cstring>

namespace {

// Elements whose contents are text up to their own end tag.
struct RawElement {
  const char* name;
  int length;
};
// Its length counted from the name itself.
template <size_t N>
constexpr RawElement Raw(const char (&name)[N]) {
  // N counts the terminating null, so "script" (N = 7) gets length 6.
  return {name, static_cast<int>(N - 1)};
}
// A name's index in this table is what m_rawElement holds, and RawEndTagName looks the end tag's
// letters up by that index.
const RawElement kRawElements[] = {Raw("script"), Raw("style"),  Raw("textarea"), Raw("title"),
                                   Raw("xmp"),    Raw("iframe"), Raw("noembed"),  Raw("noframes")};

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

bool HtmlSrcScanner::HoldsAddress() const {
  // The attributes a browser loads or follows an address of, with any
  // prefix ("xlink:href"). A data-* attribute is the page's own text, and
  // data an address only on an object.
  static const char* const kNames[] = {"href",     "src",   "action",   "formaction", "poster",   "background",
                                       "srcset",   "ping",  "cite",     "longdesc",   "lowsrc",   "dynsrc",
                                       "manifest", "codebase", "style"};
  // A name longer than the room was marked kAttributeRoom + 1 and matches nothing; a name of
  // exactly 16 letters is still compared.
  if (m_attributeLength > kAttributeRoom) return false;
  const char* name = m_attribute;
  int length = m_attributeLength;
  // Everything up to and including the first colon is dropped: "xlink:href" (length 10, colon at
  // 5) leaves "href" with length 4.
  if (const void* colon = std::memchr(name, ':', static_cast<size_t>(length))) {
    const int skip = static_cast<int>(static_cast<const char*>(colon) - name) + 1;
    name += skip;
    length -= skip;
  }
  for (const char* known : kNames)
    if (static_cast<int>(std::strlen(known)) == length && std::memcmp(known, name, static_cast<size_t>(length)) == 0)
      return true;
  // "data" counts only on an element named "object"; m_nameLength must be exactly 6 for that
  // comparison.
  return length == 4 && std::memcmp(name, "data", 4) == 0 && m_nameLength == 6 &&
         std::memcmp(m_name, "object", 6) == 0;
}

bool HtmlSrcScanner::InStyleText() const {
  // RawLessThan and RawEndTagName are included so the "</style" of the end tag still counts as
  // style text. m_rawElement starts at -1, so no raw element is read before one has been entered.
  return (m_state == State::RawText || m_state == State::RawLessThan || m_state == State::RawEndTagName) &&
         m_rawElement >= 0 && std::strcmp(kRawElements[m_rawElement].name, "style") == 0;
}

bool HtmlSrcScanner::InSrcValue() const {
  return (m_state == State::QuotedValue || m_state == State::UnquotedValue) && IsSrc();
}

bool HtmlSrcScanner::Closes(unsigned char c) const {
  // A quoted value ends only at its own quote mark; an unquoted one ends at a blank or '>'.
  return m_state == State::QuotedValue ? c == static_cast<unsigned char>(m_quote) : (IsSpace(c) || c == '>');
}

void HtmlSrcScanner::StartName(unsigned char c) {
  m_nameLength = 0;
  m_attributeLength = 0;
  // The attribute length is reset here too, so an attribute name left over from an earlier tag can
  // never be matched against this tag.
  m_name[m_nameLength++] = static_cast<char>(Lower(c));
}

// The tag is complete: a start tag of a raw-text element makes its contents
// text.
void HtmlSrcScanner::EndTag() {
  m_state = State::Data;
  // An end tag such as "</script>" never opens raw text. A name cut off at kNameRoom + 1 (10) is
  // longer than any raw element's name, so it matches none.
  if (m_endTag) return;
  for (int i = 0; i < static_cast<int>(sizeof(kRawElements) / sizeof(kRawElements[0])); ++i) {
    const RawElement& raw = kRawElements[i];
    if (raw.length == m_nameLength && std::memcmp(raw.name, m_name, m_nameLength) == 0) {
      m_rawElement = i;
      m_state = State::RawText;
      return;
    }
  }
}

HtmlSrcScanner::Event HtmlSrcScanner::Step(unsigned char c) {
  // A state that hands the character on to the next one loops.
  for (;;) {
    switch (m_state) {
      case State::Data:
        if (c == '<') m_state = State::TagOpen;
        return kNone;
      case State::TagOpen:
        if (IsLetter(c)) {
          m_endTag = false;
          StartName(c);
          m_state = State::TagName;
        } else if (c == '/') {
          m_state = State::EndTagOpen;
        } else if (c == '!') {
          m_state = State::MarkupOpen;
        } else if (c == '?') {
          m_state = State::BogusComment;
        } else {
          // The character is handled again in Data, so in "<<img" the second '<' opens a tag.
          m_state = State::Data;  // "<" as text
          continue;
        }
        return kNone;
      case State::EndTagOpen:
        if (IsLetter(c)) {
          m_endTag = true;
          StartName(c);
          m_state = State::TagName;
        } else {
          // "</>" is dropped as nothing; "</" before anything but a letter or '>' is skipped up to
          // the next '>'.
          m_state = c == '>' ? State::Data : State::BogusComment;
        }
        return kNone;
      case State::TagName:
        if (IsSpace(c)) {
          m_state = State::BeforeAttributeName;
        } else if (c == '/') {
          m_state = State::SelfClosing;
        } else if (c == '>') {
          EndTag();
        } else if (m_nameLength < kNameRoom) {
          m_name[m_nameLength++] = static_cast<char>(Lower(c));
        } else {
          m_nameLength = kNameRoom + 1;  // longer than any name looked for
        }
        return kNone;
      case State::BeforeAttributeName:
        if (IsSpace(c)) return kNone;
        // AfterAttributeName handles the '/' or '>' itself on the next pass of the loop.
        if (c == '/' || c == '>') {
          m_state = State::AfterAttributeName;
          continue;
        }
        m_attributeLength = 0;
        m_state = State::AttributeName;
        // "=" here is the first letter of a name.
        if (c == '=') {
          // The overflow mark keeps a name such as "=src" from ever being taken for src.
          m_attributeLength = kAttributeRoom + 1;
          return kNone;
        }
        continue;
      case State::AttributeName:
        if (IsSpace(c) || c == '/' || c == '>') {
          m_state = State::AfterAttributeName;
          continue;
        }
        if (c == '=') {
          m_state = State::BeforeAttributeValue;
        } else if (m_attributeLength < (m_attributes == Attributes::Src ? 3 : kAttributeRoom)) {
          m_attribute[m_attributeLength++] = static_cast<char>(Lower(c));
        } else {
          m_attributeLength = kAttributeRoom + 1;
        }
        return kNone;
      case State::AfterAttributeName:
        if (IsSpace(c)) return kNone;
        if (c == '/') {
          m_state = State::SelfClosing;
        } else if (c == '=') {
          m_state = State::BeforeAttributeValue;
        } else if (c == '>') {
          EndTag();
        } else {
          // A name with no value, such as "alt" in <img alt src=x>, is followed by a new attribute
          // whose first letter is handled again in AttributeName.
          m_attributeLength = 0;
          m_state = State::AttributeName;
          continue;
        }
        return kNone;
      case State::BeforeAttributeValue:
        if (IsSpace(c)) return kNone;
        if (c == '"' || c == '\'') {
          m_quote = static_cast<char>(c);
          m_state = State::QuotedValue;
          return IsSrc() ? kValueOpens : kNone;
        }
        if (c == '>') {
          EndTag();
          return kNone;
        }
        m_state = State::UnquotedValue;
        // This character is already part of the value, unlike the quote reported by kValueOpens.
        return IsSrc() ? kValueOpensWith : kNone;
      case State::QuotedValue:
        if (c == static_cast<unsigned char>(m_quote)) {
          m_state = State::AfterQuotedValue;
          return IsSrc() ? kValueCloses : kNone;
        }
        return IsSrc() ? kValue : kNone;
      case State::UnquotedValue:
        if (IsSpace(c) || c == '>') {
          // The same kValueCloses is reported whether a blank ends the value or '>' ends the whole
          // tag.
          const bool src = IsSrc();
          if (c == '>')
            EndTag();
          else
            m_state = State::BeforeAttributeName;
          return src ? kValueCloses : kNone;
        }
        return IsSrc() ? kValue : kNone;
      case State::AfterQuotedValue:
        if (IsSpace(c)) {
          m_state = State::BeforeAttributeName;
        } else if (c == '/') {
          m_state = State::SelfClosing;
        } else if (c == '>') {
          EndTag();
        } else {
          // A letter right after a closing quote, as in src="a"alt, starts the next attribute.
          m_state = State::BeforeAttributeName;
          continue;
        }
        return kNone;
      case State::SelfClosing:
        // "<script/>" still opens a script: the slash means nothing on an
        // element of html.
        if (c == '>') {
          // EndTag still runs its raw-element check, so "<style/>" makes what follows style text.
          EndTag();
          return kNone;
        }
        m_state = State::BeforeAttributeName;
        continue;
      case State::MarkupOpen:
        if (c == '-') {
          m_state = State::MarkupDash;
          return kNone;
        }
        // The character is handled again in BogusComment, which skips everything up to '>'.
        m_state = State::BogusComment;  // "<!doctype ...>", "<![CDATA[...>"
        continue;
      case State::MarkupDash:
        if (c == '-') {
          m_state = State::CommentStart;
          return kNone;
        }
        m_state = State::BogusComment;
        continue;
      case State::CommentStart:
        if (c == '-') {
          m_state = State::CommentStartDash;
        } else if (c == '>') {
          m_state = State::Data;  // "<!-->"
        } else {
          m_state = State::Comment;
        }
        return kNone;
      case State::CommentStartDash:
        if (c == '-') {
          m_state = State::CommentEnd;
        } else if (c == '>') {
          m_state = State::Data;  // "<!--->"
        } else {
          m_state = State::Comment;
        }
        return kNone;
      case State::Comment:
        if (c == '-') m_state = State::CommentEndDash;
        return kNone;
      case State::CommentEndDash:
        m_state = c == '-' ? State::CommentEnd : State::Comment;
        return kNone;
      case State::CommentEnd:
        if (c == '>') {
          m_state = State::Data;
        } else if (c == '!') {
          m_state = State::CommentEndBang;
        } else if (c != '-') {
          m_state = State::Comment;
        }
        return kNone;
      case State::CommentEndBang:
        if (c == '>') {
          m_state = State::Data;
        } else {
          // After "--!", a '-' may begin a new "--" close, and anything else returns to the
          // comment's text.
          m_state = c == '-' ? State::CommentEndDash : State::Comment;
        }
        return kNone;
      case State::BogusComment:
        if (c == '>') m_state = State::Data;
        return kNone;
      case State::RawText:
        if (c == '<') m_state = State::RawLessThan;
        return kNone;
      case State::RawLessThan:
        if (c == '/') {
          // The count restarts for each "</" inside the raw text.
          m_matched = 0;
          m_state = State::RawEndTagName;
          return kNone;
        }
        m_state = State::RawText;
        continue;
      case State::RawEndTagName: {
        const char* raw = kRawElements[m_rawElement].name;
        const int length = kRawElements[m_rawElement].length;
        // The input letter is lowercased and the table names are lowercase, so "</STYLE" matches
        // "style" one letter at a time.
        if (m_matched < length && Lower(c) == static_cast<unsigned char>(raw[m_matched])) {
          ++m_matched;
          return kNone;
        }
        // For "</styles", the 's' after five matched letters fails here, and the text stays raw.
        if (m_matched == length && (IsSpace(c) || c == '/' || c == '>')) {
          // Its end tag: markup again.
          m_endTag = true;
          m_attributeLength = 0;
          // The name is copied in, and the character is handed to TagName with continue: '>' there
          // runs EndTag and returns to Data, and a blank moves on to attribute states that IsSrc
          // ignores because m_endTag is set.
          std::memcpy(m_name, raw, static_cast<size_t>(length));
          m_nameLength = length;
          m_state = State::TagName;
          continue;
        }
        m_state = State::RawText;
        continue;
      }
      default:
        // Any state not handled above falls back to text.
        m_state = State::Data;
        return kNone;
    }
  }
}
