/*
 * Computes MD5 digests incrementally. Md5Update gathers input into 64-byte blocks and passes each
 * full block to Md5Transform. Md5Final pads the message, appends its bit length, writes the digest
 * and resets the context. The file and byte-string helpers run this sequence and turn the 16
 * digest bytes into hex text. File failures become numbered result codes, and their texts are
 * logged.
 */
#include "Md5.h"

#include <wx/log.h>

#include <cstring>

namespace {

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
// Only called with shift amounts from kShift, which lie between 4 and 23, so neither shift reaches
// 32.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-step shift amounts and sine constants of the four rounds.
const int kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                        14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                        4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

Md5Context::Md5Context() {
  state[0] = 0x67452301;
  state[1] = 0xefcdab89;
  state[2] = 0x98badcfe;
  state[3] = 0x10325476;
  count[0] = count[1] = 0;
  std::memset(buffer, 0, sizeof buffer);
}

void Md5Transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t x[16];
  // Block bytes are read as little-endian 32-bit words.
  for (int i = 0; i < 16; ++i)
    x[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) | (uint32_t(block[i * 4 + 2]) << 16) |
           (uint32_t(block[i * 4 + 3]) << 24);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = F(b, c, d);
      g = i;
    } else if (i < 32) {
      f = G(b, c, d);
      // Each round visits the 16 message words in its own order. The second round starts at word 1
      // and steps by 5.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = H(b, c, d);
      g = (3 * i + 5) % 16;
    } else {
      f = I(b, c, d);
      g = (7 * i) % 16;
    }
    // The four working words rotate one place per step, and b takes the newly mixed value.
    uint32_t next = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding the block's result to the previous state chains each block to the ones before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void Md5Update(Md5Context& context, const void* bytes, size_t length) {
  const unsigned char* input = static_cast<const unsigned char*>(bytes);
  // index is the number of bytes already waiting in buffer, which is the total byte count modulo
  // 64.
  size_t index = (context.count[0] >> 3) & 0x3F;
  uint64_t bits = uint64_t(length) << 3;
  uint32_t low = context.count[0] + uint32_t(bits);
  // The bit count spans two 32-bit words, and an overflow of the low word carries into the high
  // word.
  if (low < context.count[0]) ++context.count[1];
  context.count[0] = low;
  context.count[1] += uint32_t(bits >> 32);

  size_t partLen = 64 - index;
  size_t i = 0;
  // Example: with 60 bytes buffered and 10 new, partLen is 4. Four bytes complete the buffer,
  // which is then transformed. No whole 64-byte block follows, so the last 6 bytes go to
  // buffer[0].
  if (length >= partLen) {
    std::memcpy(&context.buffer[index], input, partLen);
    Md5Transform(context.state, context.buffer);
    for (i = partLen; i + 63 < length; i += 64) Md5Transform(context.state, &input[i]);
    index = 0;
  }
  if (length > i) std::memcpy(&context.buffer[index], &input[i], length - i);
}

void Md5Final(unsigned char digest[16], Md5Context& context) {
  unsigned char bits[8];
  for (int i = 0; i < 4; ++i) {
    // The length is captured before padding, because the two Md5Update calls below also advance
    // count.
    bits[i] = static_cast<unsigned char>(context.count[0] >> (8 * i));
    bits[i + 4] = static_cast<unsigned char>(context.count[1] >> (8 * i));
  }
  static const unsigned char kPadding[64] = {0x80};
  size_t index = (context.count[0] >> 3) & 0x3F;
  // Padding brings the length to 56 modulo 64 so that the 8 length bytes end a block: index 50
  // pads 6 bytes, and index 60 pads 60.
  size_t padLen = index < 56 ? 56 - index : 120 - index;
  Md5Update(context, kPadding, padLen);
  Md5Update(context, bits, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<unsigned char>(context.state[i] >> (8 * j));
  // The context is reset, so reusing it starts a new digest.
  context = Md5Context();
}

int Md5OfStream(FILE* file, unsigned char digest[16]) {
  Md5Context context;
  unsigned char chunk[1024];
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, file);
    // fread returns 0 both at end of file and on a read error; ferror below tells the two apart.
    if (n == 0) break;
    Md5Update(context, chunk, n);
  }
  if (std::ferror(file)) return 3;
  Md5Final(digest, context);
  return 0;
}

std::string Md5HexText(const unsigned char digest[16]) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (int i = 0; i < 16; ++i) {
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0x0F]);
  }
  return text;
}

std::string Md5OfBytes(const std::string& bytes) {
  Md5Context context;
  Md5Update(context, bytes.data(), bytes.size());
  unsigned char digest[16];
  Md5Final(digest, context);
  return Md5HexText(digest);
}

wxString Md5ErrorText(int code) {
  static const char* const kTexts[] = {"md5:000:Invalid Message Code.",
                                       "md5:001:Syntax Error -- check help for usage.",
                                       "md5:002:File Error Opening/Creating Files.",
                                       "md5:003:File I/O Error -- Note: file cleanup not done.",
                                       "md5:004:Missing input -- nothing to hash.",
                                       "md5:005:Error on output file close.",
                                       "md5:006:Syntax: Too many arguments.",
                                       "md5:007:Test Failure."};
  // Codes outside 1 to 7 fall back to the text of code 0.
  if (code < 1 || code > 7) code = 0;
  return kTexts[code];
}

std::string Md5OfFile(const wxString& path) {
  unsigned char digest[16];
  int code;
  FILE* file = std::fopen(path.utf8_str(), "rb");
  if (!file) {
    code = 2;
  } else {
    code = Md5OfStream(file, digest);
    // A failed close turns even a completed digest into code 3.
    if (std::fclose(file) != 0) code = 3;
  }
  if (code == 0) return Md5HexText(digest);
  wxLogError("md5 error: %s", Md5ErrorText(code));
  return std::string();
}
