// Receiver 10000: owns the project being edited (the current model, its
// saved state and the project file's path). It creates new projects from a
// grid configuration, opens and saves project files (zip archives holding
// one "project.json"), reverts to the saved state, answers whether there are
// unsaved changes and names the project. Everything else reads the project
// as the model JSON it returns. The project's pictures are files beside
// "project.json" (see ProjectImages.h); the model holds only their addresses.
//
// Threads: made and destroyed on the GUI thread. Handlers run on the GUI
// thread, and 10100/10111 also on transfer worker threads at the end of a
// publish. m_mutex guards the models and the path; it is never held across a
// dispatch (a nested dispatch may come back here on the same thread).
#pragma once

#include "MessageReceiver.h"
#include "ProjectFileBounds.h"
#include "ProjectImages.h"
#include "ProjectModel.h"
#include "platform/ZipReader.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

class ProjectController : public MessageReceiver {
 public:
  // The largest project.json an open keeps, once the pictures an older file
  // holds inline are out of it (they are written out as the file is read,
  // one at a time), and the most values it may hold: the bounds of a
  // project file, which the save keeps too (ProjectFileBounds); text is
  // refused where it is added, so a save never fails for size. A file that
  // keeps more is refused as soon as it has. Photos are files beside
  // project.json, so the model of a project with photos is as small as one
  // without.
  static constexpr unsigned long long kMaxModelBytes = ProjectFileBounds::kMaxModelBytes;
  static constexpr unsigned long long kMaxModelValues = ProjectFileBounds::kMaxModelValues;

  // Why a file could not be opened, in the reply of 10107 and 10112:
  // {"error": why}. A project.json that keeps more than kMaxModelBytes, or
  // an archive above what one archive may unpack, is kTooLarge. Params
  // without "path", or a working folder that cannot be used, answer "".
  static constexpr const char* kNotFound = "notFound";
  static constexpr const char* kUnreadable = "unreadable";
  static constexpr const char* kEmpty = "empty";
  static constexpr const char* kNotProject = "notProject";  // no zip archive, or none holding project.json
  static constexpr const char* kDamaged = "damaged";
  static constexpr const char* kNoPage = "noPage";
  static constexpr const char* kTooLarge = "tooLarge";
  // The user cancelled the open (or quit during it): the project open before
  // is as it was, and the working folder holds nothing of this file.
  static constexpr const char* kCancelled = "cancelled";
  static std::string OpenFailedReply(const char* why);
  // The why of that reply; "" for any other reply (a model reply is never
  // taken apart to tell).
  static std::string OpenFailure(const std::string& reply);
  // The too-large reply of 10107 and 10112, and of 10102 when the model is
  // beyond the bounds of a project file (nothing is written then): with
  // "why", the bound it passes in words for the user; without, when the
  // archive is above what one may unpack.
  static std::string TooLargeReply(const std::string& bound = std::string());
  static bool IsTooLargeReply(const std::string& reply);
  // The bound a too-large reply names; empty for any other reply.
  static std::string TooLargeWhy(const std::string& reply);

  // The reply of 10102 when the system refused to write the project file
  // (a folder that cannot be written, a full disk): {"error": "notWritten",
  // "why": the system's reason}. Without such a reason a failed save
  // answers "". The old file is whole either way.
  static std::string NotWrittenReply(const std::string& why);
  // The reason of that reply; empty for any other reply.
  static std::string NotWrittenWhy(const std::string& reply);

  // The reply of 10102 when pictures the pages show that were in the open
  // project's working folder (taken in at its open, or added since) are
  // gone from it, from the file being replaced and from the project's own
  // file, or when pictures kept as they came are gone or damaged both in
  // the open's copy and in the files that held them as they came (FindKept):
  // {"error": "missingPictures", "missing": [their addresses], "names":
  // {address: the name of the file it was chosen from, where the add was
  // told one}}.
  // Nothing is saved; the old file stays whole. Saving again with
  // "withoutPictures": [those addresses] saves without them. A picture the
  // project never held (missing since its open) never stops a save: the
  // page keeps its address.
  static std::string MissingPicturesReply(const std::vector<std::string>& addresses,
                                          const std::map<std::string, std::string>& names = {});
  // The addresses of that reply; none for any other reply (a model reply is
  // never parsed to tell). names gets the names it gives them.
  static std::vector<std::string> MissingPictures(const std::string& reply,
                                                  std::map<std::string, std::string>* names = nullptr);

