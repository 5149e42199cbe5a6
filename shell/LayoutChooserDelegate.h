// The "New Page" dialog: one large preview row per layout of the user's
// layout library, "Import Layout", Apply and Cancel. The layout library
// receiver (25000) fills the rows and runs it modally; applying sends the
// chosen layout back (25102) and marks the project's wireframe (29105).
//
// Names, descriptions and pictures come from layout files: they are shown
// as plain text, and a row whose picture cannot be read shows a notice in
// its place.
//
// Threads: GUI thread only.
#pragma once

#include "interfaces/ILayoutChooser.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <string>

class DispatcherManager;
class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class Ui_DialogLayoutChooser {
 public:
  QVBoxLayout* verticalLayout;
  QListWidget* listWidgetLayoutChooser;
  QHBoxLayout* hboxLayout;
  QPushButton* importLayoutPushButton;
  QSpacerItem* spacerItem;
  QPushButton* pushButtonApply;
  QPushButton* cancelButton;

  void setupUi(QDialog* DialogLayoutChooser);
  void retranslateUi(QDialog* DialogLayoutChooser);
};

class LayoutChooserDelegate : public QDialog {
  Q_OBJECT

 public:
  // A warning box: (icon, text, informative text). Tests record instead.
  using WarningBox = std::function<void(int icon, const QString& text, const QString& informative)>;

  LayoutChooserDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~LayoutChooserDelegate() override;

  Ui_DialogLayoutChooser* form() { return &m_ui; }
  void setWarningBox(WarningBox box);

  // Adds the row of the layout, or renews the row of the same file name.
  // The row's widget (and its picture) is made when the dialog is shown.
  void addLayoutRow(const std::string& fileName, const LayoutDescriptor& layout);
  // Makes the widgets of the rows added since the dialog was last shown.
  void buildRows();
  // The row of that file name (nullptr when there is none).
  QListWidgetItem* rowOf(const QString& fileName) const;

 public slots:
  void applyLayout();
  void importLayout();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fillRow(QListWidgetItem* item, const QString& fileName, const LayoutDescriptor& layout);

  Ui_DialogLayoutChooser m_ui;
  DispatcherManager* m_dispatcher;
  // Rows whose widget is not made yet, by file name.
  std::map<QString, LayoutDescriptor> m_unbuilt;
  WarningBox m_warningBox;
};
