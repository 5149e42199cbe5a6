#include "Redact.h"

#include "JsonText.h"

#include <algorithm>
#include <cctype>

static const char kMask[] = "***";

static std::string Lower(const std::string& text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool IsSecretKey(const std::string& key) {
  const std::string lower = Lower(key);
  for (size_t at = lower.find("pass"); at != std::string::npos; at = lower.find("pass", at + 1)) {
    if (lower.compare(at, 7, "passive") != 0) return true;
  }
  return false;
}

static bool LooksLikeJsonText(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string::npos && (text[first] == '{' || text[first] == '[');
}

// Cheap first test, run on every traced payload.
static bool MightHoldSecret(const std::string& text) {
  for (size_t i = 0; i + 4 <= text.size(); ++i) {
    if ((text[i] | 0x20) == 'p' && (text[i + 1] | 0x20) == 'a' && (text[i + 2] | 0x20) == 's' &&
        (text[i + 3] | 0x20) == 's')
      return true;
  }
  return false;
}

// Also looks into string values that hold JSON texts themselves: the page
// envelope carries its params object as a string.
static bool RedactValue(const Json::Value& value, Json::Value& out) {
  bool changed = false;
  if (value.isObject()) {
    out = Json::Value(Json::objectValue);
    for (const std::string& name : value.getMemberNames()) {
      if (IsSecretKey(name)) {
        out[name] = kMask;
        changed = true;
      } else {
        changed = RedactValue(value[name], out[name]) || changed;
      }
    }
  } else if (value.isArray()) {
    out = Json::Value(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) changed = RedactValue(value[i], out[i]) || changed;
  } else if (value.isString() && LooksLikeJsonText(value.asString()) && MightHoldSecret(value.asString())) {
    Json::Value inner;
    Json::Value innerRedacted;
    if (ParseJsonStrict(value.asString(), inner, nullptr, JsonTrailingText::Refused) &&
        RedactValue(inner, innerRedacted)) {
      std::string text = WriteJson(innerRedacted);
      text.pop_back();
      out = text;
      changed = true;
    } else {
      out = value;
    }
  } else {
    out = value;
  }
  return changed;
}

bool RedactSecrets(const Json::Value& value, Json::Value& redacted) { return RedactValue(value, redacted); }

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// For payloads that are not clean JSON: "key":"value" pairs of secret keys
// get the value "***". A key is a quoted text without backslashes; the value
// a quoted text with escapes or a bare run up to ",", "}", "]" or a blank.
// One pass: every quote is tried once as the start of a key, and a matched
// pair is skipped whole.
static std::string RedactLoosely(const std::string& text) {
  std::string out;
  size_t copied = 0;
  // Once a quoted value has no closing quote, no later one has either
  // (every quote after it is escaped): do not scan to the end again.
  bool unclosed = false;
  size_t open = text.find('"');
  while (open != std::string::npos) {
    const size_t close = text.find_first_of("\\\"", open + 1);
    if (close == std::string::npos) break;
    if (text[close] == '\\') {
      open = text.find('"', close);
      continue;
    }
    const std::string key = text.substr(open + 1, close - open - 1);
    size_t at = close + 1;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (!MightHoldSecret(key) || at >= text.size() || text[at] != ':') {
      // No pair here: the closing quote may open the next key.
      open = close;
      continue;
    }
    ++at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    size_t valueEnd = std::string::npos;
    if (at < text.size() && text[at] == '"' && !unclosed) {
      for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
          ++i;
        } else if (text[i] == '"') {
          valueEnd = i + 1;
          break;
        }
      }
      unclosed = valueEnd == std::string::npos;
    }
    if (valueEnd == std::string::npos) {
      size_t i = at;
      while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !IsBlank(text[i])) ++i;
      if (i == at) {
        open = close;
        continue;
      }
      valueEnd = i;
    }
    // A key that only looks like a secret ("PassiveMode") keeps its
    // value; either way the pair is passed over whole.
    if (IsSecretKey(key)) {
      out.append(text, copied, at - copied);
      out += '"';
      out += kMask;
      out += '"';
      copied = valueEnd;
    }
    open = text.find('"', valueEnd);
  }
  if (out.empty()) return text;
  out.append(text, copied, std::string::npos);
  return out;
}

std::string RedactForTrace(const std::string& payload) {
  std::string text = payload;
  if (MightHoldSecret(payload)) {
    Json::Value value;
    Json::Value redacted;
    if (ParseJsonStrict(payload, value, nullptr, JsonTrailingText::Refused)) {
      if (RedactValue(value, redacted)) {
        text = WriteJson(redacted);
        // Keep the payload's own ending: with or without a line feed.
        if (payload.empty() || payload.back() != '\n') text.pop_back();
      }
    } else {
      text = RedactLoosely(payload);
    }
  }
  return MaskUrlCredentials(text);
}

std::string RedactSessionText(const std::string& text) {
  std::string raw = text;
  Json::Value parsed = ParseJson(raw);
  if (parsed.isObject()) {
    bool changed = false;
    for (const char* key : {"session_id"}) {
      if (parsed.isMember(key)) {
        parsed[key] = kMask;
        changed = true;
      }
      if (parsed.isMember("response") && parsed["response"].isObject() && parsed["response"].isMember(key)) {
        parsed["response"][key] = kMask;
        changed = true;
      }
    }
    if (changed) raw = WriteJson(parsed);
  }
  return RedactForTrace(raw);
}
