/*
 * Stores, checks and finds a project's pictures, each kept under the SHA-256 hex digits of its
 * bytes plus its kind's extension. Every way in meets the same checks: SizeIsAcceptable, then
 * JudgeStart on the header (pixels, frames, SVG start), and for a named file a kind and hash that
 * match its name (IsPictureNamed). Add and Write store a chosen picture, TakeFrom moves an
 * unpacked project's files in, PlaceInto links or copies them out, and Shown and Referenced read
 * which addresses the pages' src values give. The only state is the root folder given at
 * construction.
 */
#include "ProjectImages.h"

#include "HtmlSrcScanner.h"
#include "ImageInfo.h"
#include "InlineImageFilter.h"
#include "Sha256.h"
#include "SvgText.h"
#include "platform/JobControl.h"
#include "platform/SafeFile.h"
#include "platform/ScratchFile.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fs = boost::filesystem;

const char ProjectImages::kFolder[] = "images";

namespace {

const char* const kExtensions[] = {"png", "jpg", "gif", "webp", "bmp", "svg"};
constexpr size_t kHashDigits = 64;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '/';
}

// The length of the picture name starting at text[at] ("<64 hex>.<ext>"),
// or 0.
size_t NameLengthAt(const std::string& text, size_t at) {
  // Precondition: at is at most text.size(). A text too short for the 64 digits, the dot and one
  // more character answers 0 before any is read.
  if (text.size() - at < kHashDigits + 2) return 0;
  for (size_t i = 0; i < kHashDigits; ++i)
    if (!IsHex(text[at + i])) return 0;
  if (text[at + kHashDigits] != '.') return 0;
  const size_t ext = at + kHashDigits + 1;
  for (const char* e : kExtensions) {
    const size_t n = std::strlen(e);
    // The extension must end the text or be followed by a character no name holds: "png" matches
    // in "…png" and "…png\"" but not in "…pngx" or "…png.bak". IsImageName further requires the
    // match to end the text.
    if (text.compare(ext, n, e) == 0 && (ext + n == text.size() || !IsNameChar(text[ext + n])))
      return kHashDigits + 1 + n;
  }
  return 0;
}

std::string Sha256Hex(const char* bytes, size_t size) { return Sha256::Of(bytes, size); }

// Rounds up to whole mebibytes: one byte over 50 MB reads "51 MB".
std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

ProjectImages::ProjectImages(std::string root) : m_root(std::move(root)) {}

std::string ProjectImages::Address(const std::string& name) { return std::string(kFolder) + "/" + name; }

std::string ProjectImages::NameOf(const std::string& address) {
  // prefix counts "images/", 7 characters. The address must be longer, start with it, and go on
  // with a picture's name: "images/<64 hex>.png" gives "<64 hex>.png", while "images/x.png" gives
  // empty.
  const size_t prefix = std::strlen(kFolder) + 1;
  if (address.size() <= prefix || address.compare(0, prefix - 1, kFolder) != 0 || address[prefix - 1] != '/')
    return std::string();
  const std::string name = address.substr(prefix);
  return IsImageName(name) ? name : std::string();
}

// The name must be exactly one picture name from its first character, so any trailing character
// makes the lengths differ.
bool ProjectImages::IsImageName(const std::string& name) { return NameLengthAt(name, 0) == name.size(); }

bool ProjectImages::SizeIsAcceptable(uint64_t size, std::string& why) {
  // An empty file is refused before the size bound is checked, with its own reason.
  if (size == 0) {
    why = "That file is empty.";
    return false;
  }
  if (size > kMaxBytes) {
    why = "The image is " + Megabytes(size) + "; a project takes images up to " + Megabytes(kMaxBytes) + ".";
    return false;
  }
  return true;
}

// Used where a read stopped at kMaxBytes, so only a lower bound of the size is known.
std::string ProjectImages::TooLargeText() {
  return "The image is more than " + Megabytes(kMaxBytes) + "; a project takes images up to " + Megabytes(kMaxBytes) +
         ".";
}

std::string ProjectImages::UnreadableText() { return "It cannot be read."; }

