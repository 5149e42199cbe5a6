// The developer dialog of the (hidden) Develop menu: sets the log level and
// runs two checks, a battery of log lines at every level and a listing of
// the library's snippet folder written to the log; both then open the log.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

class DispatcherManager;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class Ui_DialogDevelop {
 public:
  QVBoxLayout* verticalLayout;
  QHBoxLayout* horizontalLayout;
  QLabel* label;
  QComboBox* comboBoxChangeLogLevel;
  QPushButton* pushButtonLogTest;
  QHBoxLayout* horizontalLayout_2;
  QLabel* label_2;
  QPushButton* pushButtonDirListTest;
  QSpacerItem* horizontalSpacer;

  void setupUi(QDialog* DialogDevelop);
  void retranslateUi(QDialog* DialogDevelop);
};

class DevelopDelegate : public QDialog {
  Q_OBJECT

 public:
  DevelopDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~DevelopDelegate() override;

  Ui_DialogDevelop* form() { return &m_ui; }

 public slots:
  void dirListTest();
  void lauchTestLogBattery();
  void debugLevelChange(int index);

 private:
  Ui_DialogDevelop m_ui;
  DispatcherManager* m_dispatcher;
};
