/*
 * Wraps OpenSSL's EVP digest for SHA-256 with one context per object: the constructor creates and
 * initialises it, Add feeds it, and Hex finalises it once; any failed library call clears m_ok, so
 * later calls do nothing.
 */
#include "Sha256.h"

#include <openssl/evp.h>

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
  m_ok = m_context && EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_context), EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context)); }

void Sha256::Add(const char* bytes, size_t size) {
  if (m_ok && size) m_ok = EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), bytes, size) == 1;
}

std::string Sha256::Hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!m_ok || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), digest, &length) != 1) return std::string();
  // The context is now finalised, so a second Hex returns "" instead of calling the library again.
  m_ok = false;
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 15];
  }
  return out;
}

std::string Sha256::Of(const char* bytes, size_t size) {
  Sha256 sum;
  sum.Add(bytes, size);
  return sum.Hex();
}
