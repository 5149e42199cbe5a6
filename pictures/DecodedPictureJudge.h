// The program's judge of whether bytes are a picture (core/PictureJudge.h):
// a picture helper decodes them (PictureDecoder, under its memory and time
// limits), as it does for the canvas; bytes none of its readers decode are
// no picture, and a picture that could not be decoded at all (no helper,
// past its time or its memory) is not taken as one either.
//
// Threads: as PictureDecoder::decode: it waits for a helper.
#pragma once

#include "core/PictureJudge.h"

class DecodedPictureJudge : public PictureJudge {
 public:
  // The bound of the copy the judge asks for: small, so that a photo's
  // decode costs little past reading its data.
  static constexpr int kCopyBound = 256;

  bool IsPicture(const char* bytes, size_t size, std::string& why) const override;

  // The reasons for the user.
  static std::string NotAPictureText();
  static std::string NotDecodedText();
};
