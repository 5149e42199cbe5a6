#include "JsonText.h"

#include "JsonQuickReader.h"
#include "JsonRuns.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstring>
#include <exception>
#include <memory>

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  if (JsonQuickReader::Read(text.data(), text.data() + text.size(), root, JsonQuickReader::Integers::AsClassicReader))
    return root;
  return ParseJsonWithLibrary(text);
}

Json::Value ParseJsonWithLibrary(const std::string& text) {
  // The classic reader keeps the partial value on a syntax error, which is
  // what callers rely on; its success flag is deliberately not looked at.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  Json::Reader reader;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  Json::Value root;
  try {
    reader.parse(text, root, true);
  } catch (const std::exception&) {
    // Nesting deeper than the reader's stack limit throws.
    return Json::Value();
  }
  return root;
}

bool ParseJsonStrict(const std::string& text, Json::Value& value, std::string* errors, JsonTrailingText trailing) {
  return ParseJsonStrict(text.data(), text.data() + text.size(), value, errors, trailing);
}

bool ParseJsonStrict(const char* begin, const char* end, Json::Value& value, std::string* errors,
                     JsonTrailingText trailing) {
  if (JsonQuickReader::Read(begin, end, value, JsonQuickReader::Integers::AsStrictReader)) {
    if (errors) errors->clear();
    return true;
  }
  return ParseJsonStrictWithLibrary(begin, end, value, errors, trailing);
}

bool ParseJsonStrictWithLibrary(const char* begin, const char* end, Json::Value& value, std::string* errors,
                                JsonTrailingText trailing) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["failIfExtra"] = trailing == JsonTrailingText::Refused;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  try {
    return reader->parse(begin, end, &value, errors);
  } catch (const std::exception& e) {
    // Deep nesting ends in an exception, not in a parse error.
    if (errors) *errors = e.what();
    value = Json::Value();
    return false;
  }
}

static const Json::StreamWriterBuilder& CompactWriterFactory() {
  // Only read after construction: each call makes its own writer from it.
  static const Json::StreamWriterBuilder factory = [] {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["commentStyle"] = "None";
    // The older compact writer escapes every non-ASCII character.
    b["emitUTF8"] = true;
    return b;
  }();
  return factory;
}

// Every text of the bus is written through this function, and a project
// model of a megabyte is a usual payload: the library's writer escapes such
// a text several times slower than this loop, which writes the very same
// bytes (tests compare both over every byte value).
static void AppendJsonText(std::string& out, const char* text, size_t size) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  const char* p = text;
  const char* const end = text + size;
  for (;;) {
    const char* run = p;
    p = jsonruns::WritableRunEnd(p, end);
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const unsigned char c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0x0F];
    }
  }
  out += '"';
}

// The compact form of the library's writer (CompactWriterFactory), written
// straight into one string: members in the map's byte order, numbers through
// the library's own formatting, texts through AppendQuoted. A test holds it
// to the library's bytes.
static void AppendValue(std::string& out, const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      out += "null";
      break;
    case Json::intValue:
      out += Json::valueToString(value.asLargestInt());
      break;
    case Json::uintValue:
      out += Json::valueToString(value.asLargestUInt());
      break;
    case Json::realValue:
      out += Json::valueToString(value.asDouble(), Json::Value::defaultRealPrecision,
                                 Json::PrecisionType::significantDigits);
      break;
    case Json::booleanValue:
      out += value.asBool() ? "true" : "false";
      break;
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      if (value.getString(&begin, &end))
        AppendJsonText(out, begin, static_cast<size_t>(end - begin));
      else
        out += "\"\"";
      break;
    }
    case Json::arrayValue: {
      out += '[';
      const Json::ArrayIndex size = value.size();
      for (Json::ArrayIndex i = 0; i < size; ++i) {
        if (i) out += ',';
        AppendValue(out, value[i]);
      }
      out += ']';
      break;
    }
    case Json::objectValue: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        const char* end = nullptr;
        const char* name = it.memberName(&end);
        AppendJsonText(out, name, static_cast<size_t>(end - name));
        out += ':';
        AppendValue(out, *it);
      }
      out += '}';
      break;
    }
  }
}