  // A picture an open did not take in: refused by the picture checks (too
  // big, too many pixels, not a picture, not of its extension's kind, not
  // the bytes its name stands for, a name spelled another way), or named by
  // the pages and missing from the file. The pages show it as missing; the
  // project keeps one its file holds (see SaveProjectData).
  using LeftOutPicture = ProjectImages::LeftOut;
  // The brief reply of 10107 and 10112 (DispatcherManager::BriefReplyAsked)
  // names those the pages show, so that the open flow can tell the user:
  // {"leftOutPictures": [{"address", "why"}]}; "{}" when none was left out.
  // The model reply is the model JSON alone.
  static std::vector<LeftOutPicture> LeftOutPictures(const std::string& reply);

  explicit ProjectController(DispatcherManager* dispatcher);
  ~ProjectController() override;

  // Copies for readers outside the bus (the export).
  ProjectModel CurrentModel() const;
  std::string ProjectPath() const;

  // The pictures the project keeps in its file rather than in the working
  // folder (its open left them there: past what an open may write, or
  // refused), for the canvas, which reads them from its own threads and may
  // outlive this controller (then it finds none). holds: whether the
  // project keeps a picture of that name ("<hash>.<ext>") that the open
  // left there only for what it may write (m_deferred; one it refused
  // shows as missing). read: its bytes,
  // from the archive that keeps it, into the room of their size that room
  // gives (at most ProjectImages::kMaxBytes), checked as the open checks
  // the pictures it takes in; false when none holds it or it fails them.
  // head: its first bytes, at most most of them, read no further than
  // those (a picture's header, for the size of its copies), unchecked;
  // empty when none holds it.
  struct KeptReader {
    std::function<bool(const std::string& name)> holds;
    std::function<bool(const std::string& name, const std::function<char*(size_t size)>& room)> read;
    std::function<std::string(const std::string& name, size_t most)> head;
  };
  KeptReader KeptPictures();
  // Ends the reads of kept pictures under way, between two pieces of their
  // data, and answers every later one at once with none: the exit does not
  // wait for the inflating of pictures no one will see. Any thread.
  void StopKeptReads();

 private:
  std::string GetProjectData(const std::string& params);
  std::string SetProjectData(const std::string& params);
  std::string SaveProjectData(const std::string& params);
  std::string GetProjectChanges(const std::string& params);
  std::string GetProjectSavedState(const std::string& params);
  std::string RevertProjectData(const std::string& params);
  std::string NewProjectData(const std::string& params);
  std::string OpenProjectData(const std::string& params);
  std::string GetProjectName(const std::string& params);
  std::string OpenTemplateProjectData(const std::string& params);
  std::string AddProjectImage(const std::string& params);
  std::string WriteLayoutPages(const std::string& params);

  // Opens the file in "path"; on success the model and saved copy are the
  // file's and the path is the file's (or empty for a template). On failure
  // nothing changes, the extraction folder is emptied and the result is the
  // failed open's reply.
  std::string OpenFile(const std::string& params, bool asTemplate);

