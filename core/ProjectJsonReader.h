// Reads the project.json of a project file from its archive entry as it
// inflates, straight through the take-out of inline pictures
// (InlineImageFilter): nothing of it is written but the pictures an older
// file holds inline, and the reading stops as soon as what is kept passes
// a limit, so a few kilobytes that inflate to gigabytes, or a text of
// millions of tiny values, cost no more than the limits allow.
//
// Threads: a plain value, used on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ProjectImages.h"

class ProjectJsonReader {
 public:
  struct Limits {
    size_t maxKeptBytes;  // the text kept once the inline pictures are out
    size_t maxValues;     // JSON values in it (InlineImageFilter::Values)
    // The archive's entries and the pictures taken out, together: each
    // picture is a file, as it would be an entry in a file of today's form.
    size_t maxFiles;
    size_t maxNumberChars = SIZE_MAX;  // characters of one number
    // What the pictures taken out may write, together: what an open may
    // write of the file's pictures, less what its images took (a picture
    // past it stays inline, PastBound()).
    uint64_t maxPictureBytes = UINT64_MAX;
  };

  enum class Result { Read, NoProjectJson, Damaged, TooLarge };

  // Reads the entry "project.json" of the archive (named as the unzip names
  // its files) into Text(), writing the pictures it holds inline into
  // images. Text() is empty unless the answer is Read.
  Result Read(const std::string& archivePath, const ProjectImages& images, const Limits& limits);

  std::string& Text() { return m_text; }
  // Inline pictures that stay in their pages, and the file names of
  // those taken out, each checked and written as read (InlineImageFilter).
  const std::vector<ProjectImages::LeftOut>& LeftOut() const { return m_leftOut; }
  const std::set<std::string>& Written() const { return m_written; }
  // Inline pictures that stay in their pages past Limits::maxPictureBytes,
  // named with the reason (ProjectImages::PastOpenedBytesText).
  const std::vector<ProjectImages::LeftOut>& PastBound() const { return m_pastBound; }
  // Why the last picture that stays inline could not be written.
  const std::string& WriteError() const { return m_writeError; }
  // What went wrong, for the log.
  const std::string& Error() const { return m_error; }
  // After TooLarge: the bound the text passed, in words for the user
  // (ProjectFileBounds::Beyond).
  const std::string& TooLargeWhy() const { return m_tooLargeWhy; }

  static const char kEntryName[];  // "project.json"

 private:
  std::string m_text;
  std::vector<ProjectImages::LeftOut> m_leftOut;
  std::set<std::string> m_written;
  std::vector<ProjectImages::LeftOut> m_pastBound;
  std::string m_writeError;
  std::string m_error;
  std::string m_tooLargeWhy;
};
