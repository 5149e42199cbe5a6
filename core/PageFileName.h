// Page names become file names here, and only here: the editor's page files,
// the export, the preview and the "pagePath" sent to the page all use it.
//
// Page names come from project files, layout templates and the page itself,
// so a name such as "../../x" must not lead out of its folder. The nine
// characters that file names may not hold (\ / : * ? " < > |) and control
// characters are removed; a name left empty becomes "page". Names without
// such characters are unchanged apart from the lower case, so existing
// projects keep their file names. A name too long for a file name (a project
// file may hold one, the page manager stops typing at 35 characters) is cut
// to fit with ".html" in 255 bytes, and ends in a hash of the whole name so
// that two long names stay two files.
#pragma once

#include <cstddef>
#include <string>

// The cleaned name in ASCII lower case, without extension ("About Us" gives
// "about us").
std::string PageFileStem(const std::string& pageName);

// PageFileStem(pageName) + ".html".
std::string PageFileName(const std::string& pageName);

// stem as it stands when stem and a suffix of suffixBytes fit in a file name
// (255 bytes); else cut short at a UTF-8 character boundary and ended in the
// hash of the whole stem, so that it fits. The one cut for every name the
// program makes from a text (page files, the export's site folder).
std::string FitFileStem(const std::string& stem, size_t suffixBytes);

// True when the two names give the same file, so they cannot both be used
// ("Home" and "home").
bool PageFileNamesCollide(const std::string& a, const std::string& b);
