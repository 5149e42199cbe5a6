/*
 * Builds and runs the export dialog. setupUi lays out the widgets, and the constructor rescales
 * them for the screen and installs the default folder and overwrite prompts. selectExportFolder
 * asks for a target and continues or clears the current action over the bus. showExportResult
 * fills the box with its texts, the list of missing addresses and the elided folder, then sizes,
 * centres and runs it modally. The prompts are replaceable functions; passing an empty one
 * restores the default. The last chosen folder seeds the next prompt, and the folder shown is the
 * one Open Folder opens.
 */
#include "ExportDelegate.h"

#include "BusCall.h"
#include "CustomMessageBox.h"
#include "FileDialog.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "ScreenFit.h"
#include "ShownText.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IExportCodes.h"
#include "buscodes/IFileSystemCodes.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Builds the widget tree: a header row with the wrapping label and the flat help button, the
// explanation, a hidden read-only address list, the folder row with its Open button, then OK on
// the right.
void Ui_ExportDialog::setupUi(QDialog* ExportDialog) {
  if (ExportDialog->objectName().isEmpty()) ExportDialog->setObjectName(QString::fromUtf8("ExportDialog"));
  // The size at 96 DPI; the constructor replaces it with one scaled and bounded for the screen.
  ExportDialog->resize(557, 187);
  ExportDialog->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
  ExportDialog->setMinimumSize(QSize(0, 0));

  verticalLayout = new QVBoxLayout(ExportDialog);
  verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
  verticalLayout_3 = new QVBoxLayout();
  verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));

  horizontalLayout_2 = new QHBoxLayout();
  horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
  // A margin of -1 keeps the layout's default on three sides; the bottom margin is zero.
  horizontalLayout_2->setContentsMargins(-1, -1, -1, 0);
  label = new QLabel(ExportDialog);
  label->setObjectName(QString::fromUtf8("label"));
  label->setWordWrap(true);
  horizontalLayout_2->addWidget(label);
  // A fixed 40-pixel gap keeps the help button apart from the wrapping label.
  horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
  horizontalLayout_2->addItem(horizontalSpacer);
  helpPushButton = new QPushButton(ExportDialog);
  helpPushButton->setObjectName(QString::fromUtf8("helpPushButton"));
  helpPushButton->setIcon(screenfit::Icon(QString::fromUtf8(":/tools/images/help_16.png")));
  helpPushButton->setIconSize(screenfit::Scaled(ExportDialog, QSize(16, 16)));
  helpPushButton->setAutoDefault(false);
  helpPushButton->setFlat(true);
  horizontalLayout_2->addWidget(helpPushButton);
  // Stretch 1 on the label gives it all spare width and pushes the help button to the right edge.
  horizontalLayout_2->setStretch(0, 1);
  verticalLayout_3->addLayout(horizontalLayout_2);

  label_2 = new QLabel(ExportDialog);
  label_2->setObjectName(QString::fromUtf8("label_2"));
  label_2->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
  label_2->setWordWrap(true);
  verticalLayout_3->addWidget(label_2);

  addressList = new QPlainTextEdit(ExportDialog);
  addressList->setObjectName(QString::fromUtf8("addressList"));
  addressList->setReadOnly(true);
  addressList->setTabChangesFocus(true);
  // Made visible only by showExportResult, when the export is not whole.
  addressList->setVisible(false);
  verticalLayout_3->addWidget(addressList);

  horizontalLayout = new QHBoxLayout();
  horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
  horizontalLayout->setContentsMargins(-1, -1, -1, 0);
  folderLabel = new QLabel(ExportDialog);
  folderLabel->setObjectName(QString::fromUtf8("folderLabel"));
  // Room for a folder path; the constructor scales this width for the screen.
  folderLabel->setMinimumSize(QSize(441, 0));
  horizontalLayout->addWidget(folderLabel);
  openPushButton = new QPushButton(ExportDialog);
  openPushButton->setObjectName(QString::fromUtf8("openPushButton"));
  // Enter closes the box: opening the folder may warn where no file manager
  // is set up.
  openPushButton->setAutoDefault(false);
  horizontalLayout->addWidget(openPushButton);
  horizontalLayout->setStretch(0, 1);
  verticalLayout_3->addLayout(horizontalLayout);
  verticalLayout_3->setStretch(1, 1);
  verticalLayout->addLayout(verticalLayout_3);

  hboxLayout = new QHBoxLayout();
  hboxLayout->setSpacing(6);
  hboxLayout->setObjectName(QString::fromUtf8("hboxLayout"));
  hboxLayout->setContentsMargins(0, 0, 0, 0);
  spacerItem = new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum);
  hboxLayout->addItem(spacerItem);
  okButton = new QPushButton(ExportDialog);
  okButton->setObjectName(QString::fromUtf8("okButton"));
  // OK is the default button, so Enter closes the box.
  okButton->setDefault(true);
  hboxLayout->addWidget(okButton);
  verticalLayout->addLayout(hboxLayout);
  verticalLayout->setStretch(0, 1);

  retranslateUi(ExportDialog);
  // OK's click accepts here, and the constructor connects the same click to ok() as well.
  QObject::connect(okButton, SIGNAL(clicked()), ExportDialog, SLOT(accept()));
  QMetaObject::connectSlotsByName(ExportDialog);
}

