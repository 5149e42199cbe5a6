// A download's coding undone a piece at a time: each coding servers send,
// fed in any pieces, never more at a time than asked for; a broken or cut
// coding is told.

#include "ContentDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// text coded with zlib's window bits (31: gzip, 15: zlib's wrapping, -15:
// raw deflate).
QByteArray Coded(const QByteArray& text, int bits) {
  // Zero-initialising the stream leaves its allocator fields null, which zlib takes as its default
  // allocators; level 6 and memory level 8 are zlib's usual settings.
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest output these settings can make for this input, and 32 more
  // bytes are added, so the single deflate call with Z_FINISH below has room to finish the stream.
  QByteArray out(static_cast<int>(deflateBound(&stream, static_cast<uLong>(text.size()))) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // total_out is what deflate wrote, so the spare room is cut off.
  out.resize(static_cast<int>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

// The header is read without regard to case or surrounding blanks, an identity step in a list is
// dropped, and a coding applied twice or one the decoder lacks is Unknown.
TEST(ContentDecoderTest, TellsTheCodingAHeaderNames) {
  using Coding = ContentDecoder::Coding;
  const struct Case {
    const char* header;
    Coding coding;
  } cases[] = {
      {"", Coding::None},       {"identity", Coding::None},      {"gzip", Coding::Gzip},
      {"X-Gzip", Coding::Gzip}, {" deflate ", Coding::Deflate},  {"identity, gzip", Coding::Gzip},
      {"br", Coding::Unknown},  {"gzip, gzip", Coding::Unknown}, {"compress", Coding::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(ContentDecoder::FromHeader(c.header), c.coding);
  }
}

TEST(ContentDecoderTest, UndoesEachCodingInAnyPiecesNeverMoreThanAsked) {
  using Coding = ContentDecoder::Coding;
  QByteArray text;
  // The megabyte of zeros packs into very few bytes, so one small piece can inflate to far more
  // than the limit allows per call.
  for (int i = 0; i < 20000; ++i) text += QByteArray::number(i * 7919) + ' ';
  const QByteArray zeros(1 << 20, '\0');
  const struct Case {
    const char* what;
    Coding coding;
    QByteArray coded;
    QByteArray text;
    bool done;  // the coding's end comes
  } cases[] = {
      {"gzip", Coding::Gzip, Coded(text, 31), text, true},
      {"zlib's wrapping as deflate", Coding::Deflate, Coded(text, 15), text, true},
      {"raw deflate as deflate", Coding::Deflate, Coded(text, -15), text, true},
      {"two gzip members", Coding::Gzip, Coded(text, 31) + Coded(zeros, 31), text + zeros, true},
      {"gzip and bytes after it", Coding::Gzip, Coded(text, 31) + QByteArray(300, '\0'), text, true},
      {"gzip cut short", Coding::Gzip, Coded(zeros, 31).left(200), QByteArray(), false},
  };
  for (const Case& c : cases) {
    // Pieces range from single bytes to a whole megabyte; a limit of 1000 forces many inflate
    // calls for each piece fed.
    for (const int piece : {1, 7, 4096, 1 << 20}) {
      for (const int most : {1000, 1 << 22}) {
        SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece) + ", at most " +
                     std::to_string(most));
        ContentDecoder decoder(c.coding);
        QByteArray out;
        int given = 0;
        // given may run past the end; mid then returns fewer bytes or none. The cap on calls keeps
        // a decoder that never asks for more from looping forever.
        for (int calls = 0; calls < 1000000; ++calls) {
          if (decoder.needsInput()) {
            if (given >= c.coded.size()) break;
            decoder.feed(c.coded.mid(given, piece));
            given += piece;
          }
          const int before = out.size();
          ASSERT_TRUE(decoder.inflate(&out, most));
          // Each inflate call may add at most `most` bytes, whatever it was fed.
          ASSERT_LE(out.size() - before, most);
        }
        EXPECT_EQ(decoder.isDone(), c.done);
        if (c.done) EXPECT_TRUE(out == c.text) << out.size() << " bytes of " << c.text.size();
        // For the cut stream only a prefix of the zeros may come out: nothing the coding did not
        // hold.
        if (!c.done) EXPECT_TRUE(zeros.startsWith(out)) << out.size();
      }
    }
  }
}

// A gzip header's name, comment and extra field inflate to nothing: a name
// without end was read for as long as a server sent it, never counted.
// What each header takes is told exactly, over every member, and the body
// after it inflates as ever.
TEST(ContentDecoderTest, CountsWhatItsHeadersTake) {
  using Coding = ContentDecoder::Coding;
  const QByteArray text(5000, 'x');
  // The eight zero bytes are overwritten by the lambda with the gzip trailer: the CRC-32 of text,
  // then its length, each little-endian.
  const QByteArray body = Coded(text, -15) + QByteArray(8, '\0');  // raw deflate, a trailer put right below
  const auto gzip = [&](char flags, const QByteArray& fields) {
    // Ten header bytes: the gzip magic, method 8, the flags, four time bytes, extra flags 0 and
    // system 0xff; flag 0x04 adds an extra field, 0x08 a name, 0x10 a comment.
    QByteArray member = QByteArray("\x1f\x8b\x08", 3) + flags + QByteArray("\0\0\0\0\0\xff", 6) + fields + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.constData()), static_cast<uInt>(text.size()));
    for (int i = 0; i < 4; ++i) {
      member[member.size() - 8 + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
      member[member.size() - 4 + i] = static_cast<char>((text.size() >> (8 * i)) & 0xff);
    }
    return member;
  };
  const QByteArray name = QByteArray(100000, 'n') + '\0';
  const QByteArray comment = QByteArray(70000, 'c') + '\0';
  // An extra field is a two-byte little-endian length followed by that many bytes; 0xffff is the
  // most it can say, 65537 bytes in all.
  const QByteArray extra = QByteArray("\xff\xff", 2) + QByteArray(0xffff, 'e');
  const struct Case {
    const char* what;
    Coding coding;
    QByteArray coded;
    int members;
    qint64 headers;
  } cases[] = {
      {"a plain gzip header", Coding::Gzip, gzip(0, QByteArray()), 1, 10},
      {"a long name", Coding::Gzip, gzip(0x08, name), 1, 10 + name.size()},
      {"a long comment", Coding::Gzip, gzip(0x10, comment), 1, 10 + comment.size()},
      {"the largest extra field", Coding::Gzip, gzip(0x04, extra), 1, 10 + extra.size()},
      {"all three", Coding::Gzip, gzip(0x1c, extra + name + comment), 1,
       10 + extra.size() + name.size() + comment.size()},
      {"three members with extra fields", Coding::Gzip, gzip(0x04, extra).repeated(3), 3, 3 * (10 + extra.size())},
      {"zlib's wrapping", Coding::Deflate, Coded(text, 15), 1, 2},
      {"raw deflate", Coding::Deflate, Coded(text, -15), 1, 0},
  };
  for (const Case& c : cases) {
    for (const int piece : {1, 4096, 1 << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      ContentDecoder decoder(c.coding);
      QByteArray out;
      // The loop runs while input is left or the decoder still has work it can do without more
      // input.
      for (int given = 0; given < c.coded.size() || !decoder.needsInput();) {
        if (decoder.needsInput()) {
          decoder.feed(c.coded.mid(given, piece));
          given += piece;
        }
        ASSERT_TRUE(decoder.inflate(&out, 1 << 20));
      }
      EXPECT_TRUE(decoder.isDone());
      EXPECT_EQ(decoder.headerBytes(), c.headers);
      EXPECT_TRUE(out == text.repeated(c.members)) << out.size();
    }
  }
  // A name without end: what it took so far, however it is fed.
  ContentDecoder decoder(Coding::Gzip);
  QByteArray out;
  // The header sets the name flag, and the name never gets its closing zero: 64 feeds of 65536
  // bytes give 10 + 4194304 = 4194314 header bytes.
  decoder.feed(QByteArray("\x1f\x8b\x08\x08\0\0\0\0\0\xff", 10));
  for (int i = 0; i < 64; ++i) {
    decoder.feed(QByteArray(1 << 16, 'n'));
    ASSERT_TRUE(decoder.inflate(&out, 1 << 20));
    ASSERT_TRUE(decoder.needsInput());
  }
  EXPECT_EQ(decoder.headerBytes(), 10 + 64 * (1 << 16));
  EXPECT_TRUE(out.isEmpty());
}

TEST(ContentDecoderTest, TellsABrokenCoding) {
  QByteArray coded = Coded(QByteArray(5000, 'x'), 31);
  // The stream's first ten bytes are gzip's header, so bytes 12 and 13 lie inside the deflate
  // data.
  coded[12] = static_cast<char>(coded[12] ^ 0xff);
  coded[13] = static_cast<char>(coded[13] ^ 0xff);
  ContentDecoder decoder(ContentDecoder::Coding::Gzip);
  decoder.feed(coded);
  QByteArray out;
  bool fine = true;
  // It stops at the first failing call, when the decoder asks for input, or after 100 calls.
  for (int calls = 0; calls < 100 && fine && !decoder.needsInput(); ++calls) fine = decoder.inflate(&out, 1 << 20);
  EXPECT_FALSE(fine);
  EXPECT_FALSE(decoder.isDone());
  EXPECT_FALSE(decoder.needsInput()) << "a broken coding wants nothing more";
}

}  // namespace
