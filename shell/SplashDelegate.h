// The about window: a fixed picture with the program's name, version and
// build written on it and a close button drawn into the picture, all
// scaled with the screen's density. The main window runs it modally and
// frameless.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

class DispatcherManager;
class QLabel;
class QPushButton;

class Ui_SplashForm {
 public:
  QPushButton* pushButtonOk;
  QLabel* labelVersionAndBuild;
  QLabel* labelProductName;

  void setupUi(QDialog* SplashForm);
  void retranslateUi(QDialog* SplashForm);
};

class SplashDelegate : public QDialog {
  Q_OBJECT

 public:
  SplashDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~SplashDelegate() override;

  // The text the version line shows.
  static QString VersionText();

  Ui_SplashForm* form() { return &m_ui; }

 public slots:
  void closeWindow();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Sizes the picture, the texts' places and the button for the density of
  // measured's screen.
  void applyScale(const QWidget* measured);

  Ui_SplashForm m_ui;
  DispatcherManager* m_dispatcher;
};
