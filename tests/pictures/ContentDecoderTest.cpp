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
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<int>(deflateBound(&stream, static_cast<uLong>(text.size()))) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(static_cast<int>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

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
    for (const int piece : {1, 7, 4096, 1 << 20}) {
      for (const int most : {1000, 1 << 22}) {
        SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece) + ", at most " +
                     std::to_string(most));
        ContentDecoder decoder(c.coding);
        QByteArray out;
        int given = 0;
        for (int calls = 0; calls < 1000000; ++calls) {
          if (decoder.needsInput()) {
            if (given >= c.coded.size()) break;
            decoder.feed(c.coded.mid(given, piece));
            given += piece;
          }
          const int before = out.size();
          ASSERT_TRUE(decoder.inflate(&out, most));
          ASSERT_LE(out.size() - before, most);
        }
        EXPECT_EQ(decoder.isDone(), c.done);
        if (c.done) EXPECT_TRUE(out == c.text) << out.size() << " bytes of " << c.text.size();
        if (!c.done) EXPECT_TRUE(zeros.startsWith(out)) << out.size();
      }
    }
  }
}

TEST(ContentDecoderTest, TellsABrokenCoding) {
  QByteArray coded = Coded(QByteArray(5000, 'x'), 31);
  coded[12] = static_cast<char>(coded[12] ^ 0xff);
  coded[13] = static_cast<char>(coded[13] ^ 0xff);
  ContentDecoder decoder(ContentDecoder::Coding::Gzip);
  decoder.feed(coded);
  QByteArray out;
  bool fine = true;
  for (int calls = 0; calls < 100 && fine && !decoder.needsInput(); ++calls) fine = decoder.inflate(&out, 1 << 20);
  EXPECT_FALSE(fine);
  EXPECT_FALSE(decoder.isDone());
  EXPECT_FALSE(decoder.needsInput()) << "a broken coding wants nothing more";
}

}  // namespace