  // The model JSON for a reader, or "{}" for a caller that reads no more
  // than whether the call succeeded. Takes the lock itself.
  std::string CurrentModelReply() const;
  // The model JSON of m_current for a reply: the kept text while it is the
  // current model's own, else written for this reply alone. Nothing keeps
  // a text only because a reader asked for it: at hundreds of pages it is
  // tens of megabytes beside the model itself. Call with the lock held.
  std::string ModelText() const;
  // The model JSON of m_current, kept (as the saved state's text) until the
  // model changes. Call with the lock held.
  const std::shared_ptr<const std::string>& ModelTextShared() const;
  // m_current, as it is now, is the saved state (after an open or a new
  // project). Call with the lock held.
  void TakeSavedState();
  // Before m_current changes: a saved state that is still m_current itself
  // gets its own text. Call with the lock held.
  void KeepSavedText();
  // After m_current changed: a new generation, so the next change check
  // compares again.
  void Touched() { ++m_generation; }
  // m_saved is now what m_current is at generation `generation`.
  void MarkSaved(uint64_t generation) { m_savedGeneration = generation; }
  // The pictures of the open project live in the editor's layout folder,
  // beside the page files the canvas is based on. Empty without a working
  // folder.
  std::string ImagesRoot();
  // Each open (and new project) starts from the project's own pictures:
  // the layout folder keeps none of an earlier project. False when they
  // cannot be removed.
  bool ClearImages();
  // Takes the unpacked project's pictures, with those its pages held inline
  // (written beside them as project.json was read), into root's "images"
  // folder, where the open gathers them (OpeningRoot). The archive's
  // pictures it does not take in (notUnpacked: entries the unzip did not
  // write, with the reason; those the checks refuse) stay in the project
  // file (kept gets their addresses); with the inline ones left in their
  // pages (inlineLeftOut, inlinePastBound) they go to the log, and those the
  // pages show, the inline ones past what the open may write, and the
  // pictures the pages name that the file lacks are answered for the user.
  // taken: the pictures now gathered there.
  std::vector<LeftOutPicture> TakeInImages(const std::string& unpacked, const std::vector<LeftOutPicture>& notUnpacked,
                                           const std::vector<LeftOutPicture>& inlineLeftOut,
                                           const std::vector<LeftOutPicture>& inlinePastBound,
                                           const std::set<std::string>& inlineWritten, const ProjectModel& model,
                                           const std::string& path, const std::string& root,
                                           std::set<std::string>& kept, std::set<std::string>& taken);
  // Puts the pictures the model's pages show into the staging folder. One
  // missing from the layout folder is taken from the file being replaced
  // (target) or the project's own file where either holds it. Those kept as
  // they came (m_kept) are carried at the zip (carried), each from the
  // archive carriedFrom names (FindKept). missing gets the addresses of
  // pictures of the working folder (m_pictures) found nowhere, and of kept
  // ones no archive holds, but those in without; others found nowhere were
  // never in the project and stay as the pages name them. False when
  // staging failed.
  bool StageImages(const ProjectModel& model, const std::string& folder, const std::string& target,
                   const std::set<std::string>& without, std::vector<std::string>& missing,
                   std::vector<std::string>& carried, std::map<std::string, std::string>& carriedFrom);
  // The copy of the pictures the open did not take in, as the project's
  // file stores them: in the working folder, outside the folder the page
  // loads pictures from. Empty without a working folder.
  std::string KeptArchive();
  // Where an open gathers the pictures it takes in (its "images" folder)
  // and the copy of those it keeps, beside the open project's, which stay
  // whole until the open can no longer fail or be cancelled. Empty without
  // a working folder.
  std::string OpeningRoot();
  // Then they take the open project's place: the gathered pictures (taken)
  // move into the layout folder, the kept copy (keptFrom) becomes
  // KeptArchive(). Answers the kept copy's path, empty when none.
  std::string TakeOpened(const std::string& opening, const std::string& keptFrom, const std::set<std::string>& taken);
  // An entry as the open kept it: a copy of the same check sum and sizes
  // is the same picture.
  struct KeptMark {
    uint32_t crc = 0;
    uint64_t size = 0;
    uint64_t compressedSize = 0;
    bool operator==(const KeptMark& o) const {
      return crc == o.crc && size == o.size && compressedSize == o.compressedSize;
    }
  };
  // The marks of the entries of archive, by path; none when its directory
  // cannot be read.
  static std::map<std::string, KeptMark> EntryMarks(const std::string& archive);
  // At an open: copies the entries of the project file named in kept into
  // a new archive at archive (where the open gathers, OpeningRoot), checked
  // as they are copied, and answers its path
  // (empty when nothing is kept); marks gets each copied entry's mark. One
  // that fails the checks leaves kept, and its line in leftOut says it
  // cannot be read. Those in unchecked (kept only for what an open may
  // write) are checked against their names too: misnamed gets each whose
  // bytes are not its name's, with the reason; they stay kept.
  std::string KeepPictures(const std::string& projectFile, const std::string& archive, std::set<std::string>& kept,
                           const std::set<std::string>& unchecked, std::vector<LeftOutPicture>& leftOut,
                           std::map<std::string, KeptMark>& marks, std::vector<LeftOutPicture>& misnamed);
  // Where each carried address is taken from (from): the open's copy where
  // its directory lists it, else the file the open kept it from, else the
  // project's own file, where that holds the same entry (the copy is the
  // working folder's, which cleaners empty and disks damage); never an
  // archive where a zip found it damaged. Those none holds move to missing.
  // (address, archive) pairs a zip found damaged.
  using KeptDamage = std::set<std::pair<std::string, std::string>>;
  void FindKept(std::vector<std::string>& carried, std::vector<std::string>& missing,
                std::map<std::string, std::string>& from, const KeptDamage& damaged = {});
  // Takes the pictures of the project file into the layout folder, checked
  // as at an open.
  void TakeImagesFrom(const std::string& projectFile);
  // For the export: the archive that holds each of addresses the project
  // keeps as it came (FindKept), an empty text for one kept that none holds
  // any longer; addresses the project does not keep are not in the answer.
  std::map<std::string, std::string> KeptHolders(const std::vector<std::string>& addresses);
  // For the export: brings the pictures of addresses that were in the
  // working folder for this project (m_pictures) and are gone from it back
  // from the project's own file, as a save does; answers those of them
  // still gone.
  std::vector<std::string> RestorePictures(const std::vector<std::string>& addresses);
  bool ReadKept(const std::string& name, const std::function<char*(size_t size)>& room);
  std::string ReadKeptHead(const std::string& name, size_t most);
  // Finds the entry of the picture of name in the archive that keeps it
  // and answers what use answers of it; false when none keeps it.
  bool WithKeptEntry(const std::string& name, const std::function<bool(ZipReader&, const ZipReader::Entry&)>& use);

