// The preferences dialog: the log-file switch and the switches of the
// dialogs and editor alerts that can be silenced. Preferences (21000) fills
// and reads it; OK stores the values through 21102, Cancel stores nothing.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

class DispatcherManager;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

class Ui_PreferencesForm {
 public:
  QGridLayout* gridLayout_5;
  QGridLayout* gridLayout_4;
  QLabel* label;
  QCheckBox* enableLogFileCheckBox;
  QHBoxLayout* horizontalLayout_3;
  QPushButton* openLogButton;
  QLabel* label_2;
  QCheckBox* showGetStartedCheckbox;
  QCheckBox* showSaveMessageCheckbox;
  QCheckBox* showHideMessage;
  QCheckBox* showSpanMessage;
  QCheckBox* showRemoveBreakpoint;
  QCheckBox* showFixedBreakpointClick;
  QCheckBox* showGridGutterChange;
  QHBoxLayout* horizontalLayout_2;
  QPushButton* cancelButton;
  QPushButton* okButton;

  void setupUi(QDialog* Dialog);
  void retranslateUi(QDialog* Dialog);
};

class PreferencesDelegate : public QDialog {
  Q_OBJECT

 public:
  PreferencesDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~PreferencesDelegate() override;

  Ui_PreferencesForm* form() { return &m_ui; }

 public slots:
  void ok();
  void cancel();
  void openLogFile();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Ui_PreferencesForm m_ui;
  DispatcherManager* m_dispatcher;
};
