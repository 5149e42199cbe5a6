/*
 * Runs a modal dialog whose web view shows one outside page, with a spinner label laid over the
 * view while it loads. showDialog checks the address, starts the timer that drives updateLoading,
 * starts the load and enters exec. The main frame's loadFinished reaches isReady, which stops the
 * timer and hides the label. The private page class admits only page addresses and about: loads,
 * hands clicked links to linkClicked, and replaces a failed main-frame load with a short notice.
 * Every address turned away goes through refuse to the logger.
 */
#include "SocialNotificationsDelegate.h"

#include "ScreenFit.h"

#include "BusCall.h"
#include "text/JsonText.h"
#include "Spinner.h"
#include "buscodes/LoggerControllerCodes.h"
#include "platform/DesktopOpen.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QNetworkReply>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtWebKit/QWebHistory>
#include <QtWebKit/QWebSettings>
#include <QtWebKitWidgets/QWebFrame>
#include <QtWebKitWidgets/QWebPage>
#include <QtWebKitWidgets/QWebView>

namespace {

// Fixed text with no part of the failed address in it; served as the main frame's content when its
// load fails.
const char kUnreachablePage[] =
    "<html><body style=\"font-family: sans-serif; color: #555; text-align: center; padding-top: 120px;\">"
    "<h3>This page could not be loaded.</h3>"
    "<p>Please check your Internet connection and try again.</p></body></html>";

// Goes only to http and https addresses (and the empty page the view starts
// with); every followed link comes to the dialog first.
class SharePage : public QWebPage {
 public:
  // refused is called with each address the page turns away; it may be empty, and then nothing is
  // reported.
  SharePage(QObject* parent, std::function<void(const QUrl&)> refused)
      : QWebPage(parent), m_refused(std::move(refused)) {}

  bool supportsExtension(Extension extension) const override { return extension == ErrorPageExtension; }

  // Returns true only for a failed load of the main frame, with the notice as its content; a
  // failed sub-frame, a cancelled load or any other extension gets false and the engine's own
  // handling.
  bool extension(Extension extension, const ExtensionOption* option, ExtensionReturn* output) override {
    if (extension != ErrorPageExtension) return false;
    const auto* error = static_cast<const ErrorPageExtensionOption*>(option);
    // A load stopped by the next one is no failure.
    if (error->domain == QtNetwork && error->error == QNetworkReply::OperationCanceledError) return false;
    if (!error->frame || error->frame != mainFrame()) return false;
    auto* page = static_cast<ErrorPageExtensionReturn*>(output);
    page->content = QByteArray(kUnreachablePage);
    page->contentType = QStringLiteral("text/html");
    page->encoding = QStringLiteral("utf-8");
    return true;
  }

 protected:
  bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override {
    // With all links delegated (see the constructor), the base class turns a clicked link down and
    // emits linkClicked, so clicks reach the dialog's slot rather than loading here.
    if (type == NavigationTypeLinkClicked) return QWebPage::acceptNavigationRequest(frame, request, type);
    const QUrl url = request.url();
    // Any other navigation (a form sent, a script's change of address, a reload) loads only for
    // http or https with a host, or an about: address such as the view's first about:blank; a
    // file: address, for example, is refused.
    if (SocialNotificationsDelegate::IsPageAddress(url) || url.scheme() == QLatin1String("about")) return true;
    if (m_refused) m_refused(url);
    return false;
  }

  // No new window is ever made, so a script's window.open or a link aimed at another window opens
  // nothing.
  QWebPage* createWindow(WebWindowType) override { return nullptr; }

 private:
  std::function<void(const QUrl&)> m_refused;
};

}  // namespace

void Ui_DialogSocialNotifications::setupUi(QDialog* DialogSocialNotifications) {
  if (DialogSocialNotifications->objectName().isEmpty())
    DialogSocialNotifications->setObjectName(QString::fromUtf8("DialogSocialNotifications"));
  DialogSocialNotifications->resize(597, 703);
  DialogSocialNotifications->setMinimumSize(QSize(500, 640));
  DialogSocialNotifications->setStyleSheet(QString());

  gridLayout = new QGridLayout(DialogSocialNotifications);
  gridLayout->setSpacing(0);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setObjectName(QString::fromUtf8("gridLayout"));

  _webViewSocialNotifications = new QWebView(DialogSocialNotifications);
  _webViewSocialNotifications->setObjectName(QString::fromUtf8("_webViewSocialNotifications"));
  QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::Expanding);
  expanding.setHorizontalStretch(1);
  expanding.setVerticalStretch(1);
  _webViewSocialNotifications->setSizePolicy(expanding);
  // The view starts on an empty page; the label below is laid into the view itself and fills it,
  // so it covers the page until isReady hides it.
  _webViewSocialNotifications->setUrl(QUrl(QString::fromUtf8("about:blank")));

  verticalLayout = new QVBoxLayout(_webViewSocialNotifications);
  verticalLayout->setContentsMargins(0, 0, 0, 0);
  verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
  gridLayout_2 = new QGridLayout();
  gridLayout_2->setSpacing(0);
  gridLayout_2->setContentsMargins(0, 0, 0, 0);
  gridLayout_2->setObjectName(QString::fromUtf8("gridLayout_2"));
  _waitingLabel = new QLabel(_webViewSocialNotifications);
  _waitingLabel->setObjectName(QString::fromUtf8("_waitingLabel"));
  _waitingLabel->setStyleSheet(QString::fromUtf8("background-color: #FFF;"));
  _waitingLabel->setAutoFillBackground(false);
  _waitingLabel->setScaledContents(false);
  _waitingLabel->setAlignment(Qt::AlignCenter);
  gridLayout_2->addWidget(_waitingLabel, 0, 0, 1, 1);
  verticalLayout->addLayout(gridLayout_2);

  gridLayout->addWidget(_webViewSocialNotifications, 0, 0, 1, 1);

  retranslateUi(DialogSocialNotifications);
  QMetaObject::connectSlotsByName(DialogSocialNotifications);
}

