// The export dialog. Before an export it asks for the folder (a folder
// dialog, then a warning when an earlier export is there) and continues or
// ends the export action; after the export it shows the folder that holds
// the site ("Project Successfully Exported!") with a button that opens it,
// or, when its pages name files outside it or pictures the project does not
// hold, says so in its title and text and lists every such address.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class DispatcherManager;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

class Ui_ExportDialog {
 public:
  QVBoxLayout* verticalLayout;
  QVBoxLayout* verticalLayout_3;
  QHBoxLayout* horizontalLayout_2;
  QLabel* label;
  QSpacerItem* horizontalSpacer;
  QPushButton* helpPushButton;
  QLabel* label_2;
  QPlainTextEdit* addressList;
  QHBoxLayout* horizontalLayout;
  QLabel* folderLabel;
  QPushButton* openPushButton;
  QHBoxLayout* hboxLayout;
  QSpacerItem* spacerItem;
  QPushButton* okButton;

  void setupUi(QDialog* ExportDialog);
  void retranslateUi(QDialog* ExportDialog);
};

class ExportDelegate : public QDialog {
  Q_OBJECT

 public:
  // The folder dialog: (parent, caption, start folder) -> the chosen
  // folder, or "" when cancelled. Tests put a script in its place.
  using FolderPrompt = std::function<QString(QWidget* parent, const QString& caption, const QString& start)>;
  // The overwrite question: true to go on.
  using OverwritePrompt = std::function<bool(QWidget* parent)>;

  ExportDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~ExportDelegate() override;

  Ui_ExportDialog* form() { return &m_ui; }
  void setFolderPrompt(FolderPrompt prompt);
  void setOverwritePrompt(OverwritePrompt prompt);

  // Asks for the export folder and continues (11110 {"path"}) or ends
  // (11109) the export action.
  void selectExportFolder();
  // Shows the exported folder and runs the dialog modally; outside: the
  // addresses of its pages that lead outside it, missing: those of the
  // pictures its pages show that the project does not hold; the box lists
  // them (all of them, scrolled where they are many) in place of saying the
  // folder holds all the site needs.
  void showExportResult(const std::string& path, const std::vector<std::string>& outside = {},
                        const std::vector<std::string>& missing = {});

  QString exportedFolder() const { return m_exportedFolder; }
  QString lastChosenFolder() const { return m_lastChosenFolder; }

 public slots:
  void ok();
  void help();
  void openExportFolder();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Ui_ExportDialog m_ui;
  DispatcherManager* m_dispatcher;
  QString m_exportedFolder;
  QString m_lastChosenFolder;
  QSize m_baseSize;  // the box's size without a list of addresses
  FolderPrompt m_folderPrompt;
  OverwritePrompt m_overwritePrompt;
};
