/*
 * Builds the Get Started dialog by hand and wires each of its buttons to one bus call under
 * getstarted::kId. The quick-start button first stops the main window's loading directly, then
 * sends its call from a queued invocation. Every way of closing stores the "show" choice once:
 * closeEvent stores it and guards the reject() run inside it, while Escape reaches reject() alone.
 * The size is scaled from 96 DPI and fixed when the dialog is shown.
 */
#include "GetStartedDelegate.h"

#include "BusCall.h"
#include "ScreenFit.h"
#include "buscodes/IGetStartedCodes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <json/value.h>

namespace {

// Makes a picture button owned by parent, with the icon from a resource path scaled to 62x46 at 96
// DPI and the text under the icon; the caller adds it to a layout.
QToolButton* MakeStartButton(QDialog* parent, const char* name, const char* icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromUtf8(name));
  QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
  button->setSizePolicy(policy);
  button->setIcon(screenfit::Icon(QString::fromUtf8(icon)));
  button->setIconSize(screenfit::Scaled(parent, QSize(62, 46)));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  return button;
}

}  // namespace

void Ui_GettingStartedDialog::setupUi(QDialog* GettingStartedDialog) {
  if (GettingStartedDialog->objectName().isEmpty())
    GettingStartedDialog->setObjectName(QString::fromUtf8("GettingStartedDialog"));
  // A provisional size; the constructor replaces it with the scaled one.
  GettingStartedDialog->resize(585, 249);

  verticalLayout = new QVBoxLayout(GettingStartedDialog);
  verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
  verticalLayout_2 = new QVBoxLayout();
  verticalLayout_2->setSpacing(6);
  verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
  verticalLayout_2->setContentsMargins(0, 6, 0, 0);

  QSizePolicy fixedHeight(QSizePolicy::Preferred, QSizePolicy::Fixed);
  label_2 = new QLabel(GettingStartedDialog);
  label_2->setObjectName(QString::fromUtf8("label_2"));
  label_2->setSizePolicy(fixedHeight);
  QFont font;
  font.setPointSize(9);
  font.setBold(true);
  font.setWeight(75);
  label_2->setFont(font);
  label_2->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
  verticalLayout_2->addWidget(label_2);

  label = new QLabel(GettingStartedDialog);
  label->setObjectName(QString::fromUtf8("label"));
  label->setSizePolicy(fixedHeight);
  label->setWordWrap(true);
  verticalLayout_2->addWidget(label);

  horizontalLayout_2 = new QHBoxLayout();
  horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
  onlineManualButton =
      MakeStartButton(GettingStartedDialog, "onlineManualButton", ":/tools/images/reading-manual-win-62.png");
  horizontalLayout_2->addWidget(onlineManualButton);
  viewVideoTutorialButton =
      MakeStartButton(GettingStartedDialog, "viewVideoTutorialButton", ":/tools/images/play-video-win-62.png");
  viewVideoTutorialButton->setPopupMode(QToolButton::DelayedPopup);
  horizontalLayout_2->addWidget(viewVideoTutorialButton);
  quickStartTemplateButton =
      MakeStartButton(GettingStartedDialog, "quickStartTemplateButton", ":/tools/images/pages-win-62.png");
  horizontalLayout_2->addWidget(quickStartTemplateButton);
  verticalLayout_2->addLayout(horizontalLayout_2);

  verticalSpacer = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
  verticalLayout_2->addItem(verticalSpacer);
  // Item indexes are 0 the title, 1 the text, 2 the button row, 3 the spacer; the button row gets
  // stretch 0, so the extra height goes to the other three.
  verticalLayout_2->setStretch(0, 1);
  verticalLayout_2->setStretch(1, 1);
  verticalLayout_2->setStretch(3, 1);
  verticalLayout->addLayout(verticalLayout_2);

  horizontalLayout = new QHBoxLayout();
  horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
  // -1 keeps the style's margin on the left, right and bottom; only the top is set to 6.
  horizontalLayout->setContentsMargins(-1, 6, -1, -1);
  dontShowAgainCheckBox = new QCheckBox(GettingStartedDialog);
  dontShowAgainCheckBox->setObjectName(QString::fromUtf8("dontShowAgainCheckBox"));
  dontShowAgainCheckBox->setChecked(false);
  horizontalLayout->addWidget(dontShowAgainCheckBox);
  normalStartButton = new QPushButton(GettingStartedDialog);
  normalStartButton->setObjectName(QString::fromUtf8("normalStartButton"));
  normalStartButton->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
  normalStartButton->setMinimumSize(QSize(174, 0));
  horizontalLayout->addWidget(normalStartButton);
  verticalLayout->addLayout(horizontalLayout);
  verticalLayout->setStretch(0, 1);

  retranslateUi(GettingStartedDialog);
  QMetaObject::connectSlotsByName(GettingStartedDialog);
}

