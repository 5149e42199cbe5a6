// A parsed JSON document: the cloud reply intake, the handlers and the
// cloud tasks read service replies and stored requests through it.
//
// A text counts only when it is a non-empty object or array; parsing never
// throws, however deep or broken the text.
#pragma once

#include <json/value.h>
#include <wx/string.h>

#include <string>

class JsonDoc {
 public:
  JsonDoc();

  bool ParseQuiet(const std::string& text);
  // As ParseQuiet, and logs "Failed to parse message: ..." on failure.
  bool Parse(const std::string& text);
  bool ParseWide(const wxString& text);

  // Parses text (only when it begins with "{") and selects its top-level
  // member name; false when it does not parse or has no such member.
  bool SelectMember(const wxString& text, const char* name);
  // "message_id" of the root's "response" object; -1 without one.
  int GetReplyId() const;
  // A copy of the selected member, else of the root.
  Json::Value GetRoot() const;
  // false for a valid document; else true with the reader's messages.
  bool GetParseErrors(wxString& text) const;
  bool IsValid() const { return m_valid; }

 private:
  bool m_valid = false;
  Json::Value m_root;
  const Json::Value* m_current;
  std::string m_errors;
};