// About the written size, so that a megabyte text is not copied at every
// doubling of its buffer: texts plus some room for escapes, a little for
// everything else.
static size_t EstimatedSize(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      const size_t size = value.getString(&begin, &end) ? static_cast<size_t>(end - begin) : 0;
      return size + size / 16 + 2;
    }
    case Json::arrayValue:
    case Json::objectValue: {
      size_t size = 2;
      for (auto it = value.begin(); it != value.end(); ++it) size += EstimatedSize(*it) + (value.isObject() ? 24 : 1);
      return size;
    }
    default:
      return 24;
  }
}

std::string WriteJson(const Json::Value& value) {
  std::string text;
  text.reserve(EstimatedSize(value) + 1);
  AppendValue(text, value);
  text += '\n';
  return text;
}

std::string WriteJsonWithText(const Json::Value& object, const std::string& key, const std::string& text) {
  std::string out;
  out.reserve(EstimatedSize(object) + text.size() + text.size() / 16 + key.size() + 8);
  bool first = true;
  bool placed = false;
  const auto member = [&](const char* name, size_t size) {
    out += first ? '{' : ',';
    first = false;
    AppendJsonText(out, name, size);
    out += ':';
  };
  const auto placeText = [&] {
    member(key.data(), key.size());
    AppendJsonText(out, text.data(), text.size());
    placed = true;
  };
  // The members in the map's byte order, the text at its place among them.
  for (auto it = object.begin(); it != object.end(); ++it) {
    const char* end = nullptr;
    const char* name = it.memberName(&end);
    const size_t size = static_cast<size_t>(end - name);
    if (!placed && key.compare(0, key.size(), name, size) < 0) placeText();
    member(name, size);
    AppendValue(out, *it);
  }
  if (!placed) placeText();
  out += "}\n";
  return out;
}

std::string WriteJsonWithLibrary(const Json::Value& value) {
  std::string text = Json::writeString(CompactWriterFactory(), value);
  text += '\n';
  return text;
}

std::string MessageText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 16);
  out += "{\"message\":";
  AppendJsonText(out, text.data(), text.size());
  out += "}\n";
  return out;
}

Json::Value JsonArrayInsertAt(const Json::Value& array, int index, const Json::Value& value) {
  if (!array.isNull() && !array.isArray()) return array;
  Json::Value result(Json::arrayValue);
  if (array.empty()) {
    result.append(value);
    return result;
  }
  const int size = static_cast<int>(array.size());
  for (int i = 0; i < size; ++i) {
    if (i == index) result.append(value);
    result.append(array[i]);
  }
  if (index >= size) result.append(value);
  return result;
}

Json::Value JsonArrayRemoveAt(const Json::Value& array, int index) {
  if (!array.isNull() && !array.isArray()) return array;
  Json::Value result(Json::arrayValue);
  const int size = static_cast<int>(array.size());
  for (int i = 0; i < size; ++i) {
    if (i != index) result.append(array[i]);
  }
  return result;
}

namespace {

const char* SkipJsonSpace(const char* p, const char* end) {
  while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  return p;
}

// The end of the JSON string whose opening quote is at p, or nullptr.
const char* JsonStringEnd(const char* p, const char* end) {
  ++p;
  for (;;) {
    p = jsonruns::ReadableRunEnd(p, end);
    if (p == end) return nullptr;
    if (*p == '"') return p + 1;
    if (end - p < 2) return nullptr;
    p += 2;  // the backslash and the byte it escapes
  }
}

// The end of the value that starts at p (the comma or closing bracket after
// a scalar, the byte after a string or container), or nullptr.
const char* JsonValueEnd(const char* p, const char* end) {
  int depth = 0;
  while (p != end) {
    const char c = *p;
    if (c == '"') {
      p = JsonStringEnd(p, end);
      if (!p) return nullptr;
      if (depth == 0) return p;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return p;
      if (--depth == 0) return p + 1;
    } else if (c == ',' && depth == 0) {
      return p;
    }
    ++p;
  }
  return nullptr;
}

}  // namespace

