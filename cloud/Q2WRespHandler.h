// The response handlers of the cloud session: one class per reply kind,
// one instance of each per session. A handler checks its reply, changes the
// session, may send the next request, and leaves an error text (the intake
// reports it and acts on it) and a result text (for the owner).
//
// Replies come from outside: every member is read through the safe JSON
// accessors, so a member of the wrong type counts as missing and nothing is
// thrown.
//
// Threads: run by the reply intake under the session's lock.
#pragma once

#include <json/value.h>
#include <wx/string.h>

#include <string>
#include <vector>

class QVaultLib;

struct QVaultErrorEntry {
  int code = 0;
  int severity = 0;
  std::string description;
  std::string localizedDescription;
};

class Q2WRespHandler {
 public:
  virtual ~Q2WRespHandler();

  // The common checks: "status" and "session_id" present; stores the
  // session id.
  bool Prepare(const Json::Value& reply, QVaultLib* session);
  virtual bool Parse() = 0;
  wxString GetResultText() const { return resultText; }
  virtual bool Validate();

  bool RemoveItem(int itemId);
  // Submits the upload job of one manifest item; a failure leaves its text
  // in errorText.
  bool SubmitUploadJob(int itemId, const std::string& uploadUrl);

  const wxString& ErrorText() const { return errorText; }
  void ClearErrorText() { errorText.clear(); }
  // Per-item failures of a reply that go on with the other items; the
  // intake reports them without ending the transaction.
  const wxString& ItemErrors() const { return itemErrors; }

  unsigned jobNumber = 0;
  int taskId = 0;

 protected:
  // The error lines "code - description\n" of the reply's "errors".
  wxString CollectErrors();
  void AddItemError(const wxString& text);

  Json::Value reply;
  std::vector<QVaultErrorEntry> errors;
  wxString errorText;
  wxString itemErrors;
  QVaultLib* session = nullptr;
  wxString resultText;
};

#define QV_DECLARE_HANDLER(Name)       \
  class Name : public Q2WRespHandler { \
   public:                             \
    bool Parse() override;             \
    bool Validate() override;          \
  }

QV_DECLARE_HANDLER(Q2WRespHandler_Connect);
QV_DECLARE_HANDLER(Q2WRespHandler_CreateAccount);
QV_DECLARE_HANDLER(Q2WRespHandler_UserInfo);
QV_DECLARE_HANDLER(Q2WRespHandler_DirListing);
QV_DECLARE_HANDLER(Q2WRespHandler_GetFile);
QV_DECLARE_HANDLER(Q2WRespHandler_Delete);
QV_DECLARE_HANDLER(Q2WRespHandler_AfterMove);
QV_DECLARE_HANDLER(Q2WRespHandler_AfterMakeDir);
QV_DECLARE_HANDLER(Q2WRespHandler_Transaction);
QV_DECLARE_HANDLER(Q2WRespHandler_Dummy);
QV_DECLARE_HANDLER(Q2WRespHandler_FolderDownload);
QV_DECLARE_HANDLER(Q2WRespHandler_Upload);
QV_DECLARE_HANDLER(Q2WRespHandler_AfterUpload);
QV_DECLARE_HANDLER(Q2WRespHandler_TransactionClose);

#undef QV_DECLARE_HANDLER
