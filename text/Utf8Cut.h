// Cutting UTF-8 bytes into parts without splitting a character: the
// program's side of the editor bridge cuts long messages this way, raw or
// while it decodes them.
#pragma once

namespace utf8cut {

inline bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where to cut before *cut without splitting a character: back to the first
// byte of the character that cut falls in, never before floor. A run of
// more than three continuation bytes is no character: cut where it falls.
inline const char* CharacterCut(const char* floor, const char* cut) {
  const char* at = cut;
  for (int i = 0; i < 3 && at > floor && ContinuesCharacter(*at); ++i) --at;
  return ContinuesCharacter(*at) ? cut : at;
}

}  // namespace utf8cut
