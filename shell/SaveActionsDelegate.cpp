/*
 * Builds the save-before-publishing dialog in code and ties its controls to bus calls. Save sends
 * kDoSave, Cancel clears the current action, and toggling the check box writes the preference at
 * once. m_buttonPressed is reset on every showing; it tells reject whether a button has already
 * handled the close, so that close sends only one follow-up call.
 */
#include "SaveActionsDelegate.h"

#include "BusCall.h"
#include "ScreenFit.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/PreferencesControllerCodes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

SaveActionsDelegate::SaveActionsDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  buildForm();
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // stateChanged fires on changes made in code as well, so unchecking the box before exec also
  // stores the preference.
  connect(m_alwaysSave, &QCheckBox::stateChanged, this, &SaveActionsDelegate::changeAlwaysSaveState);
  // Each button first closes the dialog, then runs its step.
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    // Set before the dialog closes, so the reject override cannot add a second cancel.
    m_buttonPressed = true;
    accept();
    cancelSave();
  });
  connect(m_save, &QPushButton::clicked, this, [this] {
    m_buttonPressed = true;
    // The base QDialog::reject skips the override, so only continueSave follows.
    QDialog::reject();
    continueSave();
  });
}

SaveActionsDelegate::~SaveActionsDelegate() = default;

void SaveActionsDelegate::buildForm() {
  // Every length below is a 96-DPI value passed through screenfit::Scaled: at 144 DPI the 339×99
  // dialog becomes 509×149, and the 9-pixel margins become 14, with lround taking each .5 upward.
  if (objectName().isEmpty()) setObjectName(QStringLiteral("DialogSaveAuto"));
  // Laid out for 96 DPI, like every size of the program: at 192 the text
  // once ran to the right edge and the picture was half its size.
  resize(screenfit::Scaled(this, QSize(339, 99)));
  setWindowTitle(QStringLiteral("Save"));

  auto* outer = new QVBoxLayout(this);
  outer->setObjectName(QStringLiteral("verticalLayout"));
  int top = 0, bottom = 0, left = 0, right = 0;
  // Only the left and right margins are scaled; top and bottom keep the values the style gave,
  // read here.
  outer->getContentsMargins(&left, &top, &right, &bottom);
  outer->setContentsMargins(screenfit::Scaled(this, 9), top, screenfit::Scaled(this, 9), bottom);

  auto* firstRow = new QHBoxLayout();
  firstRow->setObjectName(QStringLiteral("horizontalLayout"));
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("label"));
  // The pixmap is asked at 32 pixels times the scale, so the icon's "@2x" copy is used where it is
  // the sharper one.
  icon->setPixmap(screenfit::Icon(QStringLiteral(":/tools/images/disk_win_32.png"))
                      .pixmap(screenfit::Scaled(this, QSize(32, 32))));
  icon->setScaledContents(false);
  icon->setAlignment(Qt::AlignCenter);
  icon->setMargin(0);
  firstRow->addWidget(icon);
  auto* texts = new QVBoxLayout();
  texts->setObjectName(QStringLiteral("verticalLayout_2"));
  auto* headline = new QLabel(QStringLiteral("The project has been changed!"), this);
  headline->setObjectName(QStringLiteral("label_2"));
  auto* explanation = new QLabel(QStringLiteral("Please save your project before exporting/publishing."), this);
  explanation->setObjectName(QStringLiteral("label_3"));
  texts->addWidget(headline);
  texts->addWidget(explanation);
  firstRow->addLayout(texts, 1);
  outer->addLayout(firstRow, 1);
  // The expanding spacer pushes the button row to the bottom when the dialog is taller than its
  // content.
  outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

  auto* lastRow = new QHBoxLayout();
  lastRow->setObjectName(QStringLiteral("hboxLayout"));
  lastRow->setSpacing(6);
  lastRow->setContentsMargins(0, 0, 0, 0);
  m_alwaysSave = new QCheckBox(QStringLiteral("Always save"), this);
  m_alwaysSave->setObjectName(QStringLiteral("checkBoxAlwaysSave"));
  lastRow->addWidget(m_alwaysSave);
  lastRow->addItem(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
  // Item 1 is the spacer, so any extra width goes between the check box and the buttons.
  lastRow->setStretch(1, 5);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("pushButtonCancel"));
  m_save = new QPushButton(QStringLiteral("Save"), this);
  m_save->setObjectName(QStringLiteral("pushButtonSave"));
  lastRow->addWidget(m_cancel);
  lastRow->addWidget(m_save);
  outer->addLayout(lastRow);
}

void SaveActionsDelegate::cancelSave() { BusCall(m_dispatcher, app::kId, app::kClearCurrentAction); }

void SaveActionsDelegate::continueSave() { BusCall(m_dispatcher, saveactions::kId, saveactions::kDoSave); }

void SaveActionsDelegate::changeAlwaysSaveState(int state) {
  Json::Value params(Json::objectValue);
  // The preference is the opposite of the box: checked means always save, so the alert is no
  // longer shown.
  params["show_save_alert"] = state == Qt::Unchecked;
  BusCall(m_dispatcher, prefs::kId, prefs::kSetShowPublishSaveAlert, params);
}

void SaveActionsDelegate::reject() {
  QDialog::reject();
  // Escape and the title bar end up here; after a button click the flag is already set and no
  // cancel is sent.
  if (!m_buttonPressed) cancelSave();
}

void SaveActionsDelegate::showEvent(QShowEvent* event) {
  // Cleared before every showing, so each exec starts with no button recorded.
  m_buttonPressed = false;
  QDialog::showEvent(event);
  // Fixed to the size it has when first laid out for this showing, so it cannot be resized.
  setFixedSize(size());
}
