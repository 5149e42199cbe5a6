#include "ProjectJsonReader.h"

#include "InlineImageFilter.h"
#include "ProjectFileBounds.h"
#include "platform/ZipReader.h"

#include <algorithm>
#include <cstring>

const char ProjectJsonReader::kEntryName[] = "project.json";

namespace {
// The filter takes the text a block at a time: a page's text up to a block
// long is seen whole (InlineImageFilter::Feed).
constexpr size_t kBlock = 1 << 20;
}  // namespace

ProjectJsonReader::Result ProjectJsonReader::Read(const std::string& archivePath, const ProjectImages& images,
                                                  const Limits& limits) {
  m_text.clear();
  m_leftOut.clear();
  m_written.clear();
  m_pastBound.clear();
  m_writeError.clear();
  m_error.clear();
  m_tooLargeWhy.clear();
  ZipReader archive;
  if (!archive.Open(archivePath, limits.maxFiles)) {
    m_error = archive.LastError();
    return Result::Damaged;
  }
  const ZipReader::Entry* entry = nullptr;
  for (const ZipReader::Entry& e : archive.Entries())
    if (ZipReader::SafeEntryPath(e.name) == kEntryName) {
      entry = &e;
      break;
    }
  if (!entry) {
    m_error = "no project.json in " + archivePath;
    return Result::NoProjectJson;
  }

  // The text is kept in one piece from the start instead of growing by
  // copies: its size as the archive states it, up to what a project may keep
  // (only what is written is ever touched).
  m_text.reserve(static_cast<size_t>(std::min<uint64_t>(entry->size, limits.maxKeptBytes)) + 1);
  InlineImageFilter filter(images, InlineImageFilter::Text::ProjectFile, m_text);
  filter.LimitPictures(limits.maxFiles - archive.Entries().size());
  filter.LimitPictureBytes(limits.maxPictureBytes, ProjectImages::PastOpenedBytesText(archive.FileSize()));
  bool tooLarge = false;
  const ProjectFileBounds::Limits bounds{limits.maxKeptBytes, limits.maxValues, limits.maxNumberChars};
  const auto withinLimits = [&] {
    m_tooLargeWhy = ProjectFileBounds::Beyond(filter.KeptBytes(), filter.Measured(), bounds);
    if (m_tooLargeWhy.empty() && filter.TooManyPictures())
      m_tooLargeWhy = "It holds more than " + std::to_string(limits.maxFiles) +
                      " files and pictures, the most a project file may hold.";
    tooLarge = !m_tooLargeWhy.empty();
    return !tooLarge;
  };
  // What the filter has not used yet: at most the start of a page's text it
  // is to see whole, plus a block read since.
  std::string pending;
  pending.reserve(2 * kBlock);
  size_t fresh = 0;
  const bool read = archive.Read(*entry, [&](const char* data, size_t size) {
    pending.append(data, size);
    fresh += size;
    if (fresh < kBlock) return true;
    fresh = 0;
    pending.erase(0, filter.Feed(pending.data(), pending.size(), false));
    return withinLimits();
  });
  const bool done = read && (pending.erase(0, filter.Feed(pending.data(), pending.size(), true)), withinLimits());
  if (!done) {
    if (!tooLarge) m_error = archive.LastError();
    m_text.clear();
    m_text.shrink_to_fit();
    return tooLarge ? Result::TooLarge : Result::Damaged;
  }
  m_leftOut = filter.LeftOut();
  m_written = filter.Written();
  m_pastBound = filter.PastBound();
  m_writeError = filter.WriteError();
  return Result::Read;
}
