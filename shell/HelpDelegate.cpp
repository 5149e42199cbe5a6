/*
 * Ui_HelpDialog builds the help box's widgets by hand, and HelpDelegate fills them on each call.
 * showHelp sets each label, hides any label whose text is empty, sizes the box to its content and
 * runs it modally. showEvent then locks that size, and an activated link goes to shown::OpenLink
 * with the dispatcher.
 */
#include "HelpDelegate.h"

#include "ShownText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_HelpDialog::setupUi(QDialog* HelpDialog) {
  if (HelpDialog->objectName().isEmpty()) HelpDialog->setObjectName(QString::fromUtf8("HelpDialog"));
  HelpDialog->resize(331, 108);
  QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::Expanding);
  expanding.setHorizontalStretch(0);
  expanding.setVerticalStretch(1);
  HelpDialog->setSizePolicy(expanding);

  verticalLayout = new QVBoxLayout(HelpDialog);
  verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

  boldMessageLabel = new QLabel(HelpDialog);
  boldMessageLabel->setObjectName(QString::fromUtf8("boldMessageLabel"));
  boldMessageLabel->setSizePolicy(expanding);
  QFont bold;
  bold.setBold(true);
  bold.setWeight(75);
  boldMessageLabel->setFont(bold);
  verticalLayout->addWidget(boldMessageLabel);

  messageLabel = new QLabel(HelpDialog);
  messageLabel->setObjectName(QString::fromUtf8("messageLabel"));
  messageLabel->setSizePolicy(expanding);
  messageLabel->setScaledContents(false);
  messageLabel->setWordWrap(true);
  verticalLayout->addWidget(messageLabel);

  linkLabel = new QLabel(HelpDialog);
  linkLabel->setObjectName(QString::fromUtf8("linkLabel"));
  linkLabel->setSizePolicy(expanding);
  // The label never opens links itself; the constructor routes linkActivated to openLink.
  linkLabel->setOpenExternalLinks(false);
  verticalLayout->addWidget(linkLabel);

  hboxLayout = new QHBoxLayout();
  hboxLayout->setSpacing(6);
  hboxLayout->setObjectName(QString::fromUtf8("hboxLayout"));
  hboxLayout->setContentsMargins(0, 0, 0, 0);
  spacerItem = new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum);
  hboxLayout->addItem(spacerItem);
  okButton = new QPushButton(HelpDialog);
  okButton->setObjectName(QString::fromUtf8("okButton"));
  hboxLayout->addWidget(okButton);
  verticalLayout->addLayout(hboxLayout);

  // Stretch indexes 0 to 3 cover the three labels and the button row, so each of the four items
  // gets an equal share.
  for (int i = 0; i < 4; ++i) verticalLayout->setStretch(i, 1);

  // These texts are placeholders; showHelp replaces every label's text before the box is shown.
  retranslateUi(HelpDialog);
  QObject::connect(okButton, SIGNAL(clicked()), HelpDialog, SLOT(accept()));
  QMetaObject::connectSlotsByName(HelpDialog);
}

void Ui_HelpDialog::retranslateUi(QDialog* HelpDialog) {
  auto tr = [](const char* text) { return QCoreApplication::translate("HelpDialog", text, nullptr); };
  HelpDialog->setWindowTitle(tr("Help"));
  boldMessageLabel->setText(tr("Bold Message"));
  messageLabel->setText(tr("Normal Message"));
  linkLabel->setText(tr("Link for the help"));
  okButton->setText(tr("OK"));
}

HelpDelegate::HelpDelegate(DispatcherManager* dispatcher, QWidget* parent) : QDialog(parent), m_dispatcher(dispatcher) {
  m_ui.setupUi(this);
  // Removes the title bar's context help button.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // Without a parent this box must not end the program when it closes last.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The page's texts are shown as written; only the link is rich text.
  m_ui.boldMessageLabel->setTextFormat(Qt::PlainText);
  m_ui.messageLabel->setTextFormat(Qt::PlainText);
  // Only the link label is rich text, so the HTML from shown::LinkHtml shows as a link.
  m_ui.linkLabel->setTextFormat(Qt::RichText);
  m_ui.linkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(m_ui.linkLabel, &QLabel::linkActivated, this, &HelpDelegate::openLink);
}

HelpDelegate::~HelpDelegate() = default;

void HelpDelegate::showHelp(const std::string& boldMessage, const std::string& message, const std::string&,
                            const std::string& helpText, const std::string& helpURL) {
  const QString bold = QString::fromStdString(boldMessage);
  m_ui.boldMessageLabel->setText(bold);
  // An empty bold line or message hides its label, so the box shows no blank rows.
  m_ui.boldMessageLabel->setVisible(!bold.isEmpty());

  const QString text = QString::fromStdString(message);
  m_ui.messageLabel->setText(text);
  m_ui.messageLabel->setVisible(!text.isEmpty());

  const QString linkText = QString::fromStdString(helpText);
  const QString url = QString::fromStdString(helpURL);
  m_ui.linkLabel->setText(shown::LinkHtml(url, linkText));
  // The link shows only when both its text and its address are non-empty.
  m_ui.linkLabel->setVisible(!linkText.isEmpty() && !url.isEmpty());

  // Each label's size hint changed with its text and visibility; updating the geometries before
  // adjustSize lets the box shrink or grow to the new content.
  m_ui.boldMessageLabel->updateGeometry();
  m_ui.messageLabel->updateGeometry();
  m_ui.linkLabel->updateGeometry();
  updateGeometry();
  adjustSize();
  // exec blocks until the user closes the box; a caller on another thread waits that long inside
  // its blocking queued call.
  exec();
}

void HelpDelegate::showEvent(QShowEvent* event) {
  // Fixing the size to the one adjustSize gave keeps the user from resizing the box.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setFixedSize(width(), height());
  QDialog::showEvent(event);
}

void HelpDelegate::openLink(const QString& url) { shown::OpenLink(m_dispatcher, url); }
