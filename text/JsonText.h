// The JSON texts of the bus: every params and result text is read with
// ParseJson and written with WriteJson.
//
// Threads: every call has its own reader and writer; safe from any thread.
#pragma once

#include <json/value.h>

#include <string>

// Never fails: a text that is not JSON gives null, a text that breaks off
// gives what was read up to the fault. Comments are allowed.
Json::Value ParseJson(const std::string& text);

// Strict reading of a whole text (files, service replies, payloads to be
// rewritten): true only when the text is exactly one JSON value, with white
// space and comments around it allowed. Never throws: nesting deeper than the
// reader's limit counts as a fault. errors, when given, receives the reader's
// messages.
bool ParseJsonStrict(const std::string& text, Json::Value& value, std::string* errors = nullptr);

// Compact, members in ascending key order, non-ASCII as raw UTF-8, control
// characters escaped, one line feed at the end ("null\n", "{}\n").
std::string WriteJson(const Json::Value& value);

// The same bytes from the JSON library's own writer: the reference that
// WriteJson is tested against.
std::string WriteJsonWithLibrary(const Json::Value& value);

// The error reply and trace form: {"message": text} written with WriteJson.
std::string MessageText(const std::string& text);

// Copies of the array with the value inserted before the element at index
// (appended when index >= size; nothing inserted when index < 0). Null counts
// as an empty array, which gives [value] at any index; any other non-array
// comes back unchanged.
Json::Value JsonArrayInsertAt(const Json::Value& array, int index, const Json::Value& value);

// A copy without the element at index (all kept when index is outside).
// Null gives []; any other non-array comes back unchanged.
Json::Value JsonArrayRemoveAt(const Json::Value& array, int index);
