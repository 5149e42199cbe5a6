// Masking of the user information inside addresses: the one place that
// decides how a user name and password in a URL look in a log line, a
// trace, an error text or a window title.
#pragma once

#include <string>

// Every address inside a free text loses its user information: what lies
// between "://" and the last "@" of the authority becomes "***:***"
// ("ftp://ann:pw@host/x" -> "ftp://***:***@host/x", "https://bob@h/" ->
// "https://***:***@h/"). The authority ends at "/", "?", "#", white space,
// a control character, a quote, "<" or ">". Other text comes back byte for
// byte ("https://h/p?q=a@b", "mailto:a@b").
//
// One pass over the text, no pattern matching: any text, of any length and
// content, takes linear time.
std::string MaskUrlCredentials(const std::string& text);