void Ui_GettingStartedDialog::retranslateUi(QDialog* GettingStartedDialog) {
  // Translations are looked up under the "GettingStartedDialog" context, so translated texts must
  // use that context.
  auto tr = [](const char* text) { return QCoreApplication::translate("GettingStartedDialog", text, nullptr); };
  GettingStartedDialog->setWindowTitle(tr("Get Started!"));
  label_2->setText(tr("Welcome to Loomstead"));
  label->setText(tr("Ready to start making some responsive magic happen? Awesome! Choose an option below to dive in:"));
  onlineManualButton->setText(tr("Master the basics with\nthe Online Manual\n"));
  viewVideoTutorialButton->setText(tr("Check out the video for\na quick overview\n"));
  quickStartTemplateButton->setText(tr("Kick-start with the\nQuick-start Template\n"));
  dontShowAgainCheckBox->setText(tr("Don't Show Again"));
  normalStartButton->setText(tr("Skip, I know what I'm doing"));
}

GetStartedDelegate::GetStartedDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher), m_mainWindow(parent) {
  m_ui.setupUi(this);
  // Drops the title bar's help button.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  connect(m_ui.onlineManualButton, SIGNAL(clicked()), this, SLOT(openOnlineManual()));
  connect(m_ui.viewVideoTutorialButton, SIGNAL(clicked()), this, SLOT(viewVideoTutorial()));
  connect(m_ui.quickStartTemplateButton, SIGNAL(clicked()), this, SLOT(quickStartTemplate()));
  connect(m_ui.normalStartButton, SIGNAL(clicked()), this, SLOT(normalStart()));
  // Laid out for 96 DPI, as its pictures are.
  resize(screenfit::Bounded(this, screenfit::Scaled(this, QSize(585, 249))));
}

GetStartedDelegate::~GetStartedDelegate() = default;

void GetStartedDelegate::showModal() {
  // show() returns at once, unlike exec(); the dialog still blocks input to other windows.
  setModal(true);
  show();
}

void GetStartedDelegate::openOnlineManual() {
  BusCall(m_dispatcher, getstarted::kId, getstarted::kOpenQuickStartGuideFromGetStarted);
}

void GetStartedDelegate::viewVideoTutorial() { BusCall(m_dispatcher, getstarted::kId, getstarted::kOpenVideoTutorial); }

void GetStartedDelegate::quickStartTemplate() {
  // A parent without a stopLoading() slot is skipped. With a direct connection, loading has
  // stopped before this line returns.
  if (m_mainWindow && m_mainWindow->metaObject()->indexOfSlot("stopLoading()") >= 0)
    QMetaObject::invokeMethod(m_mainWindow, "stopLoading", Qt::DirectConnection);
  // Queued, so the template call runs from the event loop after this click handler has returned.
  QMetaObject::invokeMethod(this, "doQuickStartTemplate", Qt::QueuedConnection);
}

void GetStartedDelegate::doQuickStartTemplate() {
  BusCall(m_dispatcher, getstarted::kId, getstarted::kStartQuickStartTemplate);
}

// Only sends the bus call; the dialog does not close itself here.
void GetStartedDelegate::normalStart() { BusCall(m_dispatcher, getstarted::kId, getstarted::kCloseGetStarted); }

void GetStartedDelegate::storeShowChoice() {
  Json::Value params(Json::objectValue);
  // "show" is the inverse of the check box: when it is ticked, false is stored.
  params["show"] = !m_ui.dontShowAgainCheckBox->isChecked();
  BusCall(m_dispatcher, getstarted::kId, getstarted::kDontShowAgainGetStart, params);
}

void GetStartedDelegate::closeEvent(QCloseEvent* event) {
  storeShowChoice();
  // The base class hides the dialog through reject(), which must not store
  // the choice a second time.
  m_inCloseEvent = true;
  QDialog::closeEvent(event);
  // Reset, so that a later Escape press stores the choice through reject().
  m_inCloseEvent = false;
}

void GetStartedDelegate::reject() {
  if (!m_inCloseEvent) storeShowChoice();
  QDialog::reject();
}

void GetStartedDelegate::showEvent(QShowEvent* event) {
  // Fixes the dialog at the size it has when shown, so the user cannot resize it.
  setFixedSize(width(), height());
  QDialog::showEvent(event);
}