void Ui_ExportDialog::retranslateUi(QDialog* ExportDialog) {
  // Every text uses the ExportDialog translation context, as showExportResult and the overwrite
  // prompt do.
  auto tr = [](const char* text) { return QCoreApplication::translate("ExportDialog", text, nullptr); };
  ExportDialog->setWindowTitle(tr("Project Successfully Exported!"));
  label->setText(tr("Your project has been successfully exported and is ready to be used."));
  helpPushButton->setText(QString());
  label_2->setText(
      tr("Click the \"Open Folder\" button below. This folder contains all of the files/folders you need for "
         "your project to function. Simply upload the contents of this folder to your server."));
  // A placeholder until showExportResult sets the elided folder.
  folderLabel->setText(tr("exported_folder"));
  openPushButton->setText(tr("Open Folder"));
  okButton->setText(tr("OK"));
}

ExportDelegate::ExportDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  m_ui.setupUi(this);
  // Drops the title bar's context-help button.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // A folder name is shown as written.
  m_ui.folderLabel->setTextFormat(Qt::PlainText);
  // Laid out for 96 DPI: the folder's line keeps its room for the text,
  // which has grown with the screen.
  m_ui.folderLabel->setMinimumWidth(screenfit::Scaled(this, 441));
  // Plain text, so the translated explanation is never read as markup.
  m_ui.label_2->setTextFormat(Qt::PlainText);
  // The base size is 557 by 187 scaled for the screen's density, then bounded to the screen.
  // showExportResult returns to it before growing the box.
  m_baseSize = screenfit::Bounded(this, screenfit::Scaled(this, QSize(557, 187)));
  resize(m_baseSize);
  connect(m_ui.okButton, SIGNAL(clicked()), this, SLOT(ok()));
  connect(m_ui.helpPushButton, SIGNAL(clicked()), this, SLOT(help()));
  connect(m_ui.openPushButton, SIGNAL(clicked()), this, SLOT(openExportFolder()));
  // Empty prompts install the built-in folder dialog and overwrite warning.
  setFolderPrompt(FolderPrompt());
  setOverwritePrompt(OverwritePrompt());
}

ExportDelegate::~ExportDelegate() = default;

void ExportDelegate::setFolderPrompt(FolderPrompt prompt) {
  // An empty function selects the program's folder dialog. The default captures this, so it holds
  // only while the delegate lives.
  m_folderPrompt = prompt ? std::move(prompt) : [this](QWidget* parent, const QString& caption, const QString& start) {
    return FileDialog::Folder(m_dispatcher, parent, caption, start);
  };
}

