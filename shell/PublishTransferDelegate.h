// The dialog of a running upload: a progress text, a busy bar, one row per
// notification, Retry and Cancel. Running: busy bar, Retry off, Cancel asks
// first, the main window disabled. Stopped (failed or cancelled): bar
// stopped, Retry on, Cancel closes. A close by the title bar or Escape
// while running asks like Cancel; a hidden dialog always gives the main
// window back.
//
// Threads: GUI thread only; the publish receiver reaches it from other
// threads through queued calls.
#pragma once

#include <QDialog>

#include <string>

class DispatcherManager;
class PublishCancelTransferDelegate;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class PublishTransferDelegate : public QDialog {
  Q_OBJECT

 public:
  PublishTransferDelegate(DispatcherManager* dispatcher, PublishCancelTransferDelegate* cancelDialog,
                          QWidget* mainWindow, QWidget* parent = nullptr);
  ~PublishTransferDelegate() override;

  bool isRunning() const;
  QLabel* messageLabel() const { return m_message; }
  QProgressBar* progressBar() const { return m_progress; }
  QTableWidget* messages() const { return m_messages; }
  QPushButton* retryButton() const { return m_retry; }
  QPushButton* cancelButton() const { return m_cancel; }

 public slots:
  void startTransfer();
  // Closes the dialog whatever its state (the upload succeeded).
  void finishTransfer();
  void stopProgressBar();
  void enableRetryButton();
  void launchRetry();
  void launchCancel();
  void setMessageProgress(const std::string& text);
  void setNotification(const std::string& text);
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildForm();

  DispatcherManager* m_dispatcher;
  PublishCancelTransferDelegate* m_cancelDialog;
  QWidget* m_mainWindow;
  QLabel* m_message = nullptr;
  QProgressBar* m_progress = nullptr;
  QTableWidget* m_messages = nullptr;
  QPushButton* m_retry = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_finishing = false;
};
