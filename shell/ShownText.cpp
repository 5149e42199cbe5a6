/*
 * Turns names, addresses and text into what Qt widgets show: links only for web addresses the
 * platform allows, rich tool tips, menu labels with literal ampersands, and labels shortened with
 * an ellipsis until a caller's fit test passes. MenuText uses ShortenedToFit with font widths, and
 * WidenForDoubledAmpersands then adjusts the menu's width for the doubled ampersands. OpenLink
 * hands allowed addresses to the file system service over the bus.
 */
#include "ShownText.h"

#include "BusCall.h"
#include "buscodes/IFileSystemCodes.h"
#include "platform/DesktopOpen.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>
#include <vector>

#include <json/value.h>

namespace shown {

QString LinkHtml(const QString& url, const QString& text) {
  const QString label = text.isEmpty() ? url : text;
  // A disallowed address is shown as escaped plain text rather than a link.
  if (!platform::IsAllowedWebAddress(url.toStdString())) return label.toHtmlEscaped();
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), label.toHtmlEscaped());
}

QString ToolTip(const QString& text) {
  if (text.isEmpty()) return QString();
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString MenuText(const QString& name) {
  QString text = name;
  // In menu text a single ampersand marks a shortcut letter, so doubling shows it as written.
  return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString MenuText(const QString& name, const QFontMetrics& metrics, int width) {
  return MenuText(ShortenedToFit(name, [&](const QString& t) { return metrics.horizontalAdvance(t) <= width; }));
}

void WidenForDoubledAmpersands(QMenu* menu) {
  const QFontMetrics metrics = menu->fontMetrics();
  int shownWidth = 0, writtenWidth = 0;
  for (const QAction* action : menu->actions()) {
    const QString text = action->text();
    shownWidth = std::max(
        shownWidth, metrics.horizontalAdvance(QString(text).replace(QStringLiteral("&&"), QStringLiteral("&"))));
    writtenWidth = std::max(writtenWidth, metrics.horizontalAdvance(text));
  }
  menu->setMinimumWidth(0);
  // Adds the width by which the written labels exceed the shown ones to the menu's size hint.
  menu->setMinimumWidth(menu->sizeHint().width() + writtenWidth - shownWidth);
}

QString ShortenedToFit(const QString& text, const std::function<bool(const QString&)>& fits, int from, int to) {
  // A "to" out of range means the end of the text.
  if (to < 0 || to > text.size()) to = text.size();
  if (from < 0 || from >= to || fits(text)) return text;
  // The character boundaries inside the part.
  std::vector<int> bounds;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.setPosition(from);
  // toNextBoundary returns -1 after the last boundary, which ends the loop.
  for (int at = from; at >= 0 && at <= to; at = finder.toNextBoundary()) bounds.push_back(at);
  if (bounds.empty() || bounds.back() != to) bounds.push_back(to);
  const int characters = static_cast<int>(bounds.size()) - 1;
  // keep characters of the part stay: the first half of them and the last.
  const auto shortened = [&](int keep) {
    // For the part "abcdef" (characters 6), keep 3 gives head bounds[2] and tail bounds[5], so
    // "ab…f".
    const int head = bounds[(keep + 1) / 2];
    const int tail = bounds[characters - keep / 2];
    return text.left(head) + QChar(0x2026) + text.mid(tail);
  };
  // Keeping all characters would give the text that already failed. If keeping none fails too,
  // that result is returned anyway.
  int low = 0, high = characters - 1;  // the most kept that may fit
  if (!fits(shortened(low))) return shortened(low);
  while (low < high) {
    // Rounding up makes every step change low or high, so the search ends.
    const int keep = (low + high + 1) / 2;
    if (fits(shortened(keep)))
      low = keep;
    else
      high = keep - 1;
  }
  return shortened(low);
}

bool OpenLink(DispatcherManager* dispatcher, const QString& url) {
  // True means the request was sent over the bus, not that the link opened.
  if (!platform::IsAllowedWebAddress(url.toStdString())) return false;
  Json::Value params(Json::objectValue);
  params["url"] = url.toStdString();
  BusCall(dispatcher, filesystem::kId, filesystem::kOpenURL, params);
  return true;
}

}  // namespace shown
