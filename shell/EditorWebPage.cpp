#include "EditorWebPage.h"

#include "EngineMemory.h"
#include "FileDialog.h"
#include "ImageInfo.h"
#include "MyWebViewDelegate.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QStringList>
#include <QtWebKit/QWebSettings>
#include <QtWebKitWidgets/QWebFrame>

EditorWebPage::EditorWebPage(MyWebViewDelegate* bridge, std::function<void(const QUrl&)> openExternal, QObject* parent)
    : QWebPage(parent), m_bridge(bridge), m_openExternal(std::move(openExternal)) {
  setLinkDelegationPolicy(QWebPage::DontDelegateLinks);
  sizeEngineCache();
}

void EditorWebPage::sizeEngineCache() {
  // The engine decodes a picture when it paints it and keeps the decoded
  // pictures in this cache. At the engine's default size the cache throws
  // them away whenever a load ends: while a page's photos come in, every
  // paint would decode every photo in the window anew. Bounded to what the
  // screen shows, it keeps the window's photos (the canvas shows copies of
  // the size they are drawn at) and lets those scrolled away go.
  EngineMemory::bound();
}

bool EditorWebPage::isAllowedMainFrameUrl(const QUrl& url) const {
  if (url.isEmpty() || url == QUrl(QStringLiteral("about:blank"))) return true;
  return m_bridge && m_bridge->isEditorDocument(url);
}

namespace {

// "Pictures (*.png *.jpg ...)", then all files: the content decides what a
// file is, so a picture with an odd name can still be chosen.
QString PictureFilters() {
  QStringList patterns;
  for (const std::string& pattern : ImageInfo::NamePatterns()) patterns << QString::fromStdString(pattern);
  return QStringLiteral("Pictures (%1);;All Files (*)").arg(patterns.join(QLatin1Char(' ')));
}

QString FirstPictureFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  const QString documents = QString::fromStdString(platform::XdgDocumentsFolder());
  if (QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

}  // namespace

QString EditorWebPage::chooseFile(QWebFrame*, const QString&) {
  const QString start =
      !m_pictureFolder.isEmpty() && QFileInfo(m_pictureFolder).isDir() ? m_pictureFolder : FirstPictureFolder();
  m_choosing = true;
  const QString chosen =
      FileDialog::OpenFile(m_bridge ? m_bridge->dispatcher() : nullptr, view(), QString(), start, PictureFilters());
  m_choosing = false;
  if (!chosen.isEmpty()) {
    m_pictureFolder = QFileInfo(chosen).absolutePath();
    m_pointerUnseen = true;
  }
  return chosen;
}

bool EditorWebPage::event(QEvent* event) {
  const QEvent::Type type = event->type();
  const bool pointer = type == QEvent::Enter || type == QEvent::Leave || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
  if (!pointer) return QWebPage::event(event);
  // Made up by a dialog's window (the file field's, or one a page message
  // opens, such as an alert) while the engine is inside the event that
  // opened it, where the page may have drawn anew the node under the
  // pointer. The engine hears of the pointer again through a move outside.
  if (m_choosing || (m_bridge && m_bridge->inPageCall())) {
    m_pointerUnseen = true;
    return true;
  }
  if (type == QEvent::Leave || m_pointerUnseen) {
    m_pointerUnseen = false;
    QMouseEvent away(QEvent::MouseMove, QPointF(-1, -1), QPointF(-1, -1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QWebPage::event(&away);
  }
  return type == QEvent::Leave || QWebPage::event(event);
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
