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

// Strict reading of a text (files, service replies, payloads to be
// rewritten): true only when the text starts with one whole JSON value, with
// white space and comments around it allowed. Text after that value is
// ignored, as files and replies have always been read, unless
// JsonTrailingText::Refused asks for exactly one value (a payload that is
// rewritten must not hide anything after it). Never throws: nesting deeper
// than the reader's limit counts as a fault. errors, when given, receives the
// reader's messages.
enum class JsonTrailingText { Ignored, Refused };
bool ParseJsonStrict(const std::string& text, Json::Value& value, std::string* errors = nullptr,
                     JsonTrailingText trailing = JsonTrailingText::Ignored);
// The same for a text held elsewhere (inside another value), without a copy.
bool ParseJsonStrict(const char* begin, const char* end, Json::Value& value, std::string* errors = nullptr,
                     JsonTrailingText trailing = JsonTrailingText::Ignored);

// The same readings by the JSON library's own readers alone: the reference
// that the fast path of ParseJson and ParseJsonStrict is tested against, and
// what they fall back to for any text the fast path leaves alone.
Json::Value ParseJsonWithLibrary(const std::string& text);
bool ParseJsonStrictWithLibrary(const char* begin, const char* end, Json::Value& value, std::string* errors,
                                JsonTrailingText trailing);

// Compact, members in ascending key order, non-ASCII as raw UTF-8, control
// characters escaped, one line feed at the end ("null\n", "{}\n").
std::string WriteJson(const Json::Value& value);

// WriteJson of object with the member key set to text, written straight
// from text instead of through a copy in a JSON value: for requests and
// replies that carry a file's megabyte. object must not hold key itself;
// null counts as an empty object.
std::string WriteJsonWithText(const Json::Value& object, const std::string& key, const std::string& text);

// The same bytes from the JSON library's own writer: the reference that
// WriteJson is tested against.
std::string WriteJsonWithLibrary(const Json::Value& value);

// Whether ParseJson(text) is an object with the member key, found without
// reading the values before it: an envelope of some megabytes that names
// its "method" first is answered from its first bytes. A text the scan is
// not sure of (an escaped member name, a value that breaks off) is parsed.
bool JsonObjectTextHasMember(const std::string& text, const char* key);

// For an object text whose member key is a text that JsonQuickReader
// decodes itself (JsonQuickReader::TextIsQuick): [*begin, *end), that text
// as written between its quotes, and the object without the member, as
// ParseJson and removeMember give it, written by WriteJson into rest. An
// envelope that carries a model of megabytes is handed on without a copy of
// the model. False, with nothing changed, for any other text (read it with
// ParseJson then).
bool FindJsonTextMember(const std::string& text, const char* key, const char** begin, const char** end,
                        std::string& rest);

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
