// The help box: a bold line, a message and an optional link to an online
// help article. The help receiver (31000) shows it, directly on the GUI
// thread or through a blocking queued call from another thread.
//
// The page's texts are shown as plain text; the link is made only for an
// http or https address and opens through OpenURL.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

#include <string>

class DispatcherManager;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class Ui_HelpDialog {
 public:
  QVBoxLayout* verticalLayout;
  QLabel* boldMessageLabel;
  QLabel* messageLabel;
  QLabel* linkLabel;
  QHBoxLayout* hboxLayout;
  QSpacerItem* spacerItem;
  QPushButton* okButton;

  void setupUi(QDialog* HelpDialog);
  void retranslateUi(QDialog* HelpDialog);
};

class HelpDelegate : public QDialog {
  Q_OBJECT

 public:
  HelpDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~HelpDelegate() override;

  Ui_HelpDialog* form() { return &m_ui; }

 public slots:
  // okButton is not shown: the button keeps its own "OK".
  void showHelp(const std::string& boldMessage, const std::string& message, const std::string& okButton,
                const std::string& helpText, const std::string& helpURL);

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void openLink(const QString& url);

 private:
  Ui_HelpDialog m_ui;
  DispatcherManager* m_dispatcher;
};