namespace {

// One member of an object's text: its name's bytes (no escapes in them) and
// its value's, white space left out.
struct MemberSpan {
  const char* name;
  size_t nameLength;
  const char* value;
  const char* valueEnd;
};

// Calls visit(member) for each member of the object text in turn until it
// answers false. Answers whether the scan was sure of the text: an object
// read to its end (visit having answered true throughout, only white space
// after it), or visit answered false. A text the scan is not sure of (an
// escaped member name, a value that breaks off, anything that is no plain
// object) answers false, and the caller reads it with ParseJson.
template <typename Visit>
bool ScanJsonMembers(const std::string& text, Visit visit) {
  const char* p = text.data();
  const char* const end = p + text.size();
  p = SkipJsonSpace(p, end);
  if (p == end || *p != '{') return false;
  p = SkipJsonSpace(p + 1, end);
  if (p != end && *p == '}') return SkipJsonSpace(p + 1, end) == end;
  for (;;) {
    if (p == end || *p != '"') return false;
    const char* nameEnd = JsonStringEnd(p, end);
    if (!nameEnd) return false;
    MemberSpan member{p + 1, static_cast<size_t>(nameEnd - 2 - p), nullptr, nullptr};
    if (std::memchr(member.name, '\\', member.nameLength)) return false;
    p = SkipJsonSpace(nameEnd, end);
    if (p == end || *p != ':') return false;
    member.value = SkipJsonSpace(p + 1, end);
    member.valueEnd = JsonValueEnd(member.value, end);
    if (!member.valueEnd || member.valueEnd == member.value) return false;
    if (!visit(member)) return true;
    p = SkipJsonSpace(member.valueEnd, end);
    if (p != end && *p == ',') {
      p = SkipJsonSpace(p + 1, end);
      continue;
    }
    return p != end && *p == '}' && SkipJsonSpace(p + 1, end) == end;
  }
}

bool IsMemberNamed(const MemberSpan& member, const char* key, size_t keyLength) {
  return member.nameLength == keyLength && std::memcmp(member.name, key, keyLength) == 0;
}

}  // namespace

bool JsonObjectTextHasMember(const std::string& text, const char* key) {
  const size_t keyLength = std::strlen(key);
  bool found = false;
  const bool sure = ScanJsonMembers(text, [&](const MemberSpan& member) {
    found = IsMemberNamed(member, key, keyLength);
    return !found;
  });
  if (sure) return found;
  const Json::Value value = ParseJson(text);
  return value.isObject() && value.isMember(key);
}

bool FindJsonTextMember(const std::string& text, const char* key, const char** begin, const char** end,
                        std::string& rest) {
  const size_t keyLength = std::strlen(key);
  // The last member of that name counts, as in ParseJson.
  MemberSpan taken{};
  std::string others = "{";
  const bool sure = ScanJsonMembers(text, [&](const MemberSpan& member) {
    if (IsMemberNamed(member, key, keyLength)) {
      taken = member;
      return true;
    }
    if (others.size() > 1) others += ',';
    others.append(member.name - 1, member.valueEnd);
    return true;
  });
  if (!sure || !taken.value || *taken.value != '"' ||
      !JsonQuickReader::TextIsQuick(taken.value + 1, taken.valueEnd - 1))
    return false;
  *begin = taken.value + 1;
  *end = taken.valueEnd - 1;
  others += '}';
  rest = WriteJson(ParseJson(others));
  return true;
}
