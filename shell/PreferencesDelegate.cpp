/*
 * The form is built in code on a grid. Row 0 holds the log switch and the Open Log button, rows 1
 * to 7 hold the seven dialog switches in column 1, and row 8 holds Cancel and OK in column 2. The
 * delegate adds bus calls for OK and Open Log on top of the form's own accept and reject
 * connections. showEvent then fixes the dialog at the size laid out on its first show.
 */
#include "PreferencesDelegate.h"

#include "BusCall.h"
#include "buscodes/IPreferencesCodes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

void Ui_PreferencesForm::setupUi(QDialog* Dialog) {
  if (Dialog->objectName().isEmpty()) Dialog->setObjectName(QString::fromUtf8("Dialog"));
  // Window modal blocks only the parent window, not the whole application.
  Dialog->setWindowModality(Qt::WindowModal);
  Dialog->resize(455, 198);
  QSizePolicy ignored(QSizePolicy::Ignored, QSizePolicy::Ignored);
  // Together with SetFixedSize on the outer layout, the layout sets the dialog's size from its
  // contents.
  Dialog->setSizePolicy(ignored);

  gridLayout_5 = new QGridLayout(Dialog);
  gridLayout_5->setObjectName(QString::fromUtf8("gridLayout_5"));
  // SetFixedSize makes the outer layout hold the dialog at its size hint.
  gridLayout_5->setSizeConstraint(QLayout::SetFixedSize);
  gridLayout_4 = new QGridLayout();
  gridLayout_4->setObjectName(QString::fromUtf8("gridLayout_4"));

  label = new QLabel(Dialog);
  label->setObjectName(QString::fromUtf8("label"));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  gridLayout_4->addWidget(label, 0, 0, 1, 1);
  enableLogFileCheckBox = new QCheckBox(Dialog);
  enableLogFileCheckBox->setObjectName(QString::fromUtf8("enableLogFileCheckBox"));
  gridLayout_4->addWidget(enableLogFileCheckBox, 0, 1, 1, 1);
  horizontalLayout_3 = new QHBoxLayout();
  horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
  openLogButton = new QPushButton(Dialog);
  openLogButton->setObjectName(QString::fromUtf8("openLogButton"));
  horizontalLayout_3->addWidget(openLogButton);
  horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  gridLayout_4->addLayout(horizontalLayout_3, 0, 2, 1, 1);

  label_2 = new QLabel(Dialog);
  label_2->setObjectName(QString::fromUtf8("label_2"));
  label_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  gridLayout_4->addWidget(label_2, 1, 0, 1, 1);

  // Both arrays must keep this order and length, because the loop runs over seven rows and the
  // switch table in Preferences expects these members.
  QCheckBox** boxes[] = {&showGetStartedCheckbox, &showSaveMessageCheckbox,  &showHideMessage,     &showSpanMessage,
                         &showRemoveBreakpoint,   &showFixedBreakpointClick, &showGridGutterChange};
  const char* names[] = {"showGetStartedCheckbox", "showSaveMessageCheckbox",  "showHideMessage",     "showSpanMessage",
                         "showRemoveBreakpoint",   "showFixedBreakpointClick", "showGridGutterChange"};
  // The rows start at 1 because row 0 holds the log-file switch.
  for (int row = 0; row < 7; ++row) {
    *boxes[row] = new QCheckBox(Dialog);
    (*boxes[row])->setObjectName(QString::fromUtf8(names[row]));
    gridLayout_4->addWidget(*boxes[row], row + 1, 1, 1, 1);
  }

  horizontalLayout_2 = new QHBoxLayout();
  horizontalLayout_2->setSpacing(6);
  horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
  horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
  cancelButton = new QPushButton(Dialog);
  cancelButton->setObjectName(QString::fromUtf8("cancelButton"));
  horizontalLayout_2->addWidget(cancelButton);
  okButton = new QPushButton(Dialog);
  okButton->setObjectName(QString::fromUtf8("okButton"));
  horizontalLayout_2->addWidget(okButton);
  // The buttons sit below the last switch row (7), in the column of the Open Log button.
  gridLayout_4->addLayout(horizontalLayout_2, 8, 2, 1, 1);

  gridLayout_5->addLayout(gridLayout_4, 0, 0, 1, 1);

  // The texts are set before the connections are made.
  retranslateUi(Dialog);
  // These string-based connections are checked only at run time; a misspelled signature fails
  // without a compile error.
  QObject::connect(okButton, SIGNAL(clicked()), Dialog, SLOT(accept()));
  QObject::connect(cancelButton, SIGNAL(clicked()), Dialog, SLOT(reject()));
  QMetaObject::connectSlotsByName(Dialog);
}

void Ui_PreferencesForm::retranslateUi(QDialog* Dialog) {
  // Every text is translated in the "Dialog" context.
  auto tr = [](const char* text) { return QCoreApplication::translate("Dialog", text, nullptr); };
  Dialog->setWindowTitle(tr("Preferences"));
  label->setText(tr("Advanced:"));
  enableLogFileCheckBox->setText(tr("Enable log file"));
  openLogButton->setText(tr("Open Log"));
  label_2->setText(tr("Show Dialogs:"));
  showGetStartedCheckbox->setText(tr("Show get started dialog"));
  showSaveMessageCheckbox->setText(tr("Show save message"));
  showHideMessage->setText(tr("Show hidden items message"));
  showSpanMessage->setText(tr("Show configure grid message"));
  showRemoveBreakpoint->setText(tr("Show breakpoint removal message"));
  showFixedBreakpointClick->setText(tr("Show fixed breakpoint message"));
  showGridGutterChange->setText(tr("Show grid gutter change message"));
  cancelButton->setText(tr("Cancel"));
  okButton->setText(tr("OK"));
}

PreferencesDelegate::PreferencesDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  m_ui.setupUi(this);
  // This removes the title bar's help button.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // After the form's own connections: the dialog is accepted or rejected
  // before its slot runs.
  connect(m_ui.openLogButton, SIGNAL(clicked()), this, SLOT(openLogFile()));
  // These come after the form's own connections, so accept() or reject() runs first.
  connect(m_ui.okButton, SIGNAL(clicked()), this, SLOT(ok()));
  connect(m_ui.cancelButton, SIGNAL(clicked()), this, SLOT(cancel()));
}

PreferencesDelegate::~PreferencesDelegate() = default;

void PreferencesDelegate::ok() {
  // The save code is sent with no params.
  BusCall(m_dispatcher, preferencesui::kId, preferencesui::kSavePreferences);
  close();
}

// Cancel only closes the dialog; nothing is sent on the bus.
void PreferencesDelegate::cancel() { close(); }

// Open Log sends its code with no params; the button is enabled only when the log exists.
void PreferencesDelegate::openLogFile() { BusCall(m_dispatcher, preferencesui::kId, preferencesui::kOpenLogFile); }

void PreferencesDelegate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The size is taken after the first layout is shown, so the user cannot resize the dialog.
  setFixedSize(width(), height());
}
