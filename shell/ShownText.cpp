#include "ShownText.h"

#include "BusCall.h"
#include "buscodes/IFileSystemCodes.h"
#include "platform/DesktopOpen.h"

#include <QTextDocument>

#include <json/value.h>

namespace shown {

QString LinkHtml(const QString& url, const QString& text) {
  const QString label = text.isEmpty() ? url : text;
  if (!platform::IsAllowedWebAddress(url.toStdString())) return label.toHtmlEscaped();
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), label.toHtmlEscaped());
}

QString ToolTip(const QString& text) {
  if (text.isEmpty()) return QString();
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString MenuText(const QString& name) {
  QString text = name;
  return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

bool OpenLink(DispatcherManager* dispatcher, const QString& url) {
  if (!platform::IsAllowedWebAddress(url.toStdString())) return false;
  Json::Value params(Json::objectValue);
  params["url"] = url.toStdString();
  BusCall(dispatcher, filesystem::kId, filesystem::kOpenURL, params);
  return true;
}

}  // namespace shown
