// Receiver 13000: the file and folder operations that the editor page and
// every other receiver use. This class does everything that needs no window
// system; opening files and addresses with the desktop and the well-known
// folders are left to the shell's FileSystem.
//
// Paths are UTF-8 texts with "/" separators. A write or delete aimed at an
// empty path, a relative path, the root folder or a file directly in the root
// (what joining a missing folder with a name gives), or a path with a NUL
// (the system would stop reading it there) is refused: it answers failure
// and touches nothing.
//
// A writer that fills a folder the user chose (an export) names it as
// "within" on 13104, 13105, 13106, 13109 and 13111: the folder itself is
// taken as it stands, and every folder below it on the way that is a link is
// replaced by a real folder (the link removed, never what it leads to), so
// that nothing is written or removed through it. A path outside "within" is
// refused. 13105 with "sync": "once" replaces the kept files of the copy
// without waiting for the disk at each, and syncs their file system once
// before it answers success; 13104 and 13112 with "sync": "caller" leave
// that sync to their caller. 13104 with "picture": true copies a project's
// picture only when its bytes are one (ProjectImages::JudgeOutgoing, with
// the judge set here: the shell sets the picture helper's decode),
// answering {"success": false, "why"} otherwise; 13112 judges the pictures
// it writes out of a project ("pictures": {"outgoing": true}) the same way.
//
// Threads: handlers run on the dispatching thread and keep no state but
// the judge, set before the receiver is attached.
#pragma once

#include "MessageReceiver.h"
#include "core/PictureJudge.h"

#include <memory>
#include <string>

class IFileSystem : public MessageReceiver {
 public:
  explicit IFileSystem(DispatcherManager* dispatcher);
  ~IFileSystem() override;

  virtual std::string OpenFile(const std::string& params) = 0;                  // 13100
  virtual std::string OpenURL(const std::string& params) = 0;                   // 13101
  virtual std::string PathTo(const std::string& params) = 0;                    // 13102
  virtual std::string FileExists(const std::string& params);                    // 13103
  virtual std::string CopyFile(const std::string& params);                      // 13104
  virtual std::string CopyDir(const std::string& params);                       // 13105
  virtual std::string RemoveDir(const std::string& params);                     // 13106
  virtual std::string DeleteLastPathComponent(const std::string& params);       // 13107
  virtual std::string GetLastPathComponent(const std::string& params);          // 13108
  virtual std::string CreateDirectory(const std::string& params);               // 13109
  virtual std::string GetFileContents(const std::string& params);               // 13110
  virtual std::string SetFileContents(const std::string& params);               // 13111
  virtual std::string UnZipToFolder(const std::string& params);                 // 13112
  virtual std::string ZipFolder(const std::string& params);                     // 13113
  virtual std::string ListDirectory(const std::string& params);                 // 13114
  virtual std::string NormalizeFilePath(const std::string& params);             // 13115
  virtual std::string ClearNotValidCharsInFileName(const std::string& params);  // 13116
  virtual std::string CheckFileNameHasNoValidChars(const std::string& params);  // 13117

  // What judges the pictures written out of a project; none: their
  // headers alone.
  void setPictureJudge(std::shared_ptr<const PictureJudge> judge) { m_pictureJudge = std::move(judge); }

  // The nine characters a file name may not hold: \ / : * ? " < > |
  static bool IsForbiddenFileNameChar(char c);

  // True when a write or delete may go to path (see the header comment).
  static bool IsWritablePath(const std::string& path);

 protected:
  // {"success": value}
  static std::string SuccessReply(bool success);

 private:
  std::shared_ptr<const PictureJudge> m_pictureJudge;
};
