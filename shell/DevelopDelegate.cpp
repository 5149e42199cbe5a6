/*
 * The developer dialog. Ui_DialogDevelop builds its two rows in code, and retranslateUi fills in
 * their texts. DevelopDelegate shows the logger's stored level in the combo box and maps each
 * later choice back to a level over the bus. Its two buttons log test lines, or list a folder into
 * the debug log, and then ask the preferences UI to open the log file.
 */
#include "DevelopDelegate.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/IPreferencesCodes.h"
#include "buscodes/LoggerControllerCodes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Builds a right-aligned, non-bold 10-point label for the start of a row, owned by the dialog.
QLabel* MakeRowLabel(QDialog* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromUtf8(name));
  QFont font;
  font.setPointSize(10);
  font.setBold(false);
  font.setWeight(50);
  font.setKerning(false);
  label->setFont(font);
  label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
  return label;
}

}  // namespace

void Ui_DialogDevelop::setupUi(QDialog* DialogDevelop) {
  if (DialogDevelop->objectName().isEmpty()) DialogDevelop->setObjectName(QString::fromUtf8("DialogDevelop"));
  DialogDevelop->resize(515, 161);
  verticalLayout = new QVBoxLayout(DialogDevelop);
  verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

  horizontalLayout = new QHBoxLayout();
  horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
  label = MakeRowLabel(DialogDevelop, "label");
  horizontalLayout->addWidget(label);
  comboBoxChangeLogLevel = new QComboBox(DialogDevelop);
  // Six empty items, one per log level, whose texts retranslateUi sets by index 0 to 5 in level
  // order from NONE to DEBUG.
  for (int i = 0; i < 6; ++i) comboBoxChangeLogLevel->addItem(QString());
  comboBoxChangeLogLevel->setObjectName(QString::fromUtf8("comboBoxChangeLogLevel"));
  horizontalLayout->addWidget(comboBoxChangeLogLevel);
  pushButtonLogTest = new QPushButton(DialogDevelop);
  pushButtonLogTest->setObjectName(QString::fromUtf8("pushButtonLogTest"));
  horizontalLayout->addWidget(pushButtonLogTest);
  // The label and the combo box share the row's width 2 to 5, and the button gets no extra room.
  horizontalLayout->setStretch(0, 2);
  horizontalLayout->setStretch(1, 5);
  verticalLayout->addLayout(horizontalLayout);

  horizontalLayout_2 = new QHBoxLayout();
  horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
  label_2 = MakeRowLabel(DialogDevelop, "label_2");
  horizontalLayout_2->addWidget(label_2);
  pushButtonDirListTest = new QPushButton(DialogDevelop);
  pushButtonDirListTest->setObjectName(QString::fromUtf8("pushButtonDirListTest"));
  horizontalLayout_2->addWidget(pushButtonDirListTest);
  horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
  horizontalLayout_2->addItem(horizontalSpacer);
  horizontalLayout_2->setStretch(0, 2);
  // Index 2 is the spacer, so the button keeps its natural width and the spacer takes the
  // remaining room.
  horizontalLayout_2->setStretch(2, 5);
  verticalLayout->addLayout(horizontalLayout_2);

  retranslateUi(DialogDevelop);
  // This connects only slots named on_<object>_<signal>. The dialog's slots are connected in its
  // constructor instead.
  QMetaObject::connectSlotsByName(DialogDevelop);
}

void Ui_DialogDevelop::retranslateUi(QDialog* DialogDevelop) {
  auto tr = [](const char* text) { return QCoreApplication::translate("DialogDevelop", text, nullptr); };
  DialogDevelop->setWindowTitle(tr("Dialog"));
  label->setText(tr("Log:"));
  comboBoxChangeLogLevel->setItemText(0, tr("NONE"));
  comboBoxChangeLogLevel->setItemText(1, tr("FATAL ERROR"));
  comboBoxChangeLogLevel->setItemText(2, tr("ERROR"));
  comboBoxChangeLogLevel->setItemText(3, tr("WARN"));
  comboBoxChangeLogLevel->setItemText(4, tr("INFO"));
  comboBoxChangeLogLevel->setItemText(5, tr("DEBUG"));
  pushButtonLogTest->setText(tr("Lauch Log Test"));
  label_2->setText(tr("FileSystem:"));
  pushButtonDirListTest->setText(tr("Dir List Test"));
}

DevelopDelegate::DevelopDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  m_ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  // Set before the connection: showing the stored level sends nothing.
  const Json::Value level = ParseJson(BusCall(m_dispatcher, logger::kId, logger::kGetLogLevel));
  // The combo index is the level's distance from kLevelNone, so a level of kLevelNone + 3 selects
  // index 3, "WARN".
  m_ui.comboBoxChangeLogLevel->setCurrentIndex(json::GetInt(level, "level") - logger::kLevelNone);

  connect(m_ui.comboBoxChangeLogLevel, SIGNAL(currentIndexChanged(int)), this, SLOT(debugLevelChange(int)));
  connect(m_ui.pushButtonDirListTest, SIGNAL(clicked()), this, SLOT(dirListTest()));
  connect(m_ui.pushButtonLogTest, SIGNAL(clicked()), this, SLOT(lauchTestLogBattery()));
}

DevelopDelegate::~DevelopDelegate() = default;

// The index argument is not used: the level is read from the combo box again. It is the inverse of
// the mapping in the constructor, so index 5 sends kLevelNone + 5.
void DevelopDelegate::debugLevelChange(int) {
  Json::Value params(Json::objectValue);
  params["level"] = logger::kLevelNone + m_ui.comboBoxChangeLogLevel->currentIndex();
  BusCall(m_dispatcher, logger::kId, logger::kSetLogLevel, params);
}

void DevelopDelegate::dirListTest() {
  // The library's own snippet folder, wherever the program is installed.
  const std::string library = WellKnownPath(m_dispatcher, filesystem::kLibraryFolder);
  Json::Value list(Json::objectValue);
  list["path"] = library + "/draggable_snippets";
  // The reply's "paths" array is walked, and every string in it becomes one debug log line.
  // Entries that are not strings are skipped.
  const Json::Value reply = ParseJson(BusCall(m_dispatcher, filesystem::kId, filesystem::kListDirectory, list));
  for (const Json::Value& path : json::GetArray(reply, "paths")) {
    if (path.isString()) BusCall(m_dispatcher, logger::kId, logger::kLogDebug, MessageText(path.asString()));
  }
  BusCall(m_dispatcher, preferencesui::kId, preferencesui::kOpenLogFile);
}

void DevelopDelegate::lauchTestLogBattery() {
  // One line at each level, from fatal down to debug, then the log file is opened so the lines can
  // be seen.
  BusCall(m_dispatcher, logger::kId, logger::kLogFatal, MessageText("Test Fatal Error Level Message"));
  BusCall(m_dispatcher, logger::kId, logger::kLogError, MessageText("Test Error Level Message"));
  BusCall(m_dispatcher, logger::kId, logger::kLogWarn, MessageText("Test Warning Level Message"));
  BusCall(m_dispatcher, logger::kId, logger::kLogInfo, MessageText("Test Info Level Message"));
  BusCall(m_dispatcher, logger::kId, logger::kLogDebug, MessageText("Test Debug Level Message"));
  BusCall(m_dispatcher, preferencesui::kId, preferencesui::kOpenLogFile);
}