void ExportDelegate::setOverwritePrompt(OverwritePrompt prompt) {
  // The default asks with a warning box whose Ok is the default button. Any other answer, closing
  // the box included, counts as no.
  m_overwritePrompt = prompt ? std::move(prompt) : [](QWidget* parent) {
    CustomMessageBox box(parent);
    box.setMinimumBoxWidth(450);
    box.setIcon(QMessageBox::Warning);
    box.setText(QCoreApplication::translate("ExportDialog", "Previously exported files will be overwritten!"));
    box.setInformativeText(QCoreApplication::translate(
        "ExportDialog",
        "Manually created files and folders such as additional stylesheets will be untouched.\n\nDo you want to "
        "continue?"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
  };
}

// Every path ends in one bus call on the current action. An empty choice or a refused overwrite
// clears it; otherwise the chosen path continues it.
void ExportDelegate::selectExportFolder() {
  QString start = m_lastChosenFolder;
  // Starts in the last chosen folder, else in the documents folder the file-system side reports.
  if (start.isEmpty()) {
    start = QString::fromStdString(WellKnownPath(m_dispatcher, filesystem::kDocumentsFolder));
  }
  const QString folder =
      m_folderPrompt(parentWidget(), QCoreApplication::translate("ExportDialog", "Select Export Folder"), start);
  if (folder.isEmpty()) {
    BusCall(m_dispatcher, app::kId, app::kClearCurrentAction);
    return;
  }
  // Remembered before the overwrite check, so a refused overwrite still starts there next time.
  m_lastChosenFolder = folder;

  Json::Value target(Json::objectValue);
  target["path"] = folder.toStdString();
  // The overwrite prompt appears only when the export side reports true for "exists" on this path.
  const Json::Value exists = ParseJson(BusCall(m_dispatcher, exportui::kId, exportui::kExportTargetExists, target));
  if (json::GetBool(exists, "exists") && !m_overwritePrompt(parentWidget())) {
    BusCall(m_dispatcher, app::kId, app::kClearCurrentAction);
    return;
  }
  // The same path object that was checked goes with the continue call.
  BusCall(m_dispatcher, app::kId, app::kContinueCurrentAction, target);
}

namespace {
// The lines the address list shows before it scrolls.
constexpr int kShownAddresses = 8;
}  // namespace

void ExportDelegate::showExportResult(const std::string& path, const std::vector<std::string>& outside,
                                      const std::vector<std::string>& missing) {
  // Kept for openExportFolder.
  m_exportedFolder = QString::fromStdString(path);
  // A site whose pages name files outside its folder, or pictures the
  // project does not hold, is not whole: the box says so in its title and
  // text and lists every address, one a line, in a list that scrolls past
  // its first lines.
  const bool whole = outside.empty() && missing.empty();
  setWindowTitle(whole ? QCoreApplication::translate("ExportDialog", "Project Successfully Exported!")
                       : QCoreApplication::translate("ExportDialog", "Project Exported with Files Missing"));
  m_ui.label->setText(whole ? QCoreApplication::translate(
                                  "ExportDialog", "Your project has been successfully exported and is ready to be used.")
                            : QCoreApplication::translate("ExportDialog", "Your project has been exported."));
  // count feeds the %n plural forms and the list's height.
  const int count = static_cast<int>(outside.size() + missing.size());
  QString text;
  if (whole) {
    text = QCoreApplication::translate("ExportDialog",
                                       "Click the \"Open Folder\" button below. This folder contains all of the "
                                       "files/folders you need for your project to function. Simply upload the "
                                       "contents of this folder to your server.");
  } else if (missing.empty()) {
    // Exactly one address takes the singular sentence; otherwise translate's %n form gets the
    // count.
    text = outside.size() == 1
               ? QCoreApplication::translate("ExportDialog",
                                             "Its pages name this file outside this folder, which it does not "
                                             "hold: it will be missing once the folder is uploaded. Add it to the "
                                             "project, or put it on your server yourself.")
               : QCoreApplication::translate("ExportDialog",
                                             "Its pages name these %n files outside this folder, which it does "
                                             "not hold: they will be missing once the folder is uploaded. Add "
                                             "them to the project, or put them on your server yourself.",
                                             nullptr, count);
  } else if (outside.empty()) {
    text = missing.size() == 1
               ? QCoreApplication::translate("ExportDialog",
                                             "Its pages show this picture, which the project does not hold (its "
                                             "file lacks it): this folder lacks it too, as the editor shows it "
                                             "missing. Add the picture to the project again and export once more.")
               : QCoreApplication::translate("ExportDialog",
                                             "Its pages show these %n pictures, which the project does not hold "
                                             "(its file lacks them): this folder lacks them too, as the editor shows "
                                             "them missing. Add the pictures to the project again and export once "
                                             "more.",
                                             nullptr, count);
  } else {
    // Both kinds are present here, so count is at least two and only the plural sentence is
    // needed.
    text = QCoreApplication::translate("ExportDialog",
                                       "Its pages name these %n files, which this folder does not hold: pictures "
                                       "the project does not hold (its file lacks them), then files outside this "
                                       "folder. They will be missing once the folder is uploaded. Add them to the "
                                       "project, or put them on your server yourself.",
                                       nullptr, count);
  }
  m_ui.label_2->setText(text);
  QStringList lines;
  // Missing pictures first, then files outside the folder, the order the combined sentence names
  // them in.
  for (const std::string& address : missing) lines << QString::fromStdString(address);
  for (const std::string& address : outside) lines << QString::fromStdString(address);
  m_ui.addressList->setPlainText(lines.join(QLatin1Char('\n')));
  m_ui.addressList->setVisible(!whole);
  const int lineHeight = QFontMetrics(m_ui.addressList->font()).lineSpacing();
  const int listFrame = 2 * m_ui.addressList->frameWidth() +
                        2 * static_cast<int>(std::ceil(m_ui.addressList->document()->documentMargin()));
  // Example: 12 addresses, a 17-pixel line spacing, a 1-pixel frame and a 4-pixel margin give
  // min(12, 8) * 17 + 2 + 8 = 146 pixels. Past eight lines the list scrolls.
  const int listHeight = std::min<int>(count, kShownAddresses) * lineHeight + listFrame;
  if (!whole) m_ui.addressList->setFixedHeight(listHeight);
  // Lifts the limits that showEvent's setFixedSize left from an earlier showing, so the box can
  // return to its base size and grow.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(m_baseSize);
  if (layout() && !whole) {
    // The box grows to hold the list; on a screen too low for that the
    // list gives up lines (it scrolls) down to two.
    const auto needed = [this]() {
      layout()->activate();
      return std::max(layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                    : layout()->totalSizeHint().height(),
                      layout()->totalMinimumSize().height());
    };
    // The tallest height the screen allows at this width.
    const int most = screenfit::Bounded(this, QSize(width(), QWIDGETSIZE_MAX)).height();
    int height = needed();
    if (height > most) {
      // Example: a list of 146, frame 10, lines of 17, and 700 needed against 600: the list gives
      // up 100 and becomes 46. It never goes below min(146, 44) = 44, two lines.
      m_ui.addressList->setFixedHeight(
          std::max(std::min(listHeight, 2 * lineHeight + listFrame), listHeight - (height - most)));
      height = needed();
    }
    // The box only grows, so one already tall enough keeps its base height.
    if (height > this->height()) resize(width(), height);
  }
  // Cleared first, so a short folder keeps no tooltip from an earlier result.
  m_ui.folderLabel->setToolTip(QString());
  // Measure against the laid-out label, also before the first showing.
  if (layout()) layout()->activate();
  const int width = m_ui.folderLabel->width();
  const QFontMetrics metrics(m_ui.folderLabel->font());
  // Elides at the right to the label's width. The full path goes into a tooltip only when it does
  // not fit.
  m_ui.folderLabel->setText(metrics.elidedText(m_exportedFolder, Qt::ElideRight, width));
  if (metrics.horizontalAdvance(m_exportedFolder) > width)
    m_ui.folderLabel->setToolTip(shown::ToolTip(m_exportedFolder));

  // Centres the box on the main window's frame. Example: a window 801 wide and a box 401 wide put
  // the box 400 - 200 = 200 pixels in.
  if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
    const QRect frame = main->frameGeometry();
    move(frame.left() + (main->width() - 1) / 2 - (this->width() - 1) / 2,
         frame.top() + (main->height() - 1) / 2 - (this->height() - 1) / 2);
  }
  // Runs modally and returns when the box closes.
  exec();
}

// Closes the box; setupUi also connects OK to accept().
void ExportDelegate::ok() { close(); }

// The export side shows the help, reached over the bus.
void ExportDelegate::help() { BusCall(m_dispatcher, exportui::kId, exportui::kShowExportHelp); }

// Asks the file-system side to open the folder that showExportResult stored.
void ExportDelegate::openExportFolder() {
  Json::Value params(Json::objectValue);
  params["path"] = m_exportedFolder.toStdString();
  BusCall(m_dispatcher, filesystem::kId, filesystem::kOpenFile, params);
}

void ExportDelegate::showEvent(QShowEvent* event) {
  // Each showing fixes the box at its current size, so the user cannot resize it. showExportResult
  // lifts these limits before sizing again.
  setFixedSize(width(), height());
  QDialog::showEvent(event);
}
