/*
 * Builds the publish-success dialog: two texts, then a row with a caption, a link label and Copy
 * Link. setSuccessUrl keeps the raw address in m_url and shows it escaped, as a link only when
 * platform::IsAllowedWebAddress accepts it. Copy Link copies m_url, and a click on the link opens
 * it after the same check.
 */
#include "PublishSuccessDelegate.h"

#include "platform/DesktopOpen.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

PublishSuccessDelegate::PublishSuccessDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  const char* context = "DialogPublishSuccess";
  setObjectName(QStringLiteral("DialogPublishSuccess"));
  resize(518, 89);
  setWindowTitle(QCoreApplication::translate(context, "Project Successfully Published!"));
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));
  auto* texts = new QVBoxLayout();
  texts->setObjectName(QStringLiteral("verticalLayout_2"));
  auto* first = new QLabel(
      QCoreApplication::translate(context, "Your project has been successfully published and is ready to be used! "),
      this);
  first->setObjectName(QStringLiteral("label"));
  texts->addWidget(first);
  auto* second = new QLabel(QCoreApplication::translate(
                                context, "Click the link below to view your project online or copy the link to share."),
                            this);
  second->setObjectName(QStringLiteral("label_2"));
  second->setWordWrap(true);
  texts->addWidget(second);
  layout->addLayout(texts);
  layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* row = new QHBoxLayout();
  row->setObjectName(QStringLiteral("horizontalLayout"));
  auto* caption = new QLabel(QCoreApplication::translate(context, "Link to project:"), this);
  caption->setObjectName(QStringLiteral("label_4"));
  row->addWidget(caption);
  // Shown until setSuccessUrl replaces the text.
  m_link = new QLabel(QStringLiteral("<a href=\"https://www.marrowby.com/\">www.marrowby.com</a>"), this);
  m_link->setObjectName(QStringLiteral("labelLink"));
  m_link->setTextFormat(Qt::RichText);
  // Links are opened here, after a check of the address.
  m_link->setOpenExternalLinks(false);
  // The link can be activated by mouse or keyboard, but the label's text cannot be selected.
  m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  row->addWidget(m_link);
  m_copy = new QPushButton(QCoreApplication::translate(context, "Copy Link"), this);
  m_copy->setObjectName(QStringLiteral("pushButtonCopyLink"));
  row->addWidget(m_copy);
  row->setStretch(1, 1);
  layout->addLayout(row);
  layout->setStretch(0, 3);
  layout->setStretch(2, 1);
  QMetaObject::connectSlotsByName(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  connect(m_copy, &QPushButton::clicked, this, &PublishSuccessDelegate::copyLinkURL);
  // With external opening turned off, this connection is the only way a link click opens anything.
  connect(m_link, &QLabel::linkActivated, this, &PublishSuccessDelegate::openLink);
}

PublishSuccessDelegate::~PublishSuccessDelegate() = default;

void PublishSuccessDelegate::setSuccessUrl(const std::string& url) {
  m_url = url;
  const QString text = QString::fromUtf8(url.c_str());
  // Escaping keeps any markup in the address as literal text: an address holding <b> shows those
  // characters rather than bold text.
  const QString escaped = text.toHtmlEscaped();
  // A refused address gets no anchor, so there is nothing to click; when accepted, the same
  // escaped text fills both href and label.
  if (platform::IsAllowedWebAddress(url))
    m_link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(escaped, escaped));
  else
    m_link->setText(escaped);
}

void PublishSuccessDelegate::copyLinkURL() {
  // Copies the raw address as given, whether or not the check accepted it.
  QApplication::clipboard()->setText(QString::fromUtf8(m_url.c_str()), QClipboard::Clipboard);
}

void PublishSuccessDelegate::openLink(const QString&) {
  // The kept address, not the link text: both are the same address.
  if (platform::IsAllowedWebAddress(m_url)) platform::OpenWebAddress(m_url);
}

void PublishSuccessDelegate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Freezes the first laid-out size, so the dialog cannot be resized.
  setFixedSize(width(), height());
}
