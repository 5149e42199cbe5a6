#include "DecodedPictureJudge.h"

#include "PictureDecoder.h"

#include <QByteArray>
#include <QSize>

#include <limits>

std::string DecodedPictureJudge::NotAPictureText() {
  return "Its bytes are no picture: its header is followed by nothing a reader of its kind decodes.";
}

std::string DecodedPictureJudge::NotDecodedText() {
  return "It could not be read as a picture: the picture helper made no copy of it (it is missing, or the picture "
         "passed its time or its memory).";
}

bool DecodedPictureJudge::IsPicture(const char* bytes, size_t size, std::string& why) const {
  if (size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    why = NotDecodedText();
    return false;
  }
  // Read in place: the decode neither keeps nor changes the bytes. The
  // copy the canvas would get (an SVG's is its drawing in the program's
  // own wrapper), small.
  const QByteArray picture = QByteArray::fromRawData(bytes, static_cast<int>(size));
  const PictureDecoder::Answer answer =
      PictureDecoder::Shared().decode(picture, QSize(), kCopyBound, decoderprotocol::kForEngine);
  if (!answer.bytes.isEmpty()) return true;
  why = answer.undecodable ? NotAPictureText() : NotDecodedText();
  return false;
}
