#include "EditorWebPage.h"

#include "FileDialog.h"
#include "MyWebViewDelegate.h"

#include <QNetworkRequest>
#include <QtWebKitWidgets/QWebFrame>

EditorWebPage::EditorWebPage(MyWebViewDelegate* bridge, std::function<void(const QUrl&)> openExternal, QObject* parent)
    : QWebPage(parent), m_bridge(bridge), m_openExternal(std::move(openExternal)) {
  setLinkDelegationPolicy(QWebPage::DontDelegateLinks);
}

bool EditorWebPage::isAllowedMainFrameUrl(const QUrl& url) const {
  if (url.isEmpty() || url == QUrl(QStringLiteral("about:blank"))) return true;
  return m_bridge && m_bridge->isEditorDocument(url);
}

QString EditorWebPage::chooseFile(QWebFrame*, const QString& suggestedFile) {
  return FileDialog::OpenFile(m_bridge ? m_bridge->dispatcher() : nullptr, view(), QString(), suggestedFile, QString());
}

bool EditorWebPage::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) {
  const QUrl url = request.url();
  const bool sameDocument = m_bridge && m_bridge->isEditorDocument(url);

  if (type == NavigationTypeLinkClicked && !sameDocument) {
    if (m_openExternal) m_openExternal(url);
    return false;
  }
  if (!frame) return false;  // a new window
  if (frame == mainFrame()) return isAllowedMainFrameUrl(url);

  // Sub-frames load nothing but about:blank: the editor writes its frames
  // (the canvas) itself, and a page file of the editor's folder loaded as a
  // frame would run with the editor's origin, next to the bridge.
  return url.isEmpty() || url == QUrl(QStringLiteral("about:blank"));
}

QWebPage* EditorWebPage::createWindow(WebWindowType) { return nullptr; }
