// The SHA-256 of bytes, as the lowercase hexadecimal that names a picture's
// file; the bytes may come in pieces (a picture decoded as it is read).
#pragma once

#include <cstddef>
#include <string>

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(const char* bytes, size_t size);
  // The sum of everything added, in 64 hexadecimal digits ("" when the
  // library failed). Ends the sum.
  std::string Hex();

  static std::string Of(const char* bytes, size_t size);

 private:
  void* m_context;  // EVP_MD_CTX
  bool m_ok;
};
