// Text helpers of the transfer engine: URL encoding, credential escaping,
// the masking of user information, the checks on texts that go to a server
// as FTP or SFTP commands.
//
// Texts for libcurl (URLs, quote commands, proxy) are always UTF-8
// (text/Utf8Text.h).
#pragma once

#include <wx/string.h>

#include <string>

// Percent-encodes the UTF-8 bytes of text; ASCII letters, digits and
// "/", ".", "_", "~", "-" stay ("a b/\u00e4.txt" -> "a%20b/%C3%A4.txt").
wxString UrlEncode(const wxString& text);
// Percent-encodes every byte outside the unreserved set (letters, digits,
// "-", ".", "_", "~"), for user names and passwords inside URLs.
wxString EscapeUrlCredential(const wxString& text);

// A text libcurl hands out, which may be null.
wxString FromCurl(const char* text);

// The engine's wxString form of the one address masker
// (MaskUrlCredentials): user information becomes "***:***"; a URL without
// it is unchanged.
wxString MaskUrl(const wxString& url);
// The same for a free text with any number of addresses.
wxString MaskUrlsInText(const wxString& text);

// Splits the user information off a URL: url keeps scheme, host, port,
// path and query; user and password come back percent-decoded. false when
// the URL carries none.
bool SplitUserInfo(const wxString& urlIn, wxString* url, std::string* user, std::string* password);

// The path of a URL as its raw text: everything after the server part
// (scheme, user information, host and port), starting with its "/"; "/"
// when there is none. An "@", "#" or "?" in the path belongs to it.
wxString UrlPathText(const wxString& url);

// SFTP paths: only a path that starts with "/~/", or is "/~", means the home
// folder (as libcurl reads a URL's path); every other "~" is part of a name
// ("~tilde@", "index.html~", "/~user").
bool SftpPathNamesHome(const wxString& path);

// path with its leading "/~" replaced by the home folder (given without
// its leading and trailing "/"); any other path as it stands.
wxString ExpandSftpHome(const wxString& path, const wxString& home);

// A text may be sent as (part of) an FTP or SFTP command: no CR, LF or NUL.
bool IsSafeCommandText(const wxString& text);
// A remote name relative to the job's folder: not empty, not absolute, no
// "." or ".." segment, no backslash, no CR, LF or NUL.
bool IsSafeRemoteName(const wxString& name);
// A remote path as the rename task passes it: as IsSafeRemoteName, but it
// may start with one "/".
bool IsSafeRemotePath(const wxString& path);
// Escapes "\" and "\"" for an argument inside double quotes of an SFTP
// quote command (libcurl's quote parser undoes it).
wxString SftpQuoteEscape(const wxString& text);
