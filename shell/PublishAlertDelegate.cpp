/*
 * Builds the publish-requirements dialog in code: an icon beside a headline and two texts, then
 * Settings... and Cancel on the right. Settings... accepts the dialog and then asks the settings
 * receiver to switch to its publish view. Every reject path, Cancel included, sends the call that
 * clears the current action.
 */
#include "PublishAlertDelegate.h"

#include "BusCall.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/ISettingsCodes.h"

#include <json/value.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

PublishAlertDelegate::PublishAlertDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  // Translation context shared by every string of this dialog.
  const char* context = "DialogPublishAlert";
  setObjectName(QStringLiteral("DialogPublishAlert"));
  resize(569, 170);
  setWindowTitle(QCoreApplication::translate(context, "Publish Requirements"));
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));
  auto* row = new QHBoxLayout();
  row->setObjectName(QStringLiteral("horizontalLayout"));
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("label"));
  icon->setPixmap(QPixmap(QStringLiteral(":/tools/images/cloud_arrow_up_win_32.png")));
  icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  icon->setWordWrap(true);
  row->addWidget(icon);
  auto* texts = new QVBoxLayout();
  texts->setObjectName(QStringLiteral("verticalLayout_2"));
  // The text column keeps its default top and right margins but drops the left and bottom ones, so
  // it sits flush against the icon.
  int left = 0, top = 0, right = 0, bottom = 0;
  texts->getContentsMargins(&left, &top, &right, &bottom);
  texts->setContentsMargins(0, top, right, 0);
  auto* headline = new QLabel(QCoreApplication::translate(context, "Hold on!"), this);
  headline->setObjectName(QStringLiteral("label_2"));
  QFont font = headline->font();
  font.setPointSize(12);
  font.setWeight(75);
  headline->setFont(font);
  texts->addWidget(headline);
  auto* line =
      new QLabel(QCoreApplication::translate(
                     context, "Your project's almost ready to go, but please check the following setting(s) first:"),
                 this);
  line->setObjectName(QStringLiteral("label_3"));
  texts->addWidget(line);
  auto* detail = new QLabel(
      QCoreApplication::translate(context,
                                  "Enter your Marrowby account information in the Publish tab of the Settings menu. "
                                  "Once this is set up, you can click Publish to upload your project to your Q-Vault "
                                  "account."),
      this);
  detail->setObjectName(QStringLiteral("label_4"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(detail->sizePolicy().hasHeightForWidth());
  detail->setSizePolicy(policy);
  detail->setWordWrap(true);
  texts->addWidget(detail);
  // Stretch of 1:3 between the one-line text (index 1) and the detail (index 2); the headline at
  // index 0 gets none.
  texts->setStretch(1, 1);
  texts->setStretch(2, 3);
  row->addLayout(texts);
  row->setStretch(1, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout();
  buttons->setObjectName(QStringLiteral("hboxLayout"));
  buttons->setSpacing(6);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addItem(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
  m_settings = new QPushButton(QCoreApplication::translate(context, "Settings..."), this);
  m_settings->setObjectName(QStringLiteral("pushButtonSettings"));
  m_settings->setAutoDefault(true);
  // As the default button, Settings... is what Enter presses.
  m_settings->setDefault(true);
  m_cancel = new QPushButton(QCoreApplication::translate(context, "Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("pushButtonCancel"));
  buttons->addWidget(m_settings);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  // The icon-and-text row takes two thirds of the spare height, and the button row one third.
  layout->setStretch(0, 2);
  layout->setStretch(1, 1);
  connect(m_settings, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // Connected after accept, so the dialog has already closed as accepted when the settings view is
  // asked for; accept never calls reject, so the action is not cleared on this path.
  connect(m_settings, &QPushButton::clicked, this, &PublishAlertDelegate::continueShowSettings);
}

PublishAlertDelegate::~PublishAlertDelegate() = default;

void PublishAlertDelegate::cancelShowSettings() {
  BusCall(m_dispatcher, app::kId, app::kClearCurrentAction, std::string());
}

void PublishAlertDelegate::reject() {
  QDialog::reject();
  // The base reject runs first, so the dialog is hidden before the bus call goes out.
  cancelShowSettings();
}

void PublishAlertDelegate::continueShowSettings() {
  Json::Value view(Json::objectValue);
  view["view"] = projectsettings::kViewQVault;
  BusCall(m_dispatcher, projectsettings::kId, projectsettings::kSetSettingsView, view);
}

void PublishAlertDelegate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The size the layout produced at first show is frozen, so the user cannot resize the dialog.
  setFixedSize(width(), height());
}
