// Takes the pictures that pages hold inline (base64 data: addresses in the
// src attributes of their elements: the form of older project files) out of
// a text as it streams past: each one is decoded and checked as it comes,
// written as a file of the project, and its address takes its place; the
// rest of the text is kept as it is, byte for byte. The text is a page's
// html, or a whole project.json, in which the html and headerContent of each
// page (and child page) are read and nothing else.
//
// One pass, a constant amount of work per byte, and memory for one picture
// at a time: a project.json of a hundred megabytes of photos opens for
// little more than reading it. A picture above the limits (ProjectImages::
// PictureIsAcceptable) is not taken out: its data: address stays in the
// page as it came, byte for byte (the user's own content is never lost to a
// limit), and LeftOut() names it with the reason; one past what the
// pictures may write together stays the same way (PastBound()). A data:
// address that is no picture of the five kinds, or no base64, stays as it
// is, and so does one that cannot be written.
//
// Threads: a plain value, used on the caller's thread.
#pragma once

#include "Base64.h"
#include "HtmlSrcScanner.h"
#include "ProjectFileBounds.h"
#include "ProjectImages.h"
#include "Sha256.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class InlineImageFilter {
 public:
  enum class Text { Html, ProjectFile };

  // The text is kept on out, the pictures written into images.
  InlineImageFilter(const ProjectImages& images, Text text, std::string& out);
  ~InlineImageFilter();

  // Takes in the next piece of the text and answers how much of it was used:
  // all of it but the start of an escape in a JSON text that the next piece
  // ends, or a page's text that starts in this piece after its first byte
  // and that the piece does not end (hand that part in again in front of the
  // next piece, which should then be larger than what was handed back: a
  // page's text seen whole is passed over at the cost of a search when it
  // holds no "data:"). last: this is the end of the text; all of it is used.
  size_t Feed(const char* data, size_t size, bool last);

  // How much of out is kept for sure (a picture still coming is not).
  size_t KeptBytes() const;
  // The values of the JSON text read so far, about: each costs a hundred
  // bytes or so once parsed, whatever its length in the text.
  size_t Values() const { return static_cast<size_t>(m_meter.Values()); }
  // The text read so far as the bounds of a project file measure it.
  const ProjectFileBounds::Meter& Measured() const { return m_meter; }

  // Pictures taken out, and those that stay inline for a limit (named by
  // the address they would have had).
  size_t Taken() const { return m_taken; }
  const std::vector<ProjectImages::LeftOut>& LeftOut() const { return m_leftOut; }
  // The file names of the pictures taken out: each was checked, and the
  // file under its name holds its bytes, as this filter wrote them.
  const std::set<std::string>& Written() const { return m_written; }
  // Why the last picture that stays inline could not be written.
  const std::string& WriteError() const { return m_writeError; }

  // No more than this many pictures are taken out; one more stays inline
  // and makes TooManyPictures() true.
  void LimitPictures(size_t most) { m_maxTaken = most; }
  bool TooManyPictures() const { return m_tooMany; }
  // The pictures taken out write no more than this many bytes together (a
  // picture already written costs nothing again); one past it stays inline
  // and PastBound() names it with why.
  void LimitPictureBytes(uint64_t most, const std::string& why) {
    m_bytesLeft = most;
    m_pastBoundWhy = why;
  }
  const std::vector<ProjectImages::LeftOut>& PastBound() const { return m_pastBound; }

 private:
  // Where a value of an src attribute is: matching "data:image/", then up
  // to the comma, then the base64 of a picture; once that is above the size
  // limit it stays as it is and is only counted and hashed (TooLarge).
  enum class Value : uint8_t { None, Prefix, MediaType, Payload, TooLarge, Stays };
  // Where the JSON text is.
  enum class Json : uint8_t {
    Between,
    Slash,
    LineComment,
    BlockComment,
    BlockCommentStar,
    Key,
    OtherString,
    OtherEscape,
    PageText,
    Lost,
  };
  enum class Name : uint8_t { Other, Pages, Html, HeaderContent };
  struct Frame {
    bool object;
    bool expectKey;
    Name key;
  };

  size_t FeedHtml(const char* p, const char* end, bool json, bool last);
  // Where the page's text starting at p ends (its closing quote, in a JSON
  // text) when nothing in it can be a picture: no "data:", and in JSON no
  // "\u" escape, which could spell one. nullptr when it may hold one, or
  // (cut) when the text goes on past end.
  const char* PlainTextEnd(const char* p, const char* end, bool json, bool& cut) const;
  void Between(unsigned char c);
  bool IsPageText() const;
  void HtmlChar(unsigned char c, const char* from, const char* to, bool escaped);
  void OpenValue(size_t at);
  void ValueChar(unsigned char c, const char* from, const char* to, bool escaped);
  void Decode(const char* from, const char* to);
  void CloseValue(const char* at);
  void EndOfText(const char* at);
  void Flush(const char* upTo);
  size_t OutAt(const char* p) const { return m_out.size() + static_cast<size_t>(p - m_copyFrom); }
  void LeaveOut(const std::string& name, const std::string& reason);

  const ProjectImages& m_images;
  const Text m_text;
  std::string& m_out;
  const char* m_copyFrom = nullptr;  // the text up to here is on out

  Json m_json = Json::Between;
  std::vector<Frame> m_stack;
  std::string m_key;
  HtmlSrcScanner m_html;
  bool m_textStarts = false;  // at the first byte of a page's text
  ProjectFileBounds::Meter m_meter;  // what lies outside the text's strings

  Value m_value = Value::None;
  size_t m_valueAt = 0;  // where the value starts on out
  size_t m_matched = 0;
  std::string m_window;  // the media type's last characters
  Base64Decoder m_decoder;
  std::string m_bytes;
  bool m_kindRead = false;
  std::string m_kind;
  uint64_t m_size = 0;  // bytes of a picture too large to take, as it passed
  std::unique_ptr<Sha256> m_sum;

  size_t m_taken = 0;
  size_t m_maxTaken = SIZE_MAX;
  bool m_tooMany = false;
  uint64_t m_bytesLeft = UINT64_MAX;
  std::string m_pastBoundWhy;
  std::vector<ProjectImages::LeftOut> m_pastBound;
  std::set<std::string> m_written;
  std::vector<ProjectImages::LeftOut> m_leftOut;
  std::string m_writeError;
};
