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

#include <functional>

class DispatcherManager;
class QFontMetrics;
class QMenu;

namespace shown {

// "<a href=...>text</a>" with both parts escaped when url may be opened;
// otherwise the escaped text alone (an empty text shows the address).
QString LinkHtml(const QString& url, const QString& text);

// A tool tip that shows the text as written ("" stays "").
QString ToolTip(const QString& text);

// The text of a menu entry that shows a name as written: an "&" in it is
// no keyboard accelerator.
QString MenuText(const QString& name);

// The same, the name shortened in its middle (ShortenedToFit) to at most
// width pixels in metrics first: a name of any length keeps its menu
// within the screen, and no "&" is cut from its double.
QString MenuText(const QString& name, const QFontMetrics& metrics, int width);

// Widens menu by what its widest entry written ("&&") measures beyond its
// widest entry shown ("&"): the style measures an entry as written and cuts
// it in its middle where that is wider than the menu, which is sized to the
// entries as shown.
void WidenForDoubledAmpersands(QMenu* menu);

// text, shortened in the middle of its part [from, to) (to -1: its end)
// by whole characters (grapheme clusters, never half a pair or an accent
// without its letter), "\u2026" in their place, by as few as fits() allows;
// text itself when it fits, and the part reduced to "\u2026" when nothing
// does. fits() must hold for every shorter text once it holds for one.
QString ShortenedToFit(const QString& text, const std::function<bool(const QString&)>& fits, int from = 0,
                       int to = -1);

// Sends OpenURL for an address that may be opened; false (and nothing sent)
// for any other.
bool OpenLink(DispatcherManager* dispatcher, const QString& url);

}  // namespace shown
