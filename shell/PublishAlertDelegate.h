// Shown when a project cannot be published yet (no site chosen or no
// stored password): Settings... opens the project settings on the Q-Vault
// page, Cancel ends the publish action.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

class DispatcherManager;
class QPushButton;

class PublishAlertDelegate : public QDialog {
  Q_OBJECT

 public:
  PublishAlertDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~PublishAlertDelegate() override;

  QPushButton* settingsButton() const { return m_settings; }
  QPushButton* cancelButton() const { return m_cancel; }

 public slots:
  void cancelShowSettings();
  void continueShowSettings();
  // Cancel, Escape and the title bar all end the publish action: a
  // dismissed question must not leave it recorded.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  DispatcherManager* m_dispatcher;
  QPushButton* m_settings = nullptr;
  QPushButton* m_cancel = nullptr;
};
