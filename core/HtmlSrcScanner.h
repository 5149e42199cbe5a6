// Finds the values of the src attributes of elements in a page's html (or,
// asked for, of every attribute that holds an address), as
// a browser's tokenizer reads the text: only an attribute inside a start
// tag counts. Text, comments ("<!-- -->", "<!...>", "<?...>"), end tags and
// the contents of the elements whose text is not markup (script, style,
// textarea, title, xmp, iframe, noembed, noframes: up to their own end tag)
// hold no attributes, so text that only looks like one ("&lt;img src=..."
// in a code sample, a script string, a comment) is never taken for one.
//
// Hard parts, and why the html is read character by character: an attribute
// may be written with or without quotes, with blanks around "=", in any
// letter case; a "<" opens a tag only before a letter, "/", "!" or "?"; a
// comment ends at "-->" but also at "<!-->" and "--!>". Character references
// are not decoded (a data: address holds none). Cases: HtmlSrcScannerTest.
//
// Threads: a plain value.
#pragma once

#include <cstdint>
#include <string>

class HtmlSrcScanner {
 public:
  // The attributes whose values it reports: src alone, or every one that
  // holds an address (href, with any prefix such as "xlink:", src, srcset,
  // poster, an object's data, action, cite and the others a browser loads
  // or follows; never a data-* attribute) and style, whose url()s do.
  enum class Attributes : uint8_t { Src, Addresses };
  explicit HtmlSrcScanner(Attributes attributes = Attributes::Src) : m_attributes(attributes) {}

  // What one character was for an src value.
  enum Event : uint8_t {
    kNone,            // no part of one
    kValueOpens,      // the opening quote: the value starts after it
    kValueOpensWith,  // the first character of a value without quotes
    kValue,           // a character of the value
    kValueCloses,     // the closing quote, or what ends a value without quotes
  };

  Event Step(unsigned char c);

  // True inside an src value, where every character but Closes(c) is kValue.
  bool InSrcValue() const;
  // True for the character that would end the value being read.
  bool Closes(unsigned char c) const;

  // In text, a comment, the contents of a raw-text element or the quoted
  // value of an attribute other than src: the character that may change
  // that (every other one is kNone and changes nothing), or 0 elsewhere.
  unsigned char TextStop() const;

  // The name of the attribute whose value is being read, in lower case (its
  // first letters, for a long one).
  std::string AttributeName() const {
    return std::string(m_attribute, static_cast<size_t>(m_attributeLength < kAttributeRoom ? m_attributeLength : kAttributeRoom));
  }

  // True after a character of a style element's contents (its end tag's
  // "</style" among them): the style sheet a browser reads there.
  bool InStyleText() const;

  // For the next text.
  void Reset() { *this = HtmlSrcScanner(m_attributes); }

 private:
  enum class State : uint8_t {
    Data,
    TagOpen,
    EndTagOpen,
    TagName,
    BeforeAttributeName,
    AttributeName,
    AfterAttributeName,
    BeforeAttributeValue,
    QuotedValue,
    UnquotedValue,
    AfterQuotedValue,
    SelfClosing,
    MarkupOpen,
    MarkupDash,
    CommentStart,
    CommentStartDash,
    Comment,
    CommentEndDash,
    CommentEnd,
    CommentEndBang,
    BogusComment,
    RawText,
    RawLessThan,
    RawEndTagName,
  };

  void StartName(unsigned char c);
  void EndTag();
  bool IsSrc() const {
    if (m_endTag) return false;
    if (m_attributes == Attributes::Src)
      return m_attributeLength == 3 && m_attribute[0] == 's' && m_attribute[1] == 'r' && m_attribute[2] == 'c';
    return HoldsAddress();
  }
  bool HoldsAddress() const;

  State m_state = State::Data;
  bool m_endTag = false;
  char m_quote = 0;
  // The tag's name in lower case, its first kNameRoom letters.
  static constexpr int kNameRoom = 9;
  char m_name[kNameRoom] = {};
  int m_nameLength = 0;
  // The attribute's name in lower case, its first kAttributeRoom letters
  // (longer: kAttributeRoom + 1).
  static constexpr int kAttributeRoom = 16;
  Attributes m_attributes = Attributes::Src;
  char m_attribute[kAttributeRoom] = {};
  int m_attributeLength = 0;
  int m_rawElement = -1;  // the element whose text is read as text
  int m_matched = 0;      // letters of its end tag matched
};

// Asked at every character of a page: kept where the caller's loop sees it.
inline unsigned char HtmlSrcScanner::TextStop() const {
  switch (m_state) {
    case State::Data:
    case State::RawText:
      return '<';
    case State::Comment:
      return '-';
    case State::BogusComment:
      return '>';
    case State::QuotedValue:
      return IsSrc() ? 0 : static_cast<unsigned char>(m_quote);
    default:
      return 0;
  }
}
