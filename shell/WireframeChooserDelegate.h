// The wireframe chooser: the wireframes of the library as a grid of
// previews, each with a mirrored reflection under it; a slider scales the
// previews. Clicking an entry applies that wireframe at once (29102) and
// leaves the chooser open; a button imports a wireframe file. It is not
// modal and has no parent, so it follows the main window: when that window
// closes, the chooser closes too, and it never keeps the program running.
//
// Names and descriptions come from wireframe files: tool tips show them as
// plain text; a missing or unreadable picture shows a placeholder.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/IWireframeChooser.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <map>
#include <string>

class DispatcherManager;
class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;
class QSpacerItem;
class QVBoxLayout;

class Ui_WireframeChooserUI {
 public:
  QVBoxLayout* verticalLayout_2;
  QVBoxLayout* verticalLayout;
  QListWidget* listWireframeChooser;
  QHBoxLayout* horizontalLayout;
  QSpacerItem* horizontalSpacer;
  QPushButton* pushButtonDecrease;
  QSlider* sliderScale;
  QPushButton* pushButtonIncrease;
  QSpacerItem* horizontalSpacer_2;
  QHBoxLayout* horizontalLayout_2;
  QPushButton* importWireframePushButton;
  QSpacerItem* horizontalSpacer_3;
  QPushButton* pushButtonCancel;

  void setupUi(QDialog* WireframeChooserUI);
  void retranslateUi(QDialog* WireframeChooserUI);
};

class WireframeChooserDelegate : public QDialog {
  Q_OBJECT

 public:
  WireframeChooserDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~WireframeChooserDelegate() override;

  Ui_WireframeChooserUI* form() { return &m_ui; }

  // Closes the chooser whenever that window is hidden for good (closed).
  void closeWith(QWidget* window);

  void ApplyScale(int value);
  void FitGrid();
  // The entry's picture is made when the dialog is shown.
  void AddOrUpdateWireframe(const WireframeDescriptor& record, const std::string& file);
  // Makes the pictures of the entries added since the dialog was last shown.
  void buildIcons();
  void SelectWireframe(const std::string& file);
  static QIcon MakeReflectedIcon(const QString& imageFile);
  // Side of the square previews for a slider value (1-4).
  static int IconSide(int value);

 public slots:
  void refreshList(int value);
  void itemClickedManage(QListWidgetItem* item);
  void increaseSlider();
  void decreaseSlider();
  void importWireframeAction();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QListWidgetItem* entryOf(const QString& file) const;

  Ui_WireframeChooserUI m_ui;
  DispatcherManager* m_dispatcher;
  QPointer<QWidget> m_followed;
  // Entries without their picture yet: file -> picture path.
  std::map<QString, QString> m_iconless;
};
