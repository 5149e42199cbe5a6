/*
 * Builds the publish transfer dialog: a bold status line, a progress bar, a one-column message
 * table, and Retry and Cancel. startTransfer disables Retry and the main window, and a disabled
 * Retry is what isRunning reports. While running, Cancel, Escape and the close button all go to
 * launchCancel, which asks through the cancel dialog. finishTransfer sets m_finishing so that a
 * successful end closes without asking. Every hide re-enables the main window.
 */
#include "PublishTransferDelegate.h"

#include "BusCall.h"
#include "PublishCancelTransferDelegate.h"
#include "buscodes/IPublishCodes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

PublishTransferDelegate::PublishTransferDelegate(DispatcherManager* dispatcher,
                                                 PublishCancelTransferDelegate* cancelDialog, QWidget* mainWindow,
                                                 QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher), m_cancelDialog(cancelDialog), m_mainWindow(mainWindow) {
  buildForm();
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // One column stretched to full width, and no cell can be edited.
  m_messages->horizontalHeader()->setStretchLastSection(true);
  m_messages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(m_cancel, &QPushButton::clicked, this, &PublishTransferDelegate::launchCancel);
  connect(m_retry, &QPushButton::clicked, this, &PublishTransferDelegate::launchRetry);
}

PublishTransferDelegate::~PublishTransferDelegate() = default;

void PublishTransferDelegate::buildForm() {
  setObjectName(QStringLiteral("DialogPublishTransfer"));
  resize(606, 302);
  setWindowTitle(QCoreApplication::translate("DialogPublishTransfer", "Publish Transfer"));
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));
  layout->setSpacing(6);
  layout->setContentsMargins(6, 6, 6, 6);
  m_message = new QLabel(QCoreApplication::translate("DialogPublishTransfer", "Publish Messages"), this);
  m_message->setObjectName(QStringLiteral("labelMessage"));
  QFont bold = m_message->font();
  bold.setWeight(75);
  m_message->setFont(bold);
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setTextFormat(Qt::PlainText);
  layout->addWidget(m_message);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("progressBar"));
  m_progress->setMinimum(0);
  // A range of 0 to 0 makes the bar a busy indicator with no value.
  m_progress->setMaximum(0);
  m_progress->setValue(-1);
  m_progress->setTextVisible(false);
  layout->addWidget(m_progress);
  m_messages = new QTableWidget(this);
  m_messages->setObjectName(QStringLiteral("tableMessages"));
  m_messages->setColumnCount(1);
  m_messages->setShowGrid(true);
  m_messages->setWordWrap(false);
  m_messages->setCornerButtonEnabled(false);
  m_messages->horizontalHeader()->setVisible(false);
  m_messages->horizontalHeader()->setHighlightSections(false);
  m_messages->verticalHeader()->setVisible(false);
  m_messages->verticalHeader()->setHighlightSections(false);
  layout->addWidget(m_messages);
  layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* buttons = new QHBoxLayout();
  buttons->setObjectName(QStringLiteral("hboxLayout"));
  buttons->setSpacing(0);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addItem(new QSpacerItem(131, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  m_retry = new QPushButton(QCoreApplication::translate("DialogPublishTransfer", "Retry"), this);
  m_retry->setObjectName(QStringLiteral("pushButtonRetry"));
  m_cancel = new QPushButton(QCoreApplication::translate("DialogPublishTransfer", "Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("pushButtonCancel"));
  buttons->addWidget(m_retry);
  buttons->addWidget(m_cancel);
  buttons->setStretch(0, 1);
  layout->addLayout(buttons);
  QMetaObject::connectSlotsByName(this);
}

// Only startTransfer disables Retry and only enableRetryButton enables it, so after a success,
// which leaves Retry disabled, this still reports running.
bool PublishTransferDelegate::isRunning() const { return !m_retry->isEnabled(); }

void PublishTransferDelegate::startTransfer() {
  m_message->setText(QString());
  m_messages->clearContents();
  m_messages->setRowCount(0);
  // Restores the 0 to 0 busy range that stopProgressBar changed to -1 to 0.
  m_progress->setMaximum(0);
  m_progress->setMinimum(0);
  m_retry->setEnabled(false);
  m_cancel->setEnabled(true);
  // The main window stays disabled until this dialog hides or closes.
  if (m_mainWindow) m_mainWindow->setEnabled(false);
}

// A range of -1 to 0 is no longer the 0 to 0 busy range, so the busy animation stops.
void PublishTransferDelegate::stopProgressBar() { m_progress->setMinimum(-1); }

void PublishTransferDelegate::enableRetryButton() { m_retry->setEnabled(true); }

void PublishTransferDelegate::launchRetry() {
  BusCall(m_dispatcher, publishcodes::kId, publishcodes::kStartPublish, std::string());
}

void PublishTransferDelegate::launchCancel() {
  if (isRunning()) {
    // exec is modal, so this returns only after the user answers; a Yes there closes this dialog
    // through cancelTransfer.
    if (m_cancelDialog) m_cancelDialog->exec();
    return;
  }
  // When not running, any open question is closed along with this dialog.
  if (m_cancelDialog && m_cancelDialog->isActiveWindow()) m_cancelDialog->close();
  close();
}

void PublishTransferDelegate::reject() {
  // Escape: the same as Cancel, so a running upload is never left
  // unconfirmed behind a hidden dialog.
  launchCancel();
}

void PublishTransferDelegate::setMessageProgress(const std::string& text) {
  m_message->setText(QString::fromUtf8(text.c_str()));
}

void PublishTransferDelegate::setNotification(const std::string& text) {
  if (text.empty()) return;
  // Rows are appended at the bottom and scrolled to, so the newest notification is the one in
  // view; empty text adds no row.
  const int row = m_messages->rowCount();
  m_messages->insertRow(row);
  m_messages->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(text.c_str())));
  m_messages->verticalScrollBar()->setValue(m_messages->verticalScrollBar()->maximum());
}

void PublishTransferDelegate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  setFixedSize(width(), height());
}

void PublishTransferDelegate::finishTransfer() {
  // Without this flag, closeEvent would see Retry still disabled and ask about cancelling instead
  // of closing.
  m_finishing = true;
  close();
  m_finishing = false;
}

void PublishTransferDelegate::closeEvent(QCloseEvent* event) {
  if (isRunning() && !m_finishing) {
    // A running upload stops only with the user's consent.
    event->ignore();
    launchCancel();
    return;
  }
  if (m_mainWindow) m_mainWindow->setEnabled(true);
  event->accept();
  // Ends an exec started by ShowTransferDialog with the Rejected result.
  done(QDialog::Rejected);
}

void PublishTransferDelegate::hideEvent(QHideEvent* event) {
  // Also covers hides that do not pass through closeEvent.
  if (m_mainWindow) m_mainWindow->setEnabled(true);
  QDialog::hideEvent(event);
}
