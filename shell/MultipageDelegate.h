// The page manager ("Layouts"): a tree of the project's pages that can be
// reordered by drag and drop and renamed in place, buttons to remove, add
// and duplicate pages, and an editor for the text a page adds to its HTML
// head on export. The dialog keeps no copy of the project: the pages
// receiver (32000) fills the tree, and every user action becomes a message
// to that receiver or the layout library (25000), which then rebuild it.
//
// Rebuilding is quiet: while a message that rebuilds the tree runs, the
// dialog does not listen to the tree's current row, so clearing and filling
// it never stores or loads head text, and filling it never sends a rename.
// The drop rules are the tree widget's (two levels, nothing onto itself).
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>
#include <QModelIndex>

#include <functional>
#include <string>
#include <vector>

class DispatcherManager;
class PagesTreeWidget;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTextEdit;
class QTreeWidgetItem;
class QVBoxLayout;

class Ui_PageManagerDialog {
 public:
  QVBoxLayout* verticalLayout;
  QLabel* label;
  PagesTreeWidget* pagesTreeWidget;
  QHBoxLayout* hboxLayout;
  QPushButton* addPushButton;
  QPushButton* removePushButton;
  QSpacerItem* spacerItem;
  QPushButton* addBlankPushButton;
  QPushButton* duplicatePushButton;
  QLabel* label_2;
  QTextEdit* headerContentText;
  QHBoxLayout* horizontalLayout;
  QSpacerItem* horizontalSpacer;
  QPushButton* okButton;

  void setupUi(QDialog* PageManagerDialog);
  void retranslateUi(QDialog* PageManagerDialog);
};

class MultipageDelegate : public QDialog {
  Q_OBJECT

 public:
  // The remove question for a page with sub-pages: QMessageBox::Yes, No or
  // Cancel. Tests answer it without a box.
  using ChildrenQuestion = std::function<int(QWidget* parent)>;

  MultipageDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~MultipageDelegate() override;

  Ui_PageManagerDialog* form() { return &m_ui; }
  void setChildrenQuestion(ChildrenQuestion question);

  // Runs the dialog modally. While it is open, a page added from it asks
  // to show it again: the page being edited (the one added) is selected
  // and scrolled into view instead.
  void run();

  void clearPageTree();
  void addPageItem(const std::string& name, std::vector<int> position);
  void setHeaderContent(const std::string& content);

  // {"position":[...]} and a line feed, as every message that names a page
  // carries it.
  static std::string PositionText(const std::vector<int>& position);

 public slots:
  void addPageButton();
  void removePageButton();
  void addBlankPageButton();
  void duplicatePageButton();
  void closeButton();
  void itemChangeName(QTreeWidgetItem* item);
  void itemDropped(QString oldPosition, QString newPosition);
  void itemSelectionModelChanged(QModelIndex current, QModelIndex previous);
  // Escape and the title bar keep the head text like OK does.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTreeWidgetItem* firstSelected() const;
  void storeHeaderContent(const QString& positionText);
  void storeSelected();
  void listenToCurrentRow(bool listen);
  // Reconnects and, when asked, loads the head text of the page the
  // rebuild added and selected, or shows "No page selected".
  void endQuietRebuild(bool resetEditor);
  void showCurrentPage();
  void addFlow(int layoutMessage);
  void loadHeaderContent(const QString& positionText);

  Ui_PageManagerDialog m_ui;
  DispatcherManager* m_dispatcher;
  bool m_renameGuard = false;
  // The row showCurrentPage selected during the rebuild under way.
  QTreeWidgetItem* m_addedRow = nullptr;
  ChildrenQuestion m_childrenQuestion;
};
