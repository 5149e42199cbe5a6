/*
 * Loads this application's rows of tWindows into a map keyed by wxID on first use. It writes
 * changes back through SharedSettsDB's InsertRow and UpdateRow and keeps the map in step with
 * them. GetWindow and SaveWindow both call Load first; m_db, m_idApp and m_loaded come from
 * SettsBase.
 */
#include "WindowsInfo.h"

#include "SharedSettsDB.h"
#include "SqlFormatBuffer.h"

namespace dbsettings {

namespace {
const char* const kTable = "tWindows";
}

WindowsInfo::~WindowsInfo() { m_windows.clear(); }

void WindowsInfo::Load() {
  // Loads only once. A failed query leaves m_loaded false, so the next call tries again.
  if (m_loaded || !m_db) return;
  m_windows.clear();
  SqlFormatBuffer sql;
  sql.Format("SELECT * FROM %s WHERE %s=%d", kTable, "IDApp", m_idApp);
  if (!m_db->Query(sql.Text(), kTable)) return;
  while (!m_db->EndOfQuery()) {
    WindowRecord r;
    r.IDWin = m_db->GetIntFieldQuery("IDWin");
    r.wxID = m_db->GetIntFieldQuery("wxID");
    r.topPos = m_db->GetIntFieldQuery("topPos");
    r.leftPos = m_db->GetIntFieldQuery("leftPos");
    r.width = m_db->GetIntFieldQuery("width");
    r.height = m_db->GetIntFieldQuery("height");
    // The map is keyed by wxID, so when two rows share one, the row read later replaces the
    // earlier one.
    m_windows[r.wxID] = r;
    m_db->NextRowQuery();
  }
  m_db->FinalizeQuery();
  m_loaded = true;
}

const WindowRecord* WindowsInfo::GetWindow(int wxID) {
  Load();
  auto it = m_windows.find(wxID);
  return it == m_windows.end() ? nullptr : &it->second;
}

bool WindowsInfo::SaveWindow(WindowRecord& record) {
  if (!m_db) return false;
  Load();
  const std::vector<std::string> columns = {"IDApp", "wxID", "topPos", "leftPos", "width", "height"};
  const std::vector<std::string> values = {IntToString(m_idApp),       IntToString(record.wxID),
                                           IntToString(record.topPos), IntToString(record.leftPos),
                                           IntToString(record.width),  IntToString(record.height)};
  auto it = m_windows.find(record.wxID);
  // An update finds its row by the cached IDWin, which Set leaves unchanged.
  if (it != m_windows.end()) {
    SqlFormatBuffer where;
    where.Format("%s=%d", "IDWin", it->second.IDWin);
    if (!m_db->UpdateRow(kTable, where.Text(), columns, values)) return false;
    it->second.Set(record.wxID, record.topPos, record.leftPos, record.width, record.height);
    return true;
  }
  if (!m_db->InsertRow(kTable, columns, values)) return false;
  // The new row's id goes back into the caller's record and into the cached copy.
  record.IDWin = m_db->GetLastInsertRowId();
  m_windows[record.wxID] = record;
  return true;
}

}  // namespace dbsettings
