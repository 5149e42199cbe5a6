#include "EditorWebPage.h"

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

bool EditorWebPage::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) {
  const QUrl url = request.url();
  const bool sameDocument = m_bridge && m_bridge->isEditorDocument(url);

  if (type == NavigationTypeLinkClicked && !sameDocument) {
    if (m_openExternal) m_openExternal(url);
    return false;
  }
  if (!frame) return false;  // a new window
  if (frame == mainFrame()) return isAllowedMainFrameUrl(url);

  // Child frames (the editor shows page HTML in them) stay inside the
  // editor's folder.
  if (url.isEmpty() || url == QUrl(QStringLiteral("about:blank"))) return true;
  if (!m_bridge || !url.isLocalFile() || !m_bridge->editorUrl().isLocalFile()) return false;
  const QString folder = m_bridge->editorUrl().adjusted(QUrl::RemoveFilename).toLocalFile();
  return url.toLocalFile().startsWith(folder) && !url.toLocalFile().contains(QStringLiteral("/../"));
}

QWebPage* EditorWebPage::createWindow(WebWindowType) { return nullptr; }