std::string ProjectImages::NotItsNameText() { return "Its bytes are not the picture its name stands for."; }
std::string ProjectImages::CompressedText() {
  return "That file is compressed, as an .svgz is: browsers do not show a compressed SVG from a web site's "
         "folder. Save it as a plain .svg and choose that.";
}

bool ProjectImages::PictureIsAcceptable(const char* bytes, size_t size, std::string& extension, std::string& why) {
  if (!SizeIsAcceptable(size, why)) return false;
  ImageInfo info;
  // whole is true and fileSize is the size held, so a damaged raster header is refused rather than
  // deferred, and the frame bound is taken against these very bytes.
  if (JudgeStart(bytes, size, true, size, info, why) != Start::Acceptable) return false;
  extension = info.extension;
  return true;
}

ProjectImages::Start ProjectImages::JudgeStart(const char* bytes, size_t size, bool whole, uint64_t fileSize,
                                               ImageInfo& info, std::string& why) {
  // A failed Read with an empty KindOf means the bytes are none of the raster kinds, so they are
  // tried as SVG. A known kind whose header cannot be read is damaged.
  if (!ImageInfo::Read(bytes, size, info)) {
    if (ImageInfo::KindOf(bytes, size).empty()) {
      // An SVG is judged by its start alone: its drawing is the picture
      // helper's to read, within the helper's own bounds, and its size in
      // pixels is whatever the page shows it at.
      if (SvgText::IsCompressed(bytes, size)) {
        why = CompressedText();
        return Start::Refused;
      }
      switch (SvgText::Judge(bytes, size, whole)) {
        case SvgText::Start::Svg:
          info = ImageInfo();
          info.extension = "svg";
          return Start::Acceptable;
        case SvgText::Start::NeedsMore:
          why = "The image is damaged: it ends before its first element.";
          return Start::NeedsMore;
        case SvgText::Start::NoNamespace:
          why = "That SVG's root element is not in the SVG namespace (xmlns=\"http://www.w3.org/2000/svg\"): "
                "browsers do not show it.";
          return Start::Refused;
        default:
          break;
      }
      why = "That file is not an image.";
      return Start::Refused;
    }
    why = "The image is damaged: its size cannot be read.";
    // Partial bytes may yet hold the header further on, so only a whole file is refused here.
    return whole ? Start::Refused : Start::NeedsMore;
  }
  // The cast comes before the multiply so the product is taken in 64 bits. 20000 x 20000 is 400
  // million pixels, over the bound, and the message reads "100 megapixels".
  if (static_cast<uint64_t>(info.width) * info.height > kMaxPixels) {
    why = "The image is " + std::to_string(info.width) + " x " + std::to_string(info.height) +
          " pixels; a project takes images up to " + std::to_string(kMaxPixels / 1000000) + " megapixels.";
    return Start::Refused;
  }
  // A decoder sets aside room for every frame it is told of, whatever
  // follows.
  if (info.frames > 1 && info.frames > fileSize / kFrameControlBytes) {
    why = "The image claims " + std::to_string(info.frames) + " frames, more than its " + std::to_string(fileSize) +
          " bytes can hold.";
    return Start::Refused;
  }
  return Start::Acceptable;
}

ProjectImages::Start ProjectImages::JudgeOutgoing(const char* bytes, size_t size, bool whole, uint64_t fileSize,
                                                  std::string& why, const PictureJudge* judge) {
  // The bound is taken on fileSize, the whole file's size, even when only the file's start is
  // given.
  if (!SizeIsAcceptable(fileSize, why)) return Start::Refused;
  ImageInfo info;
  const Start start = JudgeStart(bytes, size, whole, fileSize, info, why);
  // Anything but Acceptable, or no judge, is the answer as it stands. With a judge, partial bytes
  // ask for the rest before the decode.
  if (start != Start::Acceptable || !judge) return start;
  // The decode reads the whole file.
  if (!whole) return Start::NeedsMore;
  return judge->IsPicture(bytes, size, why) ? Start::Acceptable : Start::Refused;
}

