/*
 * Owns a list of FileItem pointers behind a recursive mutex and deletes them on Clear or removal.
 * It moves items through their states as manifests are sent and answered. BuildIndex builds a
 * table of byte totals that GetDoneBytes reads at DoneIndex, and each removal of a file or buffer
 * steps that index down. Because the mutex is recursive, the finders work inside methods that
 * already hold it.
 */
#include "Q2WFileList.h"

#include <wx/intl.h>

namespace {
typedef std::lock_guard<std::recursive_mutex> Guard;
}

Q2WFileList::Q2WFileList(TransferRequest* request) : m_request(request) {}

Q2WFileList::~Q2WFileList() { Clear(); }

void Q2WFileList::Build(const wxString&, const wxString&) {}

void Q2WFileList::Add(FileItem* item) {
  Guard guard(m_lock);
  m_items.push_back(item);
}

void Q2WFileList::Clear() {
  Guard guard(m_lock);
  for (FileItem* item : m_items) delete item;
  m_items.clear();
}

void Q2WFileList::BuildIndex() {
  Guard guard(m_lock);
  m_remaining.clear();
  // Entry k is TotalBytes minus the sizes of the last k files and buffers. Example: TotalBytes 300
  // with files A (100) then B (200) gives 300, 100, 0 and DoneIndex 2. Removing A then B reads
  // 100, then 300.
  m_remaining.push_back(TotalBytes);
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    FileItem* item = *it;
    if (item->Kind == ITEM_FILE || item->Kind == ITEM_BUFFER)
      m_remaining.push_back(m_remaining.back() - item->GetSize());
  }
  // Folders and resources add no entry, so DoneIndex equals the number of files and buffers.
  DoneIndex = static_cast<int>(m_remaining.size()) - 1;
}

int Q2WFileList::GetCount(bool withoutProblemsOnly) {
  Guard guard(m_lock);
  if (!withoutProblemsOnly) return static_cast<int>(m_items.size());
  int count = 0;
  for (FileItem* item : m_items)
    if (item->IsWithoutProblems()) ++count;
  return count;
}

int64_t Q2WFileList::GetDoneBytes() {
  Guard guard(m_lock);
  // A list never indexed, or an index pushed out of range by removals, reads as 0 done bytes.
  if (m_remaining.empty() || DoneIndex < 0 || DoneIndex >= static_cast<int>(m_remaining.size())) return 0;
  return m_remaining[DoneIndex];
}

void Q2WFileList::MarkRequestSent(unsigned jobNumber) {
  Guard guard(m_lock);
  for (FileItem* item : m_items) {
    // Every item listed by the manifest just built takes the job number it was sent under.
    if (item->State == ITEM_LISTED) {
      item->JobNumber = jobNumber;
      item->SetState(ITEM_REQUESTED, 0);
    }
  }
}

void Q2WFileList::MarkAnswered(unsigned jobNumber, int errorCode) {
  Guard guard(m_lock);
  for (FileItem* item : m_items)
    if (item->JobNumber == jobNumber) item->SetState(ITEM_ANSWERED, errorCode);
}

void Q2WFileList::SetErrorById(int id) {
  Guard guard(m_lock);
  if (FileItem* item = FindById(id)) item->ErrorCode = -1;
}

void Q2WFileList::SetReasonById(int id, int code, int severity, const wxString& text) {
  Guard guard(m_lock);
  if (FileItem* item = FindById(id)) {
    item->ReasonCode = code;
    item->ReasonSeverity = severity;
    item->ReasonText = text;
  }
}

void Q2WFileList::SetReasonByJob(unsigned jobNumber, int code, int severity, const wxString& text) {
  Guard guard(m_lock);
  if (FileItem* item = FindByJob(jobNumber)) {
    item->ReasonCode = code;
    item->ReasonSeverity = severity;
    item->ReasonText = text;
  }
}

wxString Q2WFileList::GetReasonText(int id) {
  Guard guard(m_lock);
  FileItem* item = FindById(id);
  if (!item || item->ReasonCode == 0) return wxString();
  // Severity 1 reads as a warning and any other value as an error, for example Warning "a.txt":
  // text.
  wxString word = item->ReasonSeverity == 1 ? _("Warning") : _("Error");
  return word + " \"" + item->GetName() + "\": " + item->ReasonText;
}

bool Q2WFileList::RemoveAt(size_t index) {
  // Expects the lock to be held and the index to be in range, as RemoveById and RemoveByJob
  // provide.
  FileItem* item = m_items[index];
  // Buffers are counted in the remaining-bytes table as well as files.
  if (item->Kind == ITEM_FILE || item->Kind == ITEM_BUFFER) --DoneIndex;
  m_items.erase(m_items.begin() + static_cast<long>(index));
  delete item;
  return true;
}

bool Q2WFileList::RemoveById(int id) {
  Guard guard(m_lock);
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->Id == id) return RemoveAt(i);
  return false;
}

bool Q2WFileList::RemoveByJob(unsigned jobNumber) {
  Guard guard(m_lock);
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->JobNumber == jobNumber) return RemoveAt(i);
  return false;
}

FileItem* Q2WFileList::FindByJob(unsigned jobNumber) {
  Guard guard(m_lock);
  for (FileItem* item : m_items)
    if (item->JobNumber == jobNumber) return item;
  return nullptr;
}

FileItem* Q2WFileList::FindById(int id) {
  Guard guard(m_lock);
  for (FileItem* item : m_items)
    if (item->Id == id) return item;
  return nullptr;
}

void Q2WFileList::ApplyArchiveRule(FileItem* item) const {
  // m_request must be set. The rule's extension is lower-cased and trimmed, so " ZIP " matches an
  // item ending in .zip. Folders, and any item when the rule is empty, never get the archive flag.
  wxString key = m_request->ArchiveExtension.Lower();
  key.Trim(true).Trim(false);
  if (item->Kind != ITEM_FOLDER && !key.empty() && key == item->GetExtension(true)) item->Flags |= ITEM_ARCHIVE;
}
