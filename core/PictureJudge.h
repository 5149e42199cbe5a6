// Whether bytes are a picture. A header can claim any size over bytes that
// hold nothing it describes, and a parser of each kind's chunks always
// trails the decoders that show them: the program has one judge, the
// picture helper's decode under its limits, as the canvas shows a picture.
// The shell sets it where pictures leave the project (IFileSystem); the
// core knows it by this interface only.
//
// Threads: IsPicture may be called from any thread, several at once.
#pragma once

#include <cstddef>
#include <string>

class PictureJudge {
 public:
  virtual ~PictureJudge() = default;
  // True when bytes, a whole file whose header ProjectImages took, decode
  // as a picture; false with the reason for the user.
  virtual bool IsPicture(const char* bytes, size_t size, std::string& why) const = 0;
};
