#include "ContentDecoder.h"

#include <QList>

#include <zlib.h>

#include <algorithm>

namespace {

// What one call of zlib inflates into at a time.
constexpr int kStep = 32 * 1024;

}  // namespace

struct ContentDecoder::State {
  Coding coding = Coding::None;
  z_stream stream{};
  bool open = false;     // stream is initialised
  bool started = false;  // a coded byte was given
  bool done = false;     // the coding's end (of its last member so far)
  bool broken = false;
  bool hungry = false;  // it cannot go on without more coded bytes
  gz_header head{};     // the member's header as zlib reads it: done once it is read
  bool heading = false;  // that header is still being read
  qint64 headerBytes = 0;  // what every member's header took
  QByteArray input;     // coded bytes given and not yet inflated
  int used = 0;         // of input

  ~State() {
    if (open) inflateEnd(&stream);
  }
  int left() const { return input.size() - used; }
  // Has zlib tell when the header of the member it starts has been read
  // (raw deflate has none); zlib forgets where to tell at each reset.
  void startHeader() { heading = inflateGetHeader(&stream, &head) == Z_OK; }
};

ContentDecoder::Coding ContentDecoder::FromHeader(const QByteArray& header) {
  Coding found = Coding::None;
  for (const QByteArray& part : header.split(',')) {
    const QByteArray name = part.trimmed().toLower();
    if (name.isEmpty() || name == "identity") continue;
    const Coding coding = name == "gzip" || name == "x-gzip" ? Coding::Gzip
                          : name == "deflate"                ? Coding::Deflate
                                                             : Coding::Unknown;
    // Codings one over another: none of the servers that code anyway.
    if (found != Coding::None) return Coding::Unknown;
    found = coding;
  }
  return found;
}

ContentDecoder::ContentDecoder(Coding coding) : m(new State) { m->coding = coding; }

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::needsInput() const { return !m->broken && (m->left() == 0 || m->hungry); }

bool ContentDecoder::isDone() const { return m->done; }

bool ContentDecoder::isStarted() const { return m->started; }

qint64 ContentDecoder::headerBytes() const { return m->headerBytes; }

void ContentDecoder::feed(const QByteArray& coded) {
  if (coded.isEmpty()) return;
  m->started = true;
  m->hungry = false;
  if (m->used > 0) {
    m->input.remove(0, m->used);
    m->used = 0;
  }
  m->input.append(coded);
}

bool ContentDecoder::inflate(QByteArray* out, qint64 most) {
  if (m->broken || (m->coding != Coding::Gzip && m->coding != Coding::Deflate)) return false;
  char buffer[kStep];
  const auto wait = [this]() {
    m->hungry = true;
    return true;
  };
  while (most > 0 && m->left() > 0) {
    const auto* next = reinterpret_cast<const unsigned char*>(m->input.constData()) + m->used;
    if (m->done) {
      // After a gzip member another may follow; anything else after the
      // end is no content, as browsers take it.
      if (m->coding == Coding::Gzip && m->left() >= 2 && next[0] == 0x1f && next[1] == 0x8b) {
        inflateReset(&m->stream);
        m->done = false;
        m->startHeader();
      } else if (m->coding == Coding::Gzip && m->left() < 2 && next[0] == 0x1f) {
        return wait();  // the next member's first byte: wait for its second
      } else {
        m->used = m->input.size();
        return true;
      }
    }
    if (!m->open) {
      // gzip and zlib's wrapping are told apart by zlib; raw deflate sent
      // as "deflate" by the first two bytes, which never make a zlib
      // header.
      if (m->left() < 2) return wait();
      int bits = 15 + 32;
      if (m->coding == Coding::Deflate) {
        const unsigned head = (unsigned(next[0]) << 8) | next[1];
        if ((next[0] & 0x0f) != Z_DEFLATED || head % 31 != 0) bits = -15;
      }
      if (inflateInit2(&m->stream, bits) != Z_OK) {
        m->broken = true;
        return false;
      }
      m->open = true;
      m->startHeader();
    }
    m->stream.next_in = const_cast<unsigned char*>(next);
    m->stream.avail_in = static_cast<uInt>(m->left());
    m->stream.next_out = reinterpret_cast<unsigned char*>(buffer);
    m->stream.avail_out = static_cast<uInt>(std::min<qint64>(kStep, most));
    const uInt room = m->stream.avail_out;
    // While the header is read zlib stops at its end (Z_BLOCK), so that
    // what it took is counted exactly.
    const bool heading = m->heading;
    const int result = ::inflate(&m->stream, heading ? Z_BLOCK : Z_NO_FLUSH);
    const int made = static_cast<int>(room - m->stream.avail_out);
    const int usedBefore = m->used;
    m->used = m->input.size() - static_cast<int>(m->stream.avail_in);
    if (heading) {
      m->headerBytes += m->used - usedBefore;
      m->heading = m->head.done == 0;
    }
    out->append(buffer, made);
    most -= made;
    if (result == Z_STREAM_END) {
      m->done = true;
    } else if (result == Z_BUF_ERROR) {
      if (made == 0) return wait();  // nothing more from what it has
    } else if (result != Z_OK) {
      m->broken = true;
      return false;
    }
  }
  if (m->left() == 0 && m->used > 0) {
    m->input.clear();
    m->used = 0;
  }
  return true;
}
