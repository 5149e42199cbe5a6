// Keeping secrets out of logs, traces and error texts: the one place that
// decides what a password looks like.
#pragma once

#include "UrlMask.h"

#include <json/value.h>

#include <string>

// True for member names that hold a password: every name containing "pass"
// in any case ("password", "user_pass", "userPassword", "ServerPass"), except
// where "pass" only starts "passive" (PassiveMode is a transfer setting).
bool IsSecretKey(const std::string& key);

// A copy with the value of every secret member replaced by "***", in nested
// objects and arrays too. Returns whether anything was replaced.
bool RedactSecrets(const Json::Value& value, Json::Value& redacted);

// A bus payload as it may appear in a trace line: secret members of a JSON
// text (also of JSON texts held in string members, such as the page
// envelope's "params") are replaced by "***" and credentials in addresses are
// masked (MaskUrlCredentials). A payload without secrets comes back byte
// for byte. Linear in the payload's length; never throws for any content.
std::string RedactForTrace(const std::string& payload);

// A cloud session text as it may go into the log: the session token of a
// request or reply ("session_id", also inside "response") becomes "***",
// then the text goes through RedactForTrace.
std::string RedactSessionText(const std::string& text);
