/*
 * Builds the upload-cancel question in code. Yes both accepts the question and runs
 * cancelTransfer, which sends the stop and cancel calls and then closes the transfer dialog given
 * by setTransferDialog. No only rejects.
 */
#include "PublishCancelTransferDelegate.h"

#include "BusCall.h"
#include "PublishTransferDelegate.h"
#include "buscodes/IPublishCodes.h"
#include "buscodes/NetworkControllerCodes.h"

#include <json/value.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

PublishCancelTransferDelegate::PublishCancelTransferDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  setObjectName(QStringLiteral("DialogPublishCancelTransfer"));
  resize(407, 111);
  setWindowTitle(QCoreApplication::translate("DialogPublishCancelTransfer", "Publish Transfer Cancel"));
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));
  auto* row = new QHBoxLayout();
  row->setObjectName(QStringLiteral("horizontalLayout"));
  row->setSpacing(6);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("label_2"));
  icon->setPixmap(QPixmap(QStringLiteral(":/tools/images/cloud_arrow_up_win_32.png")));
  icon->setAlignment(Qt::AlignCenter);
  row->addWidget(icon);
  auto* text = new QLabel(QCoreApplication::translate("DialogPublishCancelTransfer",
                                                      "Are you sure you want to cancel current layout upload?"),
                          this);
  text->setObjectName(QStringLiteral("label"));
  text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(text);
  row->setStretch(1, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout();
  buttons->setObjectName(QStringLiteral("hboxLayout"));
  buttons->setSpacing(6);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addItem(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
  m_yes = new QPushButton(QCoreApplication::translate("DialogPublishCancelTransfer", "Yes"), this);
  m_yes->setObjectName(QStringLiteral("pushButtonYes"));
  m_yes->setAutoDefault(true);
  m_no = new QPushButton(QCoreApplication::translate("DialogPublishCancelTransfer", "No"), this);
  m_no->setObjectName(QStringLiteral("pushButtonNo"));
  m_no->setAutoDefault(true);
  // No is the default button, so Enter keeps the upload running.
  m_no->setDefault(true);
  buttons->addWidget(m_yes);
  buttons->addWidget(m_no);
  layout->addLayout(buttons);
  connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
  QMetaObject::connectSlotsByName(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // Connected after accept, so the question is closed before the cancel calls go out.
  connect(m_yes, &QPushButton::clicked, this, &PublishCancelTransferDelegate::cancelTransfer);
}

PublishCancelTransferDelegate::~PublishCancelTransferDelegate() = default;

void PublishCancelTransferDelegate::cancelTransfer() {
  Json::Value stop(Json::objectValue);
  // This is the payload Publish::StopPublishProgress reads; false selects its failure path, which
  // stops the progress bar and enables Retry.
  stop["success"] = false;
  BusCall(m_dispatcher, publishcodes::kId, publishcodes::kStopPublishProgress, stop);
  BusCall(m_dispatcher, network::kId, network::kCancelUpload, std::string());
  // Closed last because the transfer dialog's closeEvent lets a close through only once Retry is
  // enabled; otherwise it asks this question again. m_transfer is null when setTransferDialog was
  // never called.
  if (m_transfer) m_transfer->close();
}

void PublishCancelTransferDelegate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Freezes the size laid out at first show, so the question cannot be resized.
  setFixedSize(width(), height());
}