bool ProjectImages::IsPictureNamed(const std::string& name, const char* bytes, size_t size, std::string& why) {
  std::string extension;
  if (!PictureIsAcceptable(bytes, size, extension, why)) return false;
  // The kind read from the bytes must equal the name's extension. The name's form is checked
  // first, so the compare runs only when the name has a dot. The message names what follows the
  // last dot, or the whole name when there is none.
  const size_t dot = name.rfind('.');
  if (!IsImageName(name) || name.compare(dot + 1, std::string::npos, extension) != 0) {
    why = "It is a picture of the kind " + extension + ", not " + name.substr(dot == std::string::npos ? 0 : dot + 1) + ".";
    return false;
  }
  // The 64 digits before the dot must be the hash of these bytes.
  if (Sha256Hex(bytes, size) != name.substr(0, dot)) {
    why = NotItsNameText();
    return false;
  }
  return true;
}

uint64_t ProjectImages::MostOpenedBytes(uint64_t fileBytes) {
  // Saturates instead of overflowing. A 10 MB file gives 10 x 8 + 128 = 208 MB, and a size whose
  // product would pass UINT64_MAX gives UINT64_MAX.
  if (fileBytes > (UINT64_MAX - kOpenedBytesAllowance) / kOpenedBytesPerFileByte) return UINT64_MAX;
  return fileBytes * kOpenedBytesPerFileByte + kOpenedBytesAllowance;
}

std::string ProjectImages::PastOpenedBytesText(uint64_t fileBytes) {
  return "With it, the pictures of this project file of " + Megabytes(fileBytes) + " would take more than " +
         Megabytes(MostOpenedBytes(fileBytes)) + " to open; the project file keeps it as it is.";
}

bool ProjectImages::Add(const char* bytes, size_t size, std::string& address, std::string& error) const {
  std::string extension;
  // Write runs only after the checks pass, so nothing refused reaches the folder.
  return PictureIsAcceptable(bytes, size, extension, error) && Write(bytes, size, extension, address, error);
}

bool ProjectImages::Write(const char* bytes, size_t size, const std::string& extension, std::string& address,
                          std::string& error) const {
  const std::string hash = Sha256Hex(bytes, size);
  // A hash of any other length could not make a name IsImageName accepts, so nothing is written.
  if (hash.size() != kHashDigits) {
    error = "The image could not be stored.";
    return false;
  }
  const std::string name = hash + "." + extension;
  const std::string path = FolderPath() + "/" + name;
  // A file already there under the name is kept only when it holds these
  // very bytes: a name must never keep other bytes than it stands for.
  std::string held;
  bool tooLarge = false;
  // The held file is read with size as the limit passed. It counts as stored only when it holds
  // exactly these bytes, so one picture chosen twice is one file. Otherwise the folder is made and
  // these bytes are written to the path.
  const bool stored = platform::ReadWholeFile(path, held, size, &tooLarge) &&
                      held.size() == size && std::memcmp(held.data(), bytes, size) == 0;
  std::string why;
  if (!stored && !(platform::CreateOwnedFolder(FolderPath(), &why) &&
                   platform::WriteOwnedFile(path, std::string(bytes, size), &why))) {
    error = "The image could not be stored: " + why;
    return false;
  }
  // The address is given only once the file under the name holds these bytes, whether it was there
  // before or was just written.
  address = Address(name);
  return true;
}

size_t ProjectImages::TakeOutInline(std::string& html, std::string* error,
                                    std::vector<LeftOut>* leftOut) const {
  std::string out;
  InlineImageFilter filter(*this, InlineImageFilter::Text::Html, out);
  // The whole text is fed at once with its end marked, and the filter's output collects in out.
  filter.Feed(html.data(), html.size(), true);
  if (error && !filter.WriteError().empty()) *error = filter.WriteError();
  if (leftOut) leftOut->insert(leftOut->end(), filter.LeftOut().begin(), filter.LeftOut().end());
  // When nothing was taken and nothing left out, html stays untouched. Otherwise html takes the
  // filter's output, even when no picture was taken.
  if (filter.Taken() == 0 && filter.LeftOut().empty()) return 0;
  html.swap(out);
  return filter.Taken();
}

