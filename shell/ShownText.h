// Texts from outside the program (page names, file names, layout and
// wireframe descriptions, server replies, help texts the page sends) shown
// in widgets that would otherwise read them as rich text or accelerators,
// and the links among them.
// Only http, https and mailto links are ever made or opened; they open in
// the desktop's browser or mail program through OpenURL (13101).
//
// Threads: GUI thread only.
#pragma once

#include <QString>

class DispatcherManager;

namespace shown {

// "<a href=...>text</a>" with both parts escaped when url may be opened;
// otherwise the escaped text alone (an empty text shows the address).
QString LinkHtml(const QString& url, const QString& text);

// A tool tip that shows the text as written ("" stays "").
QString ToolTip(const QString& text);

// The text of a menu entry that shows a name as written: an "&" in it is
// no keyboard accelerator.
QString MenuText(const QString& name);

// Sends OpenURL for an address that may be opened; false (and nothing sent)
// for any other.
bool OpenLink(DispatcherManager* dispatcher, const QString& url);

}  // namespace shown
