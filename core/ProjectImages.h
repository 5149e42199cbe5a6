// The pictures of a project: each one a file of its own, named by the
// SHA-256 of its bytes plus the extension of its kind, in the folder
// "images" beside the pages; a page refers to it as "images/<name>". The
// same picture chosen twice is one file, and a name never changes meaning,
// so a file once written is never written again.
//
// Three folders hold such an "images" folder: the editor's layout folder in
// the working folder (the pictures of the open project, where the canvas
// finds them beside the page files), the archive staging folder at a save,
// and an export. The model carries only the addresses.
//
// Pictures come from the user (Add), from project files (TakeFrom) and from
// older project files, whose pages held them inline as data: addresses
// (TakeOutInline moves them out). Wherever a picture comes from, the same
// limits hold (PictureIsAcceptable); one from a file is taken only when its
// bytes are the picture its name stands for, so a received project can never
// put other bytes under the name of a picture the user has.
//
// Threads: a plain value, used on the caller's thread.
#pragma once

#include "ImageInfo.h"
#include "PictureJudge.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class ProjectImages {
 public:
  static const char kFolder[];  // "images"

  // A picture that was not taken in, with the reason for the user.
  struct LeftOut {
    std::string address;  // "images/<name>" as the pages name it
    std::string why;
  };

  // The address a page gives the picture file name: "images/<name>".
  static std::string Address(const std::string& name);
  // The picture file name an address gives, empty when it is not one of the
  // form this program gives a picture.
  static std::string NameOf(const std::string& address);

  // A picture above these is refused: a phone or camera photo stays well
  // below them; beyond them the page would hold gigabytes of decoded pixels.
  static constexpr size_t kMaxBytes = 50u * 1024 * 1024;
  static constexpr uint64_t kMaxPixels = 100000000;

  // root: the folder whose "images" folder holds the pictures.
  explicit ProjectImages(std::string root);

  // Every frame of an animated PNG has a control chunk of this many bytes:
  // one that claims more frames than its file could hold so is refused.
  static constexpr uint64_t kFrameControlBytes = 38;

  // What an open writes of a project file's pictures: a few times the
  // file's size, and a fixed allowance besides. Photos hardly compress, so
  // a project of photos opens whole however large; pictures that are
  // mostly an editor's metadata or repeated frames deflate a hundred fold
  // and more, and the allowance holds dozens of them; a file of a megabyte
  // or two whose pictures are gigabytes of nothing writes about 150 MB.
  // Pictures past it stay in the file as they came, and are read from there
  // when the canvas or an export needs them (those the add takes are never
  // shown missing); what the checks refuse is named and kept likewise.
  static constexpr uint64_t kOpenedBytesPerFileByte = 8;
  static constexpr uint64_t kOpenedBytesAllowance = 128u << 20;
  static uint64_t MostOpenedBytes(uint64_t fileBytes);
  // The reason for the user when a picture is past that bound.
  static std::string PastOpenedBytesText(uint64_t fileBytes);

  // True when bytes are a picture a project takes: one of ImageInfo's five
  // kinds with a readable header, at most kMaxPixels and no more frames than its
  // bytes can hold, or an SVG as a browser shows one (SvgText; never a
  // compressed one), not empty and at most kMaxBytes. extension gets its
  // kind; false with the reason for the user.
  static bool PictureIsAcceptable(const char* bytes, size_t size, std::string& extension, std::string& why);
  // True when bytes are the picture a file of this name holds ("<hash>.<ext>"
  // as IsImageName): acceptable, of the kind its extension names, and
  // hashing to its name; false with the reason for the user.
  static bool IsPictureNamed(const std::string& name, const char* bytes, size_t size, std::string& why);

  // How the first bytes of a picture's file are judged before the rest is
  // read (fileSize: the whole file's size, or as much as it may be).
  enum class Start {
    Acceptable,    // its kind and size are read and within the limits: info gets them
    Refused,       // not a picture a project takes: why says so
    NeedsMore,     // its kind is known but its size lies further on
  };
  // whole: the bytes are the whole file, so the answer is never NeedsMore.
  static Start JudgeStart(const char* bytes, size_t size, bool whole, uint64_t fileSize, ImageInfo& info,
                          std::string& why);
  // How a picture the project holds is judged before it is written out
  // (an export): within the limits an open takes it by (SizeIsAcceptable,
  // JudgeStart), then, whole, by judge (the picture helper's decode, which
  // the shell sets): a header can claim any size over bytes that hold no
  // picture. Without a judge, the header's checks alone. NeedsMore while
  // the bytes are not whole and a judge is to see them.
  static Start JudgeOutgoing(const char* bytes, size_t size, bool whole, uint64_t fileSize, std::string& why,
                             const PictureJudge* judge);
  // The part of that check that needs only the size (an inline picture too
  // big to be held is judged as it passes).
  static bool SizeIsAcceptable(uint64_t size, std::string& why);
  // The reason for the user when a picture is above kMaxBytes and its
  // exact size was not read.
  static std::string TooLargeText();
  // The reason for the user when a picture's file cannot be read.
  static std::string UnreadableText();
  // The reason for the user when a picture's bytes do not hash to its name.
  static std::string NotItsNameText();
  // The reason for the user when a file is compressed (an .svgz).
  static std::string CompressedText();

  // Stores a picture the user chose and gives its address; false with a
  // message for the user when it is not a picture, empty, too big, or
  // cannot be written.
  bool Add(const char* bytes, size_t size, std::string& address, std::string& error) const;

  // Replaces every picture held inline in an element's src attribute in
  // html (a base64 data: address of a PNG, JPEG, GIF, WebP or BMP) with the
  // address of its file, written here (see InlineImageFilter). A data:
  // address that is no such picture, or that cannot be written, stays as it
  // is, and so does a picture beyond the limits, byte for byte (leftOut
  // names it with the reason). Answers how many were taken out.
  size_t TakeOutInline(std::string& html, std::string* error = nullptr,
                       std::vector<LeftOut>* leftOut = nullptr) const;

  // What the pages show of the project's pictures: the src values of the
  // elements of html (read as a browser's tokenizer reads it, HtmlSrcScanner)
  // that lie in the "images" folder, as written. An address only in text, a
  // comment, a script or a link shows nothing.
  static std::set<std::string> Shown(const std::string& html);
  // The file names ("<hash>.<ext>") of those that have a picture's name.
  static std::set<std::string> Referenced(const std::string& html);

  // Puts the named pictures into target's "images" folder (a hard link where
  // the disk allows, else a copy). Names whose file is not here are listed
  // in missing and skipped; false only when a file could not be placed.
  bool PlaceInto(const std::string& target, const std::set<std::string>& names, std::vector<std::string>& missing,
                 std::string& error) const;

  // Takes the pictures of an unpacked project (its "images" folder) into
  // this folder, moving them. A file is taken only when it is an acceptable
  // picture of its name's kind whose bytes hash to its name; a file already
  // here under that name is then the same picture. Answers the files left
  // out with the reason, those whose name is not a picture's name as this
  // program writes it (".PNG", ".jpeg", a hash in capitals) among them: they
  // stay where they are. The files named in checked were written there by
  // the open itself after the same checks (InlineImageFilter::Written): they
  // are moved as they are, not read again.
  std::vector<LeftOut> TakeFrom(const std::string& unpackedRoot,
                                const std::set<std::string>& checked = std::set<std::string>()) const;

  // The pictures for a box the user reads: one line each, "\u2022 " and the
  // address cut short, then ": " and the reason where there is one; five of
  // them, then "and N more." (a project may name hundreds).
  static std::string ListForUser(const std::vector<LeftOut>& pictures);

  // True when name has the form of a picture's file name.
  static bool IsImageName(const std::string& name);

  std::string FolderPath() const { return m_root + "/" + kFolder; }

 private:
  bool Write(const char* bytes, size_t size, const std::string& extension, std::string& address,
             std::string& error) const;

  std::string m_root;
};
