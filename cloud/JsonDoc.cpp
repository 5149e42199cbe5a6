/*
 * Wraps a strict JSON parse that keeps the reader's messages and accepts only a non-empty object
 * or array. It holds a pointer to either the root or one selected top-level member, and GetRoot
 * copies whichever is selected.
 */
#include "JsonDoc.h"

#include "text/Utf8Text.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <wx/log.h>

JsonDoc::JsonDoc() : m_current(&m_root) {}

bool JsonDoc::ParseQuiet(const std::string& text) {
  // All state is reset first, so a failed parse leaves an empty root selected rather than the
  // previous document.
  m_valid = false;
  m_root = Json::Value();
  m_current = &m_root;
  m_errors.clear();
  if (text.empty()) {
    m_errors = "empty text";
    return false;
  }
  const bool ok = ParseJsonStrict(text, m_root, &m_errors);
  if (ok && (m_root.isObject() || m_root.isArray()) && m_root.size() > 0) {
    m_valid = true;
    return true;
  }
  // A text that parsed but is a scalar or empty still gets a message for GetParseErrors.
  if (ok && m_errors.empty()) m_errors = "the text holds no object with members";
  return false;
}

bool JsonDoc::Parse(const std::string& text) {
  if (ParseQuiet(text)) return true;
  wxLogWarning("Failed to parse message: %s", wxString::FromUTF8(m_errors.c_str()));
  return false;
}

bool JsonDoc::ParseWide(const wxString& text) { return Parse(Utf8(text)); }

bool JsonDoc::SelectMember(const wxString& text, const char* name) {
  if (!text.StartsWith("{")) return false;
  if (!ParseQuiet(Utf8(text))) return false;
  if (m_root.isObject() && m_root.isMember(name)) {
    // m_current points into m_root, so it stays valid only until the next parse resets the root.
    m_current = &m_root[name];
    return true;
  }
  m_current = &m_root;
  return false;
}

int JsonDoc::GetReplyId() const {
  if (!m_valid || m_root.empty()) return -1;
  const Json::Value& response = json::Member(m_root, "response");
  if (!json::HasInt(response, "message_id")) return -1;
  return json::GetInt(response, "message_id", -1);
}

Json::Value JsonDoc::GetRoot() const { return *m_current; }

bool JsonDoc::GetParseErrors(wxString& text) const {
  if (m_valid) {
    text.clear();
    return false;
  }
  text = wxString::FromUTF8(m_errors.c_str());
  return true;
}
