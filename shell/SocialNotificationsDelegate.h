// The sharing and feedback dialog: a page of the maker's site (sharing,
// feature requests, grid-framework votes) in a web view of its own, with a
// loading spinner over it. Links load inside the dialog; e-mail links go to
// the desktop's mail program.
//
// The page is someone else's document: it gets no bridge object of the
// program, and the view goes only to http and https addresses (anything
// else is refused and logged). A page that cannot be reached is replaced by
// a short notice.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

#include <string>

class DispatcherManager;
class QGridLayout;
class QLabel;
class QTimer;
class QUrl;
class QVBoxLayout;
class QWebView;

class Ui_DialogSocialNotifications {
 public:
  QGridLayout* gridLayout;
  QWebView* _webViewSocialNotifications;
  QVBoxLayout* verticalLayout;
  QGridLayout* gridLayout_2;
  QLabel* _waitingLabel;

  void setupUi(QDialog* DialogSocialNotifications);
  void retranslateUi(QDialog* DialogSocialNotifications);
};

class SocialNotificationsDelegate : public QDialog {
  Q_OBJECT

 public:
  SocialNotificationsDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~SocialNotificationsDelegate() override;

  Ui_DialogSocialNotifications* form() { return &m_ui; }
  bool isSpinning() const;
  int spinnerAngle() const { return m_angle; }

  // The addresses the view may show: http and https with a host.
  static bool IsPageAddress(const QUrl& url);

 public slots:
  void linkClicked(const QUrl& url);
  // Loads the address and runs the dialog modally; returns when it closes.
  void showDialog(const std::string& url);
  void isReady(bool ok);
  void updateLoading();

 private:
  void refuse(const QUrl& url);

  Ui_DialogSocialNotifications m_ui;
  DispatcherManager* m_dispatcher;
  QTimer* m_timer;
  int m_angle = 0;
  bool m_shownBefore = false;
};
