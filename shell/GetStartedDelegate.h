// The Get Started dialog shown at start-up: the online manual, the video
// tutorial, the quick-start template or a normal start, and a "Don't Show
// Again" choice. It is shown modal without blocking its caller; however it
// closes (a start button, the title bar, Escape) it stores the choice
// through 36105 once.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

class DispatcherManager;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

class Ui_GettingStartedDialog {
 public:
  QVBoxLayout* verticalLayout;
  QVBoxLayout* verticalLayout_2;
  QLabel* label_2;
  QLabel* label;
  QHBoxLayout* horizontalLayout_2;
  QToolButton* onlineManualButton;
  QToolButton* viewVideoTutorialButton;
  QToolButton* quickStartTemplateButton;
  QSpacerItem* verticalSpacer;
  QHBoxLayout* horizontalLayout;
  QCheckBox* dontShowAgainCheckBox;
  QPushButton* normalStartButton;

  void setupUi(QDialog* GettingStartedDialog);
  void retranslateUi(QDialog* GettingStartedDialog);
};

class GetStartedDelegate : public QDialog {
  Q_OBJECT

 public:
  GetStartedDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~GetStartedDelegate() override;

  Ui_GettingStartedDialog* form() { return &m_ui; }

  // setModal(true), then show(): returns at once.
  void showModal();

 public slots:
  void openOnlineManual();
  void viewVideoTutorial();
  // Stops the main window's loading at once, then starts the template from
  // the event loop, after the click has been handled.
  void quickStartTemplate();
  void doQuickStartTemplate();
  void normalStart();
  // Escape ends here without a close event; it closes like the title bar.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void storeShowChoice();

  Ui_GettingStartedDialog m_ui;
  DispatcherManager* m_dispatcher;
  QWidget* m_mainWindow;
  bool m_inCloseEvent = false;
};