std::set<std::string> ProjectImages::Shown(const std::string& html) {
  // Longer values (an inline picture) are no file of the project.
  static const size_t kLongest = 1024;
  // Address of an empty name gives "images/", the prefix every kept address starts with.
  const std::string prefix = Address(std::string());
  std::set<std::string> out;
  // Every address kept starts with the folder's name, written as it stands
  // (character references are not read): a text without it shows none.
  if (!memmem(html.data(), html.size(), prefix.data(), prefix.size())) return out;
  HtmlSrcScanner scanner;
  std::string value;
  bool tooLong = false;
  const char* p = html.data();
  const char* const end = p + html.size();
  while (p < end) {
    // Text and comments are passed over up to the one character that may
    // end them.
    if (const unsigned char stop = scanner.TextStop()) {
      // While the scanner is in text or a comment, memchr jumps straight to the next byte that
      // could end it. With no such byte left, no value can follow.
      const void* at = std::memchr(p, stop, static_cast<size_t>(end - p));
      if (!at) break;
      p = static_cast<const char*>(at);
    }
    const unsigned char c = static_cast<unsigned char>(*p++);
    switch (scanner.Step(c)) {
      case HtmlSrcScanner::kValueOpens:
        value.clear();
        tooLong = false;
        break;
      case HtmlSrcScanner::kValueOpensWith:
        // The character that opens this value is its first.
        value.assign(1, static_cast<char>(c));
        tooLong = false;
        break;
      case HtmlSrcScanner::kValue:
        // A value is held to 1,024 characters. Past that it is marked and dropped at its close, so
        // a long data: address is never copied whole.
        if (value.size() < kLongest)
          value += static_cast<char>(c);
        else
          tooLong = true;
        break;
      case HtmlSrcScanner::kValueCloses: {
        if (tooLong) break;
        // A browser takes the address without the blanks around it.
        const size_t first = value.find_first_not_of(" \t\n\r\f");
        const size_t last = value.find_last_not_of(" \t\n\r\f");
        if (first == std::string::npos) break;
        // " images/a.png " trims to "images/a.png". Only an address with something after "images/"
        // and no further slash is kept, so "images/sub/a.png" and "images/" are not.
        const std::string address = value.substr(first, last - first + 1);
        if (address.size() > prefix.size() && address.compare(0, prefix.size(), prefix) == 0 &&
            address.find('/', prefix.size()) == std::string::npos)
          out.insert(address);
        break;
      }
      default:
        break;
    }
  }
  return out;
}

std::set<std::string> ProjectImages::Referenced(const std::string& html) {
  std::set<std::string> names;
  // Folder addresses that are not picture names, such as "images/a.png", are dropped because
  // NameOf gives them empty.
  for (const std::string& address : Shown(html)) {
    const std::string name = NameOf(address);
    if (!name.empty()) names.insert(name);
  }
  return names;
}

namespace {

// A picture's file name is 64 hexadecimal digits and its extension: the
// first twelve digits tell it apart well enough to be read in a box.
std::string ShortPictureName(const std::string& address) {
  static const size_t kShown = 12;
  static const size_t kLongest = 48;
  const size_t slash = address.rfind('/');
  // folder keeps the slash, and an address with no slash is all name.
  const std::string folder = slash == std::string::npos ? std::string() : address.substr(0, slash + 1);
  const std::string name = address.substr(folder.size());
  if (ProjectImages::IsImageName(name)) {
    const size_t dot = name.rfind('.');
    // "images/" + 64 digits + ".png" becomes "images/" + the first 12 digits, an ellipsis and
    // ".png".
    return folder + name.substr(0, kShown) + "\u2026" + name.substr(dot);
  }
  // Any other entry name comes from the file: cut where it would not fit.
  if (address.size() <= kLongest) return address;
  size_t cut = kLongest;
  while (cut > 0 && (static_cast<unsigned char>(address[cut]) & 0xC0) == 0x80) --cut;
  return address.substr(0, cut) + "\u2026";
}

}  // namespace

