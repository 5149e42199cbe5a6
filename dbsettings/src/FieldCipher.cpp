/*
 * Encrypts settings values into printable text and back: a Blowfish key schedule is built from the
 * key, cipher feedback runs over 8-byte blocks, and base64 turns the result into text.
 * FieldCipher::Encrypt pads the value with 0x03 to whole blocks, runs CfbEncrypt and encodes with
 * ToBase64. Decrypt decodes with FromBase64, runs CfbDecrypt and cuts the text at the first pad
 * byte. Both start the feedback register from the chaining vector, which FieldCipher leaves at
 * zero, so one value under one key always gives the same text.
 */
#include "FieldCipher.h"

#include "BlowfishTables.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace dbsettings {

namespace {

// A character's index in this string is its six-bit value.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Used both as the padding Encrypt appends and as the end marker Decrypt looks for, so a value
// containing this byte comes back cut at it.
const unsigned char kPad = 0x03;
const size_t kMaxKeyBytes = 56;

// Blowfish round function: the four bytes of x, high byte first, index the four S-boxes and are
// combined as ((S0 + S1) xor S2) + S3, with the additions wrapping modulo 2^32.
inline uint32_t RoundF(const BlowfishContext& c, uint32_t x) {
  return ((c.S[0][x >> 24] + c.S[1][(x >> 16) & 0xff]) ^ c.S[2][(x >> 8) & 0xff]) + c.S[3][x & 0xff];
}

inline uint32_t LoadBig(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreBig(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Zero is excluded because strchr would match the string's terminator and give 64; -1 tells
// FromBase64 to skip the character.
int SextetOf(char ch) {
  const char* hit = (ch != '\0') ? std::strchr(kAlphabet, ch) : nullptr;
  return hit ? int(hit - kAlphabet) : -1;
}

// Callers pass non-zero multiples of 8; anything else is reported the way the
// other applications of the database do and only whole blocks are processed.
size_t WholeBlocks(size_t length) {
  // Example: length 12 prints the message and returns 1, so only the first 8 bytes are processed
  // and the last 4 stay as they were.
  if (length == 0 || length % 8 != 0) std::fputs("Incorrect buffer length", stdout);
  return length / 8;
}

}  // namespace

// Builds the schedule in the standard order: the fixed initial tables, then the key cycled into
// the 18 P words, then repeated encryption of a zero block whose output replaces P and then S,
// pair by pair.
BlowfishContext::BlowfishContext(const unsigned char* key, size_t keyLength, uint32_t iv0, uint32_t iv1) {
  initialVector[0] = chainVector[0] = iv0;
  initialVector[1] = chainVector[1] = iv1;
  std::memcpy(P, kBlowfishInitP, sizeof(P));
  std::memcpy(S, kBlowfishInitS, sizeof(S));
  if (keyLength > kMaxKeyBytes) keyLength = kMaxKeyBytes;
  if (keyLength == 0) {
    std::fputs("Incorrect key length", stderr);
  } else {
    // k wraps over the key: a 3-byte key abc gives the first P word from the bytes a, b, c, a and
    // the second from b, c, a, b.
    size_t k = 0;
    for (uint32_t& entry : P) {
      uint32_t word = 0;
      for (int i = 0; i < 4; ++i) {
        word = (word << 8) | key[k];
        k = (k + 1) % keyLength;
      }
      entry ^= word;
    }
  }
  // Each encryption uses the entries replaced so far, so the order (P first, then S[0] to S[3]) is
  // part of the result: 9 encryptions fill P and 512 more fill the S-boxes.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    EncryptBlock(*this, l, r);
    P[i] = l;
    P[i + 1] = r;
  }
  for (auto& box : S) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(*this, l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

// Sixteen Feistel rounds with a swap after each; the swap after the last round is undone before
// P[16] and P[17] are mixed in.
void EncryptBlock(const BlowfishContext& ctx, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  for (int i = 0; i < 16; ++i) {
    l ^= ctx.P[i];
    r ^= RoundF(ctx, l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= ctx.P[16];
  l ^= ctx.P[17];
  left = l;
  right = r;
}

// For each block the register is encrypted and xored with the plaintext, and the result is both
// the ciphertext written in place and the next register.
void CfbEncrypt(const BlowfishContext& ctx, unsigned char* buffer, size_t length) {
  size_t blocks = WholeBlocks(length);
  uint32_t reg[2] = {ctx.chainVector[0], ctx.chainVector[1]};
  for (size_t b = 0; b < blocks; ++b) {
    unsigned char* p = buffer + 8 * b;
    EncryptBlock(ctx, reg[0], reg[1]);
    reg[0] ^= LoadBig(p);
    reg[1] ^= LoadBig(p + 4);
    StoreBig(p, reg[0]);
    StoreBig(p + 4, reg[1]);
  }
}

// The register takes the ciphertext words c0 and c1, which are read before any output is stored,
// so input and output may be the same buffer.
void CfbDecrypt(const BlowfishContext& ctx, size_t length, const unsigned char* input, unsigned char* output) {
  size_t blocks = WholeBlocks(length);
  uint32_t reg[2] = {ctx.chainVector[0], ctx.chainVector[1]};
  for (size_t b = 0; b < blocks; ++b) {
    const unsigned char* in = input + 8 * b;
    unsigned char* out = output + 8 * b;
    uint32_t c0 = LoadBig(in), c1 = LoadBig(in + 4);
    EncryptBlock(ctx, reg[0], reg[1]);
    StoreBig(out, c0 ^ reg[0]);
    StoreBig(out + 4, c1 ^ reg[1]);
    reg[0] = c0;
    reg[1] = c1;
  }
}

// Example: 4 input bytes need 8 characters; the first three bytes give four characters, and the
// last byte (rest 1) gives two characters followed by two '='.
size_t ToBase64(const unsigned char* input, size_t length, char* output, size_t capacity, bool& error) {
  error = false;
  size_t needed = 4 * ((length + 2) / 3);
  if (!output) return needed;
  if (capacity < needed) {
    error = true;
    return 0;
  }
  size_t o = 0;
  for (size_t i = 0; i < length; i += 3) {
    uint32_t group = uint32_t(input[i]) << 16;
    size_t rest = length - i;
    if (rest > 1) group |= uint32_t(input[i + 1]) << 8;
    if (rest > 2) group |= input[i + 2];
    output[o++] = kAlphabet[(group >> 18) & 0x3f];
    output[o++] = kAlphabet[(group >> 12) & 0x3f];
    output[o++] = rest > 1 ? kAlphabet[(group >> 6) & 0x3f] : '=';
    output[o++] = rest > 2 ? kAlphabet[group & 0x3f] : '=';
  }
  return o;
}

size_t FromBase64(const char* input, size_t length, unsigned char* output, size_t capacity, bool& error) {
  error = false;
  // This is an upper bound, since skipped characters and padding lower the real count; callers
  // must use the returned count, not the estimate.
  size_t estimate = 3 * ((length + 3) / 4);
  if (!output) return estimate;
  if (capacity < estimate) {
    error = true;
    return 0;
  }
  size_t written = 0;
  uint32_t group = 0;
  int count = 0, padding = 0;
  for (size_t i = 0; i < length; ++i) {
    int sextet;
    if (input[i] == '=') {
      sextet = 0;
      ++padding;
    } else {
      sextet = SextetOf(input[i]);
      if (sextet < 0) continue;  // line breaks, blanks and strays are skipped
    }
    group = (group << 6) | uint32_t(sextet);
    if (++count < 4) continue;
    // The '=' signs in a group set how many bytes it yields: 'QQ==' has two, so one byte is
    // written, and decoding stops after the first padded group.
    int bytes = padding == 0 ? 3 : (padding == 1 ? 2 : 1);
    output[written++] = static_cast<unsigned char>(group >> 16);
    if (bytes > 1) output[written++] = static_cast<unsigned char>(group >> 8);
    if (bytes > 2) output[written++] = static_cast<unsigned char>(group);
    if (padding) break;
    group = 0;
    count = 0;
  }
  return written;
}

// With an empty key m_context stays null, and Encrypt and Decrypt then return empty text.
FieldCipher::FieldCipher(const std::string& key) : m_key(key) {
  if (!m_key.empty())
    m_context = new BlowfishContext(reinterpret_cast<const unsigned char*>(m_key.data()), m_key.size());
}

FieldCipher::~FieldCipher() { delete m_context; }

std::string FieldCipher::Encrypt(const std::string& plain) const {
  if (plain.empty() || !m_context) return std::string();
  size_t n = plain.size();
  // For n 5, m is 8 (three pad bytes); for n 8, m is 16 (a whole block of pads), so the decrypted
  // buffer always holds a pad byte after the value.
  size_t m = n + (8 - n % 8);  // always 1 to 8 padding bytes
  std::vector<unsigned char> buffer(m, kPad);
  std::memcpy(buffer.data(), plain.data(), n);
  CfbEncrypt(*m_context, buffer.data(), m);
  bool error = false;
  // ToBase64 is called twice: the first call, without a buffer, sizes the string (4*((16+2)/3) =
  // 24 characters for 16 bytes), and the second fills it.
  std::string out(ToBase64(buffer.data(), m, nullptr, 0, error), '\0');
  out.resize(ToBase64(buffer.data(), m, &out[0], out.size(), error));
  return out;
}

std::string FieldCipher::Decrypt(const std::string& encoded) const {
  if (encoded.empty() || !m_context) return std::string();
  bool error = false;
  size_t e = FromBase64(encoded.data(), encoded.size(), nullptr, 0, error);
  // For 24 characters the estimate is 3*((24+3)/4) = 18 bytes, rounded up here to 24 for whole
  // blocks; bytes past what was decoded keep the pad value.
  size_t padded = (e + 7) / 8 * 8;
  std::vector<unsigned char> cipher(padded, kPad);
  FromBase64(encoded.data(), encoded.size(), cipher.data(), e, error);
  std::vector<unsigned char> plain(padded, 0);
  CfbDecrypt(*m_context, padded, cipher.data(), plain.data());
  if (plain[0] == kPad) return std::string();
  // The text ends at the first pad byte; without one the decoded buffer is
  // read as a zero-terminated text of e bytes.
  size_t end = e > 0 ? e - 1 : 0;
  for (size_t i = 1; i < end; ++i) {
    if (plain[i] == kPad) {
      end = i;
      break;
    }
  }
  return std::string(reinterpret_cast<const char*>(plain.data()), end);
}

}  // namespace dbsettings