void Ui_DialogSocialNotifications::retranslateUi(QDialog* DialogSocialNotifications) {
  auto tr = [](const char* text) { return QCoreApplication::translate("DialogSocialNotifications", text, nullptr); };
  DialogSocialNotifications->setWindowTitle(tr("Socialize & Share"));
  _waitingLabel->setText(QString());
}

SocialNotificationsDelegate::SocialNotificationsDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  // The page must exist before the form's view loads its first address.
  m_ui.setupUi(this);
  QWebView* view = m_ui._webViewSocialNotifications;
  // The page is parented to the view, which deletes it; the addresses it turns away go to refuse.
  view->setPage(new SharePage(view, [this](const QUrl& url) { refuse(url); }));
  m_timer = new QTimer(this);

  // Laid out for 96 DPI: the page and the dialog grow with the screen, but
  // never past its available area.
  const double z = screenfit::Scale(parent ? parent : this);
  // At a scale of 1.5, for example, the minimum asked for is 895x1054 (597*1.5 and 703*1.5,
  // truncated), then bounded by the screen; the web content is zoomed by the same factor.
  setMinimumSize(screenfit::Bounded(this, QSize(static_cast<int>(597 * z), static_cast<int>(703 * z))));
  view->setZoomFactor(z);

  view->setAcceptDrops(false);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  view->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
  // A history of no entries keeps no back or forward list between pages.
  view->page()->history()->setMaximumItemCount(0);
  QWebSettings* settings = view->settings();
  settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebSettings::PluginsEnabled, false);
  settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  // The slot runs inside the page's navigation call, before that call returns.
  connect(view, &QWebView::linkClicked, this, &SocialNotificationsDelegate::linkClicked, Qt::DirectConnection);
  connect(m_timer, &QTimer::timeout, this, &SocialNotificationsDelegate::updateLoading);
  // Failed loads also finish here, so the spinner stops whether the page or the notice is shown.
  connect(view->page()->mainFrame(), &QWebFrame::loadFinished, this, &SocialNotificationsDelegate::isReady);
}

SocialNotificationsDelegate::~SocialNotificationsDelegate() {
  delete m_timer;
  m_timer = nullptr;
}

// The scheme is compared in lower case, so an upper-case HTTPS scheme passes; an http address
// without a host, and any file, ftp or javascript address, fails.
bool SocialNotificationsDelegate::IsPageAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool SocialNotificationsDelegate::isSpinning() const { return m_timer && m_timer->isActive(); }

void SocialNotificationsDelegate::refuse(const QUrl& url) {
  // Logged as an error through the bus; the dialog itself shows nothing for a refused address.
  BusCall(m_dispatcher, logger::kId, logger::kLogError,
          MessageText("The share page may not open " + url.toString().toStdString()));
}

void SocialNotificationsDelegate::linkClicked(const QUrl& url) {
  // Mail links never load in the view; they go to the desktop's handler, and only a failed
  // hand-over is logged.
  if (url.scheme().toLower() == QLatin1String("mailto")) {
    std::string error;
    if (!platform::OpenWebAddress(url.toString(QUrl::FullyEncoded).toStdString(), &error)) refuse(url);
    return;
  }
  if (!IsPageAddress(url)) {
    refuse(url);
    return;
  }
  // A checked page address loads in the same view, replacing the current page; no spinner is
  // started for it.
  m_ui._webViewSocialNotifications->load(url);
}

void SocialNotificationsDelegate::showDialog(const std::string& url) {
  // An address that fails the check returns before the dialog is shown or the spinner started.
  const QUrl address(QString::fromLatin1(url.c_str()));
  if (!IsPageAddress(address)) {
    refuse(address);
    return;
  }
  // The spinner runs before the load starts: a page that fails at once
  // (nothing listening) must find it running, or it would stop a spinner
  // that is started after it and then never stops.
  m_ui._waitingLabel->show();
  m_timer->start(20);
  // Draws the first frame at once rather than 20 ms later.
  updateLoading();
  m_ui._webViewSocialNotifications->load(address);
  // From the second showing on, the dialog goes back to its minimum size at its current top-left
  // corner, dropping any size the user gave it the time before.
  if (m_shownBefore) setGeometry(QRect(geometry().topLeft(), minimumSize()));
  m_shownBefore = true;
  // Blocks in a nested event loop until the dialog closes; loads, the timer and isReady all run
  // inside it.
  exec();
}

void SocialNotificationsDelegate::isReady(bool) {
  // Success and failure alike stop the spinner.
  m_timer->stop();
  m_ui._waitingLabel->hide();
}

void SocialNotificationsDelegate::updateLoading() {
  // Returns at once when the timer has stopped, so a timeout still queued after isReady draws
  // nothing.
  if (!m_timer || !m_timer->isActive()) return;
  // 15 degrees a step, wrapping from 345 to 0: 24 frames a turn, about half a second at the 20 ms
  // interval.
  m_angle = NextSpinnerAngle(m_angle);
  m_ui._waitingLabel->setPixmap(SpinnerFrame(m_angle));
  // Paint the frame now, but take no user input in the middle of a step.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