  mutable std::recursive_mutex m_mutex;
  ProjectModel m_current;
  // The saved state, held without a second copy of the model: what the
  // change check compares (HeadsOf), and its model text, from which revert
  // reads it back exactly; the text is the current model's own
  // (m_modelText, or none yet) until the model changes.
  ProjectModel m_savedHeads;
  std::shared_ptr<const std::string> m_savedText;  // null: m_current's (KeepSavedText)
  bool m_hasSavedState = false;  // a project was created or opened
  std::string m_path;
  // The pictures (file names) that were in the layout folder for this
  // project: taken in at its open or added since. Only the loss of one of
  // these makes a save ask.
  std::set<std::string> m_pictures;
  // The names of the files pictures were chosen from (by their file names),
  // as the add was told them: what the user knows a picture by.
  std::map<std::string, std::string> m_chosenNames;
  std::map<std::string, std::string> ChosenNames(const std::vector<std::string>& addresses);
  // Pictures of the project file that the open did not take in (their
  // addresses, "images/<name>" as the archive names them), and the copy of
  // them the open kept (KeptArchive): each save carries those the pages
  // show from it, as they were stored, never unpacked into the working
  // folder, whatever became of the file they came from, until the project
  // is closed.
  std::set<std::string> m_kept;
  // Those of them the open left in the file only for what it may write
  // (their first bytes showed a picture the project takes): the canvas
  // reads them from there (KeptPictures), and the user is not told.
  std::set<std::string> m_deferred;
  std::string m_keptFrom;
  // The file the open kept them from, and each one's mark there.
  std::string m_keptSource;
  std::map<std::string, KeptMark> m_keptMarks;
  // Change checks (the File menu asks on every opening) compare the models
  // only when the current one changed since the saved copy and since the
  // last comparison.
  uint64_t m_generation = 0;
  mutable std::shared_ptr<const std::string> m_modelText;
  mutable uint64_t m_modelTextGeneration = ~uint64_t{0};
  uint64_t m_savedGeneration = 0;
  uint64_t m_comparedGeneration = UINT64_MAX;
  bool m_comparedDiffers = false;
  // The open took pictures out of the pages of m_path, which holds them
  // inline: the project differs from its file until it is saved there, so
  // the file can be brought to the form that keeps them as files.
  bool m_fileHoldsInlinePictures = false;
  // The editor's page files are due (10114): written for the model of the
  // last layout, the shown page's at once, the others when first asked for
  // or after the editor's first paint.
  bool m_layoutPagesDue = false;
  // What KeptPictures' readers reach this controller through: none once it
  // is gone (a read under way holds its destruction back).
  struct Alive {
    std::shared_timed_mutex lock;
    ProjectController* owner = nullptr;
    std::atomic<bool> stopping{false};  // StopKeptReads
  };
  std::shared_ptr<Alive> m_alive;
};
