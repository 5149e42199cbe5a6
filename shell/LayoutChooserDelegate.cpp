/*
 * Ui_DialogLayoutChooser builds the chooser's list and buttons, and the delegate keeps one list
 * item per layout file name. addLayoutRow finds or makes the item, and fillRow stores the project
 * path and file name as item data while queuing the descriptor in m_unbuilt. buildRows turns that
 * queue into LayoutChooserRow widgets when the dialog shows, or at once while it is visible. Apply
 * reads the first selected item's project path and makes three bus calls in order before closing.
 * Import runs the receiver's file dialog and scrolls to the result.
 */
#include "LayoutChooserDelegate.h"

#include "BusCall.h"
#include "CustomMessageBox.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "LayoutChooserRow.h"
#include "ShownText.h"
#include "buscodes/ILayoutChooserCodes.h"
#include "buscodes/IWireframeChooserCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Item data roles: the project path to open, and the file name that identifies the row.
constexpr int kProjectRole = Qt::UserRole;
constexpr int kFileNameRole = Qt::UserRole + 1;

QString Tr(const char* text) { return QCoreApplication::translate("DialogLayoutChooser", text, nullptr); }

}  // namespace

void Ui_DialogLayoutChooser::setupUi(QDialog* DialogLayoutChooser) {
  if (DialogLayoutChooser->objectName().isEmpty())
    DialogLayoutChooser->setObjectName(QString::fromUtf8("DialogLayoutChooser"));
  DialogLayoutChooser->resize(400, 300);
  verticalLayout = new QVBoxLayout(DialogLayoutChooser);
  verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

  listWidgetLayoutChooser = new QListWidget(DialogLayoutChooser);
  listWidgetLayoutChooser->setObjectName(QString::fromUtf8("listWidgetLayoutChooser"));
  listWidgetLayoutChooser->setEditTriggers(QAbstractItemView::SelectedClicked);
  verticalLayout->addWidget(listWidgetLayoutChooser);

  hboxLayout = new QHBoxLayout();
  hboxLayout->setSpacing(6);
  hboxLayout->setObjectName(QString::fromUtf8("hboxLayout"));
  hboxLayout->setContentsMargins(0, 0, 0, 0);
  importLayoutPushButton = new QPushButton(DialogLayoutChooser);
  importLayoutPushButton->setObjectName(QString::fromUtf8("importLayoutPushButton"));
  importLayoutPushButton->setSizePolicy(QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed));
  importLayoutPushButton->setMinimumSize(QSize(100, 0));
  hboxLayout->addWidget(importLayoutPushButton);
  spacerItem = new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum);
  hboxLayout->addItem(spacerItem);
  pushButtonApply = new QPushButton(DialogLayoutChooser);
  pushButtonApply->setObjectName(QString::fromUtf8("pushButtonApply"));
  hboxLayout->addWidget(pushButtonApply);
  cancelButton = new QPushButton(DialogLayoutChooser);
  cancelButton->setObjectName(QString::fromUtf8("cancelButton"));
  hboxLayout->addWidget(cancelButton);
  verticalLayout->addLayout(hboxLayout);

  retranslateUi(DialogLayoutChooser);
  // Cancel rejects here; Apply and Import are connected in the delegate's constructor.
  QObject::connect(cancelButton, SIGNAL(clicked()), DialogLayoutChooser, SLOT(reject()));
  // As the default button, Apply answers Enter.
  pushButtonApply->setDefault(true);
  QMetaObject::connectSlotsByName(DialogLayoutChooser);
}

void Ui_DialogLayoutChooser::retranslateUi(QDialog* DialogLayoutChooser) {
  DialogLayoutChooser->setWindowTitle(Tr("New Page"));
  importLayoutPushButton->setText(Tr("Import Layout"));
  pushButtonApply->setText(Tr("Apply"));
  cancelButton->setText(Tr("Cancel"));
}

LayoutChooserDelegate::LayoutChooserDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  m_ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // The icon size matches each row's size hint set in fillRow.
  m_ui.listWidgetLayoutChooser->setIconSize(QSize(722, 286));
  m_ui.listWidgetLayoutChooser->setViewMode(QListView::ListMode);
  QFile styles(QStringLiteral(":/tools/qss/layoutchooserstyles.qss"));
  // A style sheet resource that cannot be opened leaves the list unstyled.
  if (styles.open(QIODevice::ReadOnly))
    m_ui.listWidgetLayoutChooser->setStyleSheet(QString::fromUtf8(styles.readAll()));
  connect(m_ui.pushButtonApply, SIGNAL(clicked()), this, SLOT(applyLayout()));
  connect(m_ui.importLayoutPushButton, SIGNAL(clicked()), this, SLOT(importLayout()));
  // Installs the default warning box, as setWarningBox does for any empty box.
  setWarningBox(WarningBox());
}

LayoutChooserDelegate::~LayoutChooserDelegate() = default;

void LayoutChooserDelegate::setWarningBox(WarningBox box) {
  // A given box is used as is; an empty one falls back to a modal CustomMessageBox, at least 400
  // wide, with only OK. The icon arrives as an int and is cast back to QMessageBox::Icon.
  m_warningBox = box ? std::move(box) : [](int icon, const QString& text, const QString& informative) {
    CustomMessageBox message(nullptr);
    message.setMinimumBoxWidth(400);
    message.setWindowTitle(Tr("Layout Chooser"));
    message.setIcon(static_cast<QMessageBox::Icon>(icon));
    message.setText(text);
    message.setInformativeText(informative);
    message.setStandardButtons(QMessageBox::Ok);
    message.exec();
  };
}

