// Asks before a running upload is cancelled. Yes stops the transfer
// dialog's progress (Retry on), cancels the upload and closes the transfer
// dialog; No only closes this question.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

class DispatcherManager;
class PublishTransferDelegate;
class QPushButton;

class PublishCancelTransferDelegate : public QDialog {
  Q_OBJECT

 public:
  PublishCancelTransferDelegate(DispatcherManager* dispatcher, QWidget* parent = nullptr);
  ~PublishCancelTransferDelegate() override;

  void setTransferDialog(PublishTransferDelegate* transfer) { m_transfer = transfer; }
  QPushButton* yesButton() const { return m_yes; }
  QPushButton* noButton() const { return m_no; }

 public slots:
  void cancelTransfer();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  DispatcherManager* m_dispatcher;
  PublishTransferDelegate* m_transfer = nullptr;
  QPushButton* m_yes = nullptr;
  QPushButton* m_no = nullptr;
};