std::string ProjectImages::ListForUser(const std::vector<LeftOut>& pictures) {
  static const size_t kNamed = 5;
  std::string text;
  // Eight pictures give five lines joined by newlines, then "and 3 more.".
  for (size_t i = 0; i < pictures.size() && i < kNamed; ++i) {
    text += (i ? "\n\u2022 " : "\u2022 ") + ShortPictureName(pictures[i].address);
    if (!pictures[i].why.empty()) text += ": " + pictures[i].why;
  }
  if (pictures.size() > kNamed) text += "\nand " + std::to_string(pictures.size() - kNamed) + " more.";
  return text;
}

bool ProjectImages::PlaceInto(const std::string& target, const std::set<std::string>& names,
                              std::vector<std::string>& missing, std::string& error) const {
  // No names means no folder is created.
  if (names.empty()) return true;
  const std::string folder = target + "/" + kFolder;
  if (!platform::CreateOwnedFolder(folder, &error)) return false;
  for (const std::string& name : names) {
    const std::string source = FolderPath() + "/" + name;
    boost::system::error_code ec;
    // A name whose source is missing or not a regular file is listed and skipped. The first
    // failure to place a file ends the call with false, and files already placed stay.
    if (!fs::is_regular_file(source, ec)) {
      missing.push_back(name);
      continue;
    }
    if (!platform::LinkOrCopyOwnedFile(source, folder + "/" + name, &error)) return false;
  }
  return true;
}

std::vector<ProjectImages::LeftOut> ProjectImages::TakeFrom(const std::string& unpackedRoot,
                                                            const std::set<std::string>& checked) const {
  std::vector<LeftOut> refused;
  const fs::path from(unpackedRoot + "/" + kFolder);
  boost::system::error_code ec;
  // With no images folder there is nothing to take and nothing refused.
  if (!fs::is_directory(from, ec)) return refused;
  std::string why;
  if (!platform::CreateOwnedFolder(FolderPath(), &why)) {
    // When the folder here cannot be made, one entry named "images" carries the reason and nothing
    // is taken.
    refused.push_back({kFolder, why});
    return refused;
  }
  // The walk stops at the first error in reading the folder.
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    // An open the user cancelled checks no more of them.
    if (platform::JobStopped()) break;
    const std::string name = it->path().filename().string();
    const auto refuse = [&](const std::string& reason) { refused.push_back({Address(name), reason}); };
    boost::system::error_code statError;
    // symlink_status does not follow a link, so a link or a folder is never taken. Only one with a
    // picture's name is reported; the rest are passed over silently.
    if (!fs::is_regular_file(it->symlink_status(statError))) {
      if (IsImageName(name)) refuse("It is not a file.");
      continue;
    }
    // Another spelling (".PNG", ".jpeg", the hash in capitals) could name
    // other bytes than a picture of this program's name: it stays in the
    // project file as it is.
    if (!IsImageName(name)) {
      refuse("Its name is not one this program gives a picture; the project file keeps it as it is.");
      continue;
    }
    const std::string target = FolderPath() + "/" + name;
    // A file the open already checked is moved unread. If that move fails, the file goes through
    // the full read and checks below.
    if (checked.count(name) && std::rename(it->path().c_str(), target.c_str()) == 0) continue;
    std::string bytes;
    bool tooLarge = false;
    // The read is limited to kMaxBytes, and tooLarge picks the reason that fits.
    if (!platform::ReadWholeFile(it->path().string(), bytes, kMaxBytes, &tooLarge)) {
      refuse(tooLarge ? TooLargeText() : UnreadableText());
      continue;
    }
    if (!IsPictureNamed(name, bytes.data(), bytes.size(), why)) {
      refuse(why);
      continue;
    }
    // Verified: a file here under the name holds these same bytes.
    if (std::rename(it->path().c_str(), target.c_str()) != 0 && !platform::WriteOwnedFile(target, bytes, &why))
      refuse("It cannot be stored: " + why);
  }
  return refused;
}
