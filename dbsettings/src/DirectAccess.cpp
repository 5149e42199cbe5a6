#include "DirectAccess.h"

#include "trace/TraceSystem.h"

#include <wx/thread.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

// SQL reaches SQLite as 7-bit text: every character above 127 becomes "_".
// The queue's statements are plain ASCII; this keeps a stray character from
// turning into bytes SQLite would read differently.
std::string SevenBitText(const wxString& text) {
  std::string out;
  out.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    wxUint32 c = static_cast<wxUint32>((*it).GetValue());
    out += c > 127 ? '_' : static_cast<char>(c);
  }
  return out;
}

void TraceError(const char* function, int line, const wxString& message) {
  TraceSystem::Get()->Trace(static_cast<unsigned long>(wxThread::GetCurrentId()), wxString::FromUTF8(__FILE__),
                            wxString::FromUTF8(function), line, TS_ERROR, message);
}

void TraceDbError(const char* function, int line, const CppSQLite3Exception& e) {
  TraceError(function, line, wxString::Format(wxS("%d : %s"), e.ErrorCode(), wxString::FromUTF8(e.ErrorMessage())));
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Resets a statement before its next run. A reset after a failed run answers
// that run's error again, which was already traced then: ignore it.
void ResetQuietly(CppSQLite3Statement& statement) {
  try {
    statement.Reset();
  } catch (const CppSQLite3Exception&) {
  }
}

void BindAll(CppSQLite3Statement& statement, const std::list<int>* params) {
  if (!params) return;
  int index = 1;
  for (int value : *params) statement.Bind(index++, value);
}

}  // namespace

DirectAccBase::DirectAccBase() = default;

DirectAccBase::~DirectAccBase() {
  // Statements first: SQLite keeps a connection with live statements open.
  DropStatements();
  m_db.Close();
}

void DirectAccBase::DropStatements() { m_statements.clear(); }

CppSQLite3Statement* DirectAccBase::Find(int number) {
  auto it = m_statements.find(number);
  return it == m_statements.end() ? nullptr : &it->second;
}

bool DirectAccBase::Init(const wxString& path, bool deleteExisting) {
  DropStatements();
  m_db.Close();
  // File names are UTF-8, unlike the SQL texts.
  const std::string file = path.utf8_string();
  if (deleteExisting && file != ":memory:" && IsRegularFile(file)) {
    if (std::remove(file.c_str()) != 0) {
      TraceError("DirectAccBase::Init", __LINE__, wxS("Could not delete the old database ") + path);
      return false;
    }
    // A journal left beside the old file would be rolled back into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      const std::string side = file + suffix;
      if (IsRegularFile(side)) std::remove(side.c_str());
    }
  }
  try {
    m_db.Open(file.c_str());
    return true;
  } catch (const CppSQLite3Exception& e) {
    TraceDbError("DirectAccBase::Init", __LINE__, e);
    // Later calls then fail with "Database not open" instead of working
    // on a connection that never opened.
    m_db.Close();
    return false;
  }
}

int DirectAccBase::ExecDML(const wxString& sql) {
  try {
    return m_db.ExecDML(SevenBitText(sql).c_str());
  } catch (const CppSQLite3Exception& e) {
    TraceDbError("DirectAccBase::ExecDML", __LINE__, e);
    return -1;
  }
}

int DirectAccBase::ExecDML(int number, const std::list<int>* params) {
  CppSQLite3Statement* statement = Find(number);
  if (!statement) return -1;
  try {
    // A query of the same statement may have left it mid-way.
    ResetQuietly(*statement);
    BindAll(*statement, params);
    int changed = statement->ExecDML();
    statement->Reset();
    return changed;
  } catch (const CppSQLite3Exception& e) {
    TraceDbError("DirectAccBase::ExecDML", __LINE__, e);
    return -1;
  }
}

CppSQLite3Query DirectAccBase::RunQuery(int number, const std::list<int>* params, bool* failed) {
  *failed = false;
  CppSQLite3Statement* statement = Find(number);
  if (!statement) return CppSQLite3Query();
  try {
    ResetQuietly(*statement);
    BindAll(*statement, params);
    return statement->ExecQuery();
  } catch (const CppSQLite3Exception& e) {
    TraceDbError("DirectAccBase::ExecQuery", __LINE__, e);
    *failed = true;
    return CppSQLite3Query();
  }
}

CppSQLite3Query DirectAccBase::ExecQuery(int number, const std::list<int>* params) {
  bool failed = false;
  return RunQuery(number, params, &failed);
}

int DirectAccBase::ExecScalar(int number, const std::list<int>* params) {
  int value = -1;
  {
    bool failed = false;
    CppSQLite3Query query = RunQuery(number, params, &failed);
    if (failed) return -1;  // the query's error line says why
    try {
      if (query.AtEnd() || query.NumFields() < 1) {
        TraceError("DirectAccBase::ExecScalar", __LINE__,
                   wxS("Invalid precompiled scalar query: no result set or no fileds in result."));
        return -1;
      }
      // A NULL first column (MAX over no rows) has no text: it reads as 0.
      value = SqlTextToInt(query.FieldValue(0));
    } catch (const CppSQLite3Exception& e) {
      TraceDbError("DirectAccBase::ExecScalar", __LINE__, e);
      return -1;
    }
  }
  // Done with the row: release the statement's read of the table now rather
  // than at its next run.
  if (CppSQLite3Statement* statement = Find(number)) ResetQuietly(*statement);
  return value;
}

void DirectAccBase::AddCompiledStatement(int number, const wxString& sql) {
  if (Find(number)) return;
  try {
    m_statements.emplace(number, m_db.CompileStatement(SevenBitText(sql).c_str()));
  } catch (const CppSQLite3Exception& e) {
    TraceDbError("DirectAccBase::AddCompiledStatement", __LINE__, e);
  }
}
