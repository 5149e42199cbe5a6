// FieldCipher turns a settings value into printable ciphertext and back:
// Blowfish in 64-bit cipher feedback over whole blocks, zero vector reset for
// every value, 0x03 padding, standard base64. Every choice here is part of the
// stored format shared with the other applications of the settings database.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace dbsettings {

// One Blowfish key schedule plus the two feedback vectors it starts from.
struct BlowfishContext {
  uint32_t initialVector[2];
  uint32_t chainVector[2];
  uint32_t P[18];
  uint32_t S[4][256];

  // Standard key schedule; only the first 56 key bytes are used.
  BlowfishContext(const unsigned char* key, size_t keyLength, uint32_t iv0 = 0, uint32_t iv1 = 0);
};

// Encrypts one block, held as two words (left word first), in place.
void EncryptBlock(const BlowfishContext& ctx, uint32_t& left, uint32_t& right);

// Cipher feedback over whole 8-byte blocks; the register starts afresh from
// the context's chaining vector on every call.
void CfbEncrypt(const BlowfishContext& ctx, unsigned char* buffer, size_t length);
void CfbDecrypt(const BlowfishContext& ctx, size_t length, const unsigned char* input, unsigned char* output);

// Base64 with the standard alphabet. Without an output buffer both return the
// length they would need; with one, the count written, or 0 with error set
// when the capacity is below that estimate.
size_t ToBase64(const unsigned char* input, size_t length, char* output, size_t capacity, bool& error);
size_t FromBase64(const char* input, size_t length, unsigned char* output, size_t capacity, bool& error);

class FieldCipher {
 public:
  explicit FieldCipher(const std::string& key);
  ~FieldCipher();
  FieldCipher(const FieldCipher&) = delete;
  FieldCipher& operator=(const FieldCipher&) = delete;

  std::string Encrypt(const std::string& plain) const;
  std::string Decrypt(const std::string& encoded) const;

 private:
  std::string m_key;
  BlowfishContext* m_context = nullptr;
};

}  // namespace dbsettings
