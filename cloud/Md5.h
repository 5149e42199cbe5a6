// MD5 message digest (RFC 1321). The cloud service wants the digest of every
// file and in-memory text an upload announces, and download checks compare
// a local copy's digest with the one the service reports. Change detection
// only; nothing here is used for security.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];  // message length in bits: low word, high word
  unsigned char buffer[64];
  Md5Context();  // the RFC 1321 initial values
};

void Md5Transform(uint32_t state[4], const unsigned char block[64]);
void Md5Update(Md5Context& context, const void* bytes, size_t length);
void Md5Final(unsigned char digest[16], Md5Context& context);

// Reads the open file in 1024-byte chunks until a read returns nothing.
// 0 with the digest finished, 3 on a read error (digest left unfinished).
int Md5OfStream(FILE* file, unsigned char digest[16]);

// 32 lower-case hex digits, high digit first, leading zeros kept.
std::string Md5HexText(const unsigned char digest[16]);
// The hex digest of a byte string.
std::string Md5OfBytes(const std::string& bytes);
// The hex digest of the file's bytes; "" on failure, after logging
// "md5 error: <text of the result code>" through the wx error log.
std::string Md5OfFile(const wxString& path);
// The message text of a digest result code ("md5:002:...").
wxString Md5ErrorText(int code);
