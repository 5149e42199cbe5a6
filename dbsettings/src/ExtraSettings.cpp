/*
 * Keeps a cache of this application's named extra settings, filled from the TExtraSettings rows
 * whose IDApp is m_idApp, and writes each change through to the database. Every getter and setter
 * calls Load first. Load returns at once when it has already succeeded or there is no database,
 * and it is tried again after a failed query. A setter inserts a row when the entry has no id and
 * otherwise updates the row by IDExtraSettings. A failed write keeps the new value cached and
 * marked unsaved, so the next set of that name retries it.
 */
#include "ExtraSettings.h"

#include "SharedSettsDB.h"
#include "SqlFormatBuffer.h"

namespace dbsettings {

namespace {
const char* const kTable = "TExtraSettings";
}

ExtraSettings::~ExtraSettings() { m_values.clear(); }

void ExtraSettings::Load() {
  if (m_loaded || !m_db) return;
  SqlFormatBuffer sql;
  sql.Format("SELECT * FROM %s WHERE %s=%d", kTable, "IDApp", m_idApp);
  // A failed query leaves m_loaded false, so the next call reads the table again.
  if (!m_db->Query(sql.Text(), kTable)) return;
  while (!m_db->EndOfQuery()) {
    const std::string name = m_db->GetStringFieldQuery("ESName", "");
    auto it = m_values.find(name);
    if (it != m_values.end() && it->second.unsaved) {
      // A value set while the table could not be read wins over the stored
      // one; it only needs the row's id to be written.
      if (it->second.id == -1) it->second.id = m_db->GetIntFieldQuery("IDExtraSettings");
    } else {
      ExtraValue entry;
      entry.value = m_db->GetStringFieldQuery("ESValue", "");
      entry.format = m_db->GetIntFieldQuery("ESFormat");
      entry.id = m_db->GetIntFieldQuery("IDExtraSettings");
      // A stored row replaces a cached entry that was saved. When a name repeats across rows, the
      // last row read wins.
      m_values[name] = entry;
    }
    m_db->NextRowQuery();
  }
  m_db->FinalizeQuery();
  // Set only after a full pass over the rows.
  m_loaded = true;
}

bool ExtraSettings::SetString(const std::string& name, const std::string& value, int format) {
  Load();
  auto it = m_values.find(name);
  if (it == m_values.end()) {
    ExtraValue entry;
    entry.value = value;
    entry.format = format;
    entry.id = Insert(name, value, format);
    // Insert answers -1 when it fails. The entry is then kept with id -1 and marked unsaved, so a
    // later SetString of this name inserts it.
    entry.unsaved = entry.id == -1;
    m_values[name] = entry;
    return !entry.unsaved;
  }
  ExtraValue& entry = it->second;
  // An unchanged value that was saved skips the write. An unsaved one is written again even when
  // it is equal.
  if (entry.value == value && entry.format == format && !entry.unsaved) return true;
  entry.value = value;
  entry.format = format;
  // An id of -1 means no row exists yet, so insert; otherwise update the row by its id.
  if (entry.id == -1) {
    entry.id = Insert(name, value, format);
    entry.unsaved = entry.id == -1;
  } else {
    entry.unsaved = !Update(entry.id, name, value, format);
  }
  return !entry.unsaved;
}

bool ExtraSettings::SetInt(const std::string& name, int value) {
  // Stored as IntegerFormat so that GetInt reads it back. GetString answers its default for this
  // name.
  return SetString(name, IntToString(value), IntegerFormat);
}

std::string ExtraSettings::GetString(const std::string& name, const std::string& defaultValue) {
  Load();
  auto it = m_values.find(name);
  // A value stored in the other format counts as absent: GetString on a value set by SetInt gives
  // defaultValue.
  if (it == m_values.end() || it->second.format != TextFormat) return defaultValue;
  return it->second.value;
}

int ExtraSettings::GetInt(const std::string& name, int defaultValue) {
  Load();
  auto it = m_values.find(name);
  if (it == m_values.end() || it->second.format != IntegerFormat) return defaultValue;
  return LeadingInt(it->second.value, defaultValue);
}

int ExtraSettings::Insert(const std::string& name, const std::string& value, int format) {
  if (!m_db) return -1;
  const std::vector<std::string> columns = {"IDApp", "ESName", "ESValue", "ESFormat"};
  const std::vector<std::string> values = {IntToString(m_idApp), name, value, IntToString(format)};
  if (!m_db->InsertRow(kTable, columns, values)) return -1;
  // The returned id becomes the entry's id, and later Update calls select the row by it.
  return m_db->GetLastInsertRowId();
}

bool ExtraSettings::Update(int id, const std::string& name, const std::string& value, int format) {
  if (!m_db) return false;
  const std::vector<std::string> columns = {"IDApp", "ESName", "ESValue", "ESFormat"};
  const std::vector<std::string> values = {IntToString(m_idApp), name, value, IntToString(format)};
  SqlFormatBuffer where;
  where.Format("%s=%d", "IDExtraSettings", id);
  return m_db->UpdateRow(kTable, where.Text(), columns, values);
}

}  // namespace dbsettings