QListWidgetItem* LayoutChooserDelegate::rowOf(const QString& fileName) const {
  // A linear search over all items; the first item with that file name is returned.
  for (int i = 0; i < m_ui.listWidgetLayoutChooser->count(); ++i) {
    QListWidgetItem* item = m_ui.listWidgetLayoutChooser->item(i);
    if (item->data(kFileNameRole).toString() == fileName) return item;
  }
  return nullptr;
}

void LayoutChooserDelegate::fillRow(QListWidgetItem* item, const QString& fileName, const LayoutDescriptor& layout) {
  item->setData(kProjectRole, QString::fromStdString(layout.project));
  item->setData(kFileNameRole, fileName);
  item->setSizeHint(QSize(722, 286));
  item->setToolTip(shown::ToolTip(QString::fromStdString(layout.layout_description)));
  // The library is read at start; nobody sees the rows until the dialog is
  // opened, so their widgets and pictures wait until then.
  m_unbuilt[fileName] = layout;
  // The same file name added again before building replaces its queued descriptor, so only the
  // last one is built. While the dialog is open, a new or renewed row is built at once.
  if (isVisible()) buildRows();
}

void LayoutChooserDelegate::buildRows() {
  std::map<QString, LayoutDescriptor> rows;
  // Swapping empties m_unbuilt before the loop, so each queued row is built once and any row added
  // during the build waits for the next call.
  rows.swap(m_unbuilt);
  for (const auto& entry : rows) {
    QListWidgetItem* item = rowOf(entry.first);
    // A queued name whose item is gone is skipped.
    if (!item) continue;
    const LayoutDescriptor& layout = entry.second;
    auto* row =
        new LayoutChooserRow(QString::fromStdString(layout.layout_name), QString::fromStdString(layout.layout_image));
    row->textLabel()->setTextFormat(Qt::PlainText);
    row->textLabel()->setWordWrap(true);
    row->imageLabel()->setTextFormat(Qt::PlainText);
    // A path that QPixmap could not load leaves a null pixmap; the label then shows a centred
    // notice in its place.
    if (row->imageLabel()->pixmap(Qt::ReturnByValue).isNull()) {
      row->imageLabel()->setAlignment(Qt::AlignCenter);
      row->imageLabel()->setText(Tr("No preview available"));
    }
    // A renewed row's earlier widget is replaced by the new one.
    m_ui.listWidgetLayoutChooser->setItemWidget(item, row);
  }
}

void LayoutChooserDelegate::addLayoutRow(const std::string& fileName, const LayoutDescriptor& layout) {
  const QString key = QString::fromStdString(fileName);
  QListWidgetItem* item = rowOf(key);
  // An unknown file name gets a new item appended to the list; a known one reuses its item.
  if (!item) item = new QListWidgetItem(m_ui.listWidgetLayoutChooser);
  fillRow(item, key, layout);
}

void LayoutChooserDelegate::applyLayout() {
  const QList<QListWidgetItem*> selected = m_ui.listWidgetLayoutChooser->selectedItems();
  if (selected.isEmpty()) {
    // With no selection there is only a warning, and nothing is sent.
    m_warningBox(QMessageBox::Warning, Tr("There was not layout selected"), Tr("Please select a layout to apply..."));
    return;
  }
  // Only the first selected item is applied.
  const QString project = selected.first()->data(kProjectRole).toString();
  // A row without a project path cannot be opened, so nothing is sent.
  if (project.isEmpty()) {
    m_warningBox(QMessageBox::Question, Tr("We apologize"), Tr("No open path found for selected layout"));
    return;
  }
  Json::Value params(Json::objectValue);
  params["path"] = project.toStdString();
  // Order matters: the layout opens first, then the project data read after it goes to the
  // wireframe chooser, then the dialog closes.
  BusCall(m_dispatcher, layoutchooser::kId, layoutchooser::kDoOpenLayoutChooser, params);
  const std::string model = BusCall(m_dispatcher, project::kId, project::kGetProjectData, std::string());
  BusCall(m_dispatcher, wireframechooser::kId, wireframechooser::kSelectWireframe, model);
  close();
}

void LayoutChooserDelegate::importLayout() {
  const Json::Value reply = ParseJson(
      BusCall(m_dispatcher, layoutchooser::kId, layoutchooser::kShowImportLayoutDialog, Json::Value(Json::nullValue)));
  // A cancelled or failed import reply has no path and changes nothing.
  if (!json::HasString(reply, "path")) return;
  // An imported file already in the list is scrolled into view; otherwise the list scrolls to its
  // end, where new items are appended.
  if (QListWidgetItem* item = rowOf(QString::fromStdString(json::GetString(reply, "path")))) {
    m_ui.listWidgetLayoutChooser->scrollToItem(item, QAbstractItemView::EnsureVisible);
    return;
  }
  QScrollBar* bar = m_ui.listWidgetLayoutChooser->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void LayoutChooserDelegate::showEvent(QShowEvent* event) {
  // Rows queued while the dialog was hidden are built before it paints.
  buildRows();
  // The size is fixed at 886 by 652 each time the dialog shows.
  setFixedSize(886, 652);
  // Each opening starts with no selection, so Apply needs a fresh choice.
  m_ui.listWidgetLayoutChooser->clearSelection();
  QDialog::showEvent(event);
}
