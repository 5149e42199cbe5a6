#include "Redact.h"

#include "JsonText.h"

#include <json/reader.h>

#include <boost/regex.hpp>

#include <algorithm>
#include <cctype>
#include <memory>

static const char kMask[] = "***";

static std::string Lower(const std::string& text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool IsSecretKey(const std::string& key)
{
    const std::string lower = Lower(key);
    for (size_t at = lower.find("pass"); at != std::string::npos; at = lower.find("pass", at + 1)) {
        if (lower.compare(at, 7, "passive") != 0)
            return true;
    }
    return false;
}

// Strict parse of a whole text; false for anything that is not exactly one
// JSON value, so that only real JSON is ever rewritten.
static bool ParseStrict(const std::string& text, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &value, nullptr);
    } catch (const std::exception&) {
        return false;
    }
}

static bool LooksLikeJsonText(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (text[first] == '{' || text[first] == '[');
}

// Cheap first test, run on every traced payload.
static bool MightHoldSecret(const std::string& text)
{
    for (size_t i = 0; i + 4 <= text.size(); ++i) {
        if ((text[i] | 0x20) == 'p' && (text[i + 1] | 0x20) == 'a' && (text[i + 2] | 0x20) == 's'
            && (text[i + 3] | 0x20) == 's')
            return true;
    }
    return false;
}

// Also looks into string values that hold JSON texts themselves: the page
// envelope carries its params object as a string.
static bool RedactValue(const Json::Value& value, Json::Value& out)
{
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
        for (Json::ArrayIndex i = 0; i < value.size(); ++i)
            changed = RedactValue(value[i], out[i]) || changed;
    } else if (value.isString() && LooksLikeJsonText(value.asString()) && MightHoldSecret(value.asString())) {
        Json::Value inner;
        Json::Value innerRedacted;
        if (ParseStrict(value.asString(), inner) && RedactValue(inner, innerRedacted)) {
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

bool RedactSecrets(const Json::Value& value, Json::Value& redacted)
{
    return RedactValue(value, redacted);
}

std::string MaskUrlCredentials(const std::string& text)
{
    if (text.find("://") == std::string::npos || text.find('@') == std::string::npos)
        return text;
    // scheme://user:password@ ; the password stops at the last "@" before the
    // host, since an unescaped "@" in a password is common in hand-typed URLs.
    static const boost::regex credentials(
        R"(([A-Za-z][A-Za-z0-9+.\-]*://[^\s/:@"'<>]*):[^\s/"'<>]*@)");
    return boost::regex_replace(text, credentials, "$1:***@");
}

// For payloads that are not clean JSON: "key":"value" pairs of secret keys.
static std::string RedactLoosely(const std::string& text)
{
    static const boost::regex pair(
        R"(("[^"\\]*[Pp][Aa][Ss][Ss][^"\\]*"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))");
    std::string out;
    boost::smatch match;
    auto from = text.cbegin();
    while (boost::regex_search(from, text.cend(), match, pair)) {
        out.append(from, match[0].first);
        const std::string quoted = match[1].str();
        const size_t open = quoted.find('"');
        const size_t close = quoted.find('"', open + 1);
        if (IsSecretKey(quoted.substr(open + 1, close - open - 1)))
            out += quoted + "\"" + kMask + "\"";
        else
            out.append(match[0].first, match[0].second);
        from = match[0].second;
    }
    out.append(from, text.cend());
    return out;
}

std::string RedactForTrace(const std::string& payload)
{
    std::string text = payload;
    if (MightHoldSecret(payload)) {
        Json::Value value;
        Json::Value redacted;
        if (ParseStrict(payload, value)) {
            if (RedactValue(value, redacted)) {
                text = WriteJson(redacted);
                // Keep the payload's own ending: with or without a line feed.
                if (payload.empty() || payload.back() != '\n')
                    text.pop_back();
            }
        } else {
            text = RedactLoosely(payload);
        }
    }
    return MaskUrlCredentials(text);
}
