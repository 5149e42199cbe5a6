#include "ProjectImages.h"

#include "ImageInfo.h"
#include "InlineImageFilter.h"
#include "Sha256.h"
#include "platform/SafeFile.h"
#include "platform/ScratchFile.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstring>

namespace fs = boost::filesystem;

const char ProjectImages::kFolder[] = "images";

namespace {

const char* const kExtensions[] = {"png", "jpg", "gif", "webp", "bmp"};
constexpr size_t kHashDigits = 64;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '/';
}

// The length of the picture name starting at text[at] ("<64 hex>.<ext>"),
// or 0.
size_t NameLengthAt(const std::string& text, size_t at) {
  if (text.size() - at < kHashDigits + 2) return 0;
  for (size_t i = 0; i < kHashDigits; ++i)
    if (!IsHex(text[at + i])) return 0;
  if (text[at + kHashDigits] != '.') return 0;
  const size_t ext = at + kHashDigits + 1;
  for (const char* e : kExtensions) {
    const size_t n = std::strlen(e);
    if (text.compare(ext, n, e) == 0 && (ext + n == text.size() || !IsNameChar(text[ext + n])))
      return kHashDigits + 1 + n;
  }
  return 0;
}

std::string Sha256Hex(const char* bytes, size_t size) { return Sha256::Of(bytes, size); }

std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

ProjectImages::ProjectImages(std::string root) : m_root(std::move(root)) {}

bool ProjectImages::IsImageName(const std::string& name) { return NameLengthAt(name, 0) == name.size(); }

bool ProjectImages::SizeIsAcceptable(uint64_t size, std::string& why) {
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

std::string ProjectImages::TooLargeText() {
  return "The image is more than " + Megabytes(kMaxBytes) + "; a project takes images up to " + Megabytes(kMaxBytes) +
         ".";
}

bool ProjectImages::PictureIsAcceptable(const char* bytes, size_t size, std::string& extension, std::string& why) {
  if (!SizeIsAcceptable(size, why)) return false;
  ImageInfo info;
  if (!ImageInfo::Read(bytes, size, info)) {
    why = ImageInfo::KindOf(bytes, size).empty() ? "That file is not an image."
                                                 : "The image is damaged: its size cannot be read.";
    return false;
  }
  if (static_cast<uint64_t>(info.width) * info.height > kMaxPixels) {
    why = "The image is " + std::to_string(info.width) + " x " + std::to_string(info.height) +
          " pixels; a project takes images up to " + std::to_string(kMaxPixels / 1000000) + " megapixels.";
    return false;
  }
  extension = info.extension;
  return true;
}

bool ProjectImages::Add(const char* bytes, size_t size, std::string& address, std::string& error) const {
  std::string extension;
  return PictureIsAcceptable(bytes, size, extension, error) && Write(bytes, size, extension, address, error);
}

bool ProjectImages::Write(const char* bytes, size_t size, const std::string& extension, std::string& address,
                          std::string& error) const {
  const std::string hash = Sha256Hex(bytes, size);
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
  const bool stored = platform::ReadWholeFile(path, held, size, &tooLarge) &&
                      held.size() == size && std::memcmp(held.data(), bytes, size) == 0;
  std::string why;
  if (!stored && !(platform::CreateOwnedFolder(FolderPath(), &why) &&
                   platform::WriteOwnedFile(path, std::string(bytes, size), &why))) {
    error = "The image could not be stored: " + why;
    return false;
  }
  address = std::string(kFolder) + "/" + name;
  return true;
}

size_t ProjectImages::TakeOutInline(std::string& html, std::string* error,
                                    std::vector<std::string>* leftOut) const {
  std::string out;
  InlineImageFilter filter(*this, InlineImageFilter::Text::Html, out);
  filter.Feed(html.data(), html.size(), true);
  if (error && !filter.WriteError().empty()) *error = filter.WriteError();
  if (leftOut) leftOut->insert(leftOut->end(), filter.LeftOut().begin(), filter.LeftOut().end());
  if (filter.Taken() == 0 && filter.LeftOut().empty()) return 0;
  html.swap(out);
  return filter.Taken();
}

std::set<std::string> ProjectImages::Referenced(const std::string& text) {
  std::set<std::string> names;
  const std::string prefix = std::string(kFolder) + "/";
  for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    // "x/images/..." is another folder's.
    if (at > 0 && IsNameChar(text[at - 1])) continue;
    const size_t start = at + prefix.size();
    const size_t length = NameLengthAt(text, start);
    if (length) names.insert(text.substr(start, length));
  }
  return names;
}

bool ProjectImages::PlaceInto(const std::string& target, const std::set<std::string>& names,
                              std::vector<std::string>& missing, std::string& error) const {
  if (names.empty()) return true;
  const std::string folder = target + "/" + kFolder;
  if (!platform::CreateOwnedFolder(folder, &error)) return false;
  for (const std::string& name : names) {
    const std::string source = FolderPath() + "/" + name;
    boost::system::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
      missing.push_back(name);
      continue;
    }
    if (!platform::LinkOrCopyOwnedFile(source, folder + "/" + name, &error)) return false;
  }
  return true;
}

std::vector<std::string> ProjectImages::TakeFrom(const std::string& unpackedRoot,
                                                 const std::set<std::string>& checked) const {
  std::vector<std::string> refused;
  const fs::path from(unpackedRoot + "/" + kFolder);
  boost::system::error_code ec;
  if (!fs::is_directory(from, ec)) return refused;
  std::string why;
  if (!platform::CreateOwnedFolder(FolderPath(), &why)) {
    refused.push_back(std::string(kFolder) + ": " + why);
    return refused;
  }
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsImageName(name)) continue;
    const auto refuse = [&](const std::string& reason) { refused.push_back(name + ": " + reason); };
    boost::system::error_code statError;
    if (!fs::is_regular_file(it->symlink_status(statError))) {
      refuse("It is not a file.");
      continue;
    }
    const std::string target = FolderPath() + "/" + name;
    if (checked.count(name) && std::rename(it->path().c_str(), target.c_str()) == 0) continue;
    std::string bytes;
    bool tooLarge = false;
    if (!platform::ReadWholeFile(it->path().string(), bytes, kMaxBytes, &tooLarge)) {
      refuse(tooLarge ? TooLargeText() : "It cannot be read.");
      continue;
    }
    std::string extension;
    if (!PictureIsAcceptable(bytes.data(), bytes.size(), extension, why)) {
      refuse(why);
      continue;
    }
    const size_t dot = name.rfind('.');
    if (name.compare(dot + 1, std::string::npos, extension) != 0) {
      refuse("It is a picture of the kind " + extension + ", not " + name.substr(dot + 1) + ".");
      continue;
    }
    if (Sha256Hex(bytes.data(), bytes.size()) != name.substr(0, dot)) {
      refuse("Its bytes are not the picture its name stands for.");
      continue;
    }
    // Verified: a file here under the name holds these same bytes.
    if (std::rename(it->path().c_str(), target.c_str()) != 0 && !platform::WriteOwnedFile(target, bytes, &why))
      refuse("It cannot be stored: " + why);
  }
  return refused;
}
