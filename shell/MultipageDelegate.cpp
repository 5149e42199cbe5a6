/*
 * Builds the page manager dialog's widgets and turns each user action into a bus message, after
 * which the receiver clears and refills the tree through clearPageTree and addPageItem. Each row
 * keeps its page position in Qt::UserRole as the JSON text PositionText writes, and every message
 * that names a page sends that text or an object parsed from it. Around each rebuilding message,
 * listenToCurrentRow(false) switches off the current-row listener and endQuietRebuild restores it,
 * then reloads or clears the head-text editor. Head text is stored for the row being left, before
 * add and duplicate, and on closing; it is loaded on show and after rebuilds.
 */
#include "MultipageDelegate.h"

#include "BusCall.h"
#include "CustomLengthDelegate.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "PagesTreeWidget.h"
#include "ScreenFit.h"
#include "buscodes/ILayoutChooserCodes.h"
#include "buscodes/IMultipageCodes.h"
#include "buscodes/ProjectControllerCodes.h"
#include "interfaces/PageTree.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Every string is looked up in the "PageManagerDialog" translation context, so the form's texts
// and the dialog's messages share one context.
QString Tr(const char* text) { return QCoreApplication::translate("PageManagerDialog", text, nullptr); }

// The length is passed explicitly, so the std::string holds every byte, embedded zero bytes
// included.
std::string Utf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The result is the object PositionText wrote; callers check isObject or read "position" before
// relying on it.
Json::Value ParsePosition(const QString& positionText) { return ParseJson(Utf8(positionText)); }

// The model index of a row (QTreeWidget keeps its own lookup protected).
QModelIndex IndexOf(const QTreeWidget* tree, QTreeWidgetItem* item) {
  // The function recurses up to the top level: a child's index is its row within its parent, taken
  // under the parent's own index.
  QTreeWidgetItem* parent = item->parent();
  // A top-level row is indexed by its place among the tree's top-level items.
  if (!parent) return tree->model()->index(tree->indexOfTopLevelItem(item), 0);
  return tree->model()->index(parent->indexOfChild(item), 0, IndexOf(tree, parent));
}

// The row that stands for a page, found by the position it carries (the
// tree is filled from the project in its order, but may lag behind it).
QTreeWidgetItem* RowAt(const QTreeWidget* tree, const pagetree::Position& position) {
  // The same writer produced every row's stored text, so the same position gives the same string
  // and plain comparison finds the row.
  const QString wanted = QString::fromStdString(MultipageDelegate::PositionText(position));
  // Only two levels are searched, top rows and their direct children, which matches the depth
  // addPageItem builds.
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree->topLevelItem(i);
    if (top->data(0, Qt::UserRole).toString() == wanted) return top;
    for (int j = 0; j < top->childCount(); ++j)
      if (top->child(j)->data(0, Qt::UserRole).toString() == wanted) return top->child(j);
  }
  // A position with no row, for example one the tree has not been refilled with yet, gives null,
  // and callers then leave the selection alone.
  return nullptr;
}

QPushButton* MakeNarrowButton(QDialog* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromUtf8(name));
  // The button is pinned to 40 pixels wide; 16777215 is Qt's largest widget size, so only the
  // width is fixed.
  button->setMinimumSize(QSize(40, 0));
  button->setMaximumSize(QSize(40, 16777215));
  // Without auto-default, a focused button in the dialog does not become the one Enter presses.
  button->setAutoDefault(false);
  return button;
}

QPushButton* MakeWideButton(QDialog* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromUtf8(name));
  // A fixed vertical policy keeps the button at its hinted height; its width follows its text.
  button->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
  button->setMinimumSize(QSize(0, 0));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

void Ui_PageManagerDialog::setupUi(QDialog* PageManagerDialog) {
  if (PageManagerDialog->objectName().isEmpty())
    PageManagerDialog->setObjectName(QString::fromUtf8("PageManagerDialog"));
  // This is only the form's first size; the constructor resizes the dialog to a scaled and bounded
  // size afterwards.
  PageManagerDialog->resize(409, 450);
  verticalLayout = new QVBoxLayout(PageManagerDialog);
  verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

  label = new QLabel(PageManagerDialog);
  label->setObjectName(QString::fromUtf8("label"));
  verticalLayout->addWidget(label);

  pagesTreeWidget = new PagesTreeWidget(PageManagerDialog);
  auto* header = new QTreeWidgetItem();
  header->setText(0, QString::fromUtf8("1"));
  pagesTreeWidget->setHeaderItem(header);
  pagesTreeWidget->setObjectName(QString::fromUtf8("pagesTreeWidget"));
  pagesTreeWidget->setAcceptDrops(true);
  pagesTreeWidget->setStyleSheet(QString());
  pagesTreeWidget->setDragEnabled(true);
  // The tree moves rows within itself; PagesTreeWidget reports each drop through itemDropped,
  // which the constructor turns into a move message.
  pagesTreeWidget->setDragDropMode(QAbstractItemView::InternalMove);
  pagesTreeWidget->setAlternatingRowColors(true);
  pagesTreeWidget->setSelectionBehavior(QAbstractItemView::SelectItems);
  pagesTreeWidget->setIconSize(screenfit::Scaled(PageManagerDialog, QSize(9, 12)));
  pagesTreeWidget->setAnimated(true);
  pagesTreeWidget->header()->setVisible(false);
  verticalLayout->addWidget(pagesTreeWidget);

  hboxLayout = new QHBoxLayout();
  hboxLayout->setSpacing(6);
  hboxLayout->setObjectName(QString::fromUtf8("hboxLayout"));
  hboxLayout->setContentsMargins(0, 0, 0, 0);
  addPushButton = MakeNarrowButton(PageManagerDialog, "addPushButton");
  // The constructor also hides this button, so adding from the dialog goes through the Add Blank
  // Layout button.
  addPushButton->setEnabled(false);
  hboxLayout->addWidget(addPushButton);
  removePushButton = MakeNarrowButton(PageManagerDialog, "removePushButton");
  hboxLayout->addWidget(removePushButton);
  spacerItem = new QSpacerItem(50, 31, QSizePolicy::Expanding, QSizePolicy::Minimum);
  hboxLayout->addItem(spacerItem);
  addBlankPushButton = MakeWideButton(PageManagerDialog, "addBlankPushButton");
  hboxLayout->addWidget(addBlankPushButton);
  duplicatePushButton = MakeWideButton(PageManagerDialog, "duplicatePushButton");
  hboxLayout->addWidget(duplicatePushButton);
  verticalLayout->addLayout(hboxLayout);

  label_2 = new QLabel(PageManagerDialog);
  label_2->setObjectName(QString::fromUtf8("label_2"));
  verticalLayout->addWidget(label_2);

  headerContentText = new QTextEdit(PageManagerDialog);
  headerContentText->setObjectName(QString::fromUtf8("headerContentText"));
  verticalLayout->addWidget(headerContentText);

  horizontalLayout = new QHBoxLayout();
  horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
  // A margin of -1 keeps the style's default on the left, right and bottom, while the top margin
  // is zero.
  horizontalLayout->setContentsMargins(-1, 0, -1, -1);
  horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
  horizontalLayout->addItem(horizontalSpacer);
  okButton = new QPushButton(PageManagerDialog);
  okButton->setObjectName(QString::fromUtf8("okButton"));
  okButton->setMinimumSize(QSize(85, 0));
  okButton->setAutoDefault(false);
  horizontalLayout->addWidget(okButton);
  verticalLayout->addLayout(horizontalLayout);
  // The list of pages gets twice the room of the header text.
  verticalLayout->setStretch(1, 2);
  verticalLayout->setStretch(4, 1);

  retranslateUi(PageManagerDialog);
  // This connection is made before the constructor links OK to closeButton, so a click runs accept
  // first and closeButton next.
  QObject::connect(okButton, SIGNAL(clicked()), PageManagerDialog, SLOT(accept()));
  QMetaObject::connectSlotsByName(PageManagerDialog);
}

void Ui_PageManagerDialog::retranslateUi(QDialog* PageManagerDialog) {
  PageManagerDialog->setWindowTitle(Tr("Layouts"));
  label->setText(Tr("Drag and drop to reorder the position of your layouts."));
  addPushButton->setText(Tr("+"));
  removePushButton->setText(Tr("-"));
  addBlankPushButton->setText(Tr("Add Blank Layout"));
  duplicatePushButton->setText(Tr("Duplicate Layout"));
  label_2->setText(
      Tr("<html><head/><body><p>Add your &lt;head&gt; content for the selected page on export/publish:</p></body>"
         "</html>"));
  okButton->setText(Tr("OK"));
}

MultipageDelegate::MultipageDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  m_ui.setupUi(this);
  m_renameGuard = false;
  // This removes the title bar's context-help button.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  m_ui.pagesTreeWidget->setItemDelegateForColumn(0, new CustomLengthDelegate(this));
  connect(m_ui.okButton, SIGNAL(clicked()), this, SLOT(closeButton()));
  connect(m_ui.addPushButton, SIGNAL(clicked()), this, SLOT(addPageButton()));
  connect(m_ui.removePushButton, SIGNAL(clicked()), this, SLOT(removePageButton()));
  connect(m_ui.addBlankPushButton, SIGNAL(clicked()), this, SLOT(addBlankPageButton()));
  connect(m_ui.duplicatePushButton, SIGNAL(clicked()), this, SLOT(duplicatePageButton()));
  // itemChanged fires for any change to a row already in the tree, which is why addPageItem sets
  // everything before inserting and itemChangeName swallows its own reset.
  connect(m_ui.pagesTreeWidget, SIGNAL(itemChanged(QTreeWidgetItem*, int)), this,
          SLOT(itemChangeName(QTreeWidgetItem*)));
  connect(m_ui.pagesTreeWidget, SIGNAL(itemDropped(QString, QString)), this, SLOT(itemDropped(QString, QString)));
  QPalette palette = m_ui.pagesTreeWidget->palette();
  // Alternate rows are painted in a fixed light blue in every palette state.
  palette.setBrush(QPalette::All, QPalette::AlternateBase, QBrush(QColor(209, 226, 242), Qt::SolidPattern));
  m_ui.pagesTreeWidget->setPalette(palette);
  // Pasted text arrives as plain text, matching the toPlainText that storeHeaderContent sends.
  m_ui.headerContentText->setAcceptRichText(false);
  m_ui.addPushButton->hide();
  // An empty question installs the default message box.
  setChildrenQuestion(ChildrenQuestion());
  // Laid out for 96 DPI with room for eight pages in the list; it grows
  // with the screen, within the screen.
  resize(screenfit::Bounded(this, screenfit::Scaled(this, QSize(409, 600))));
}

MultipageDelegate::~MultipageDelegate() = default;

void MultipageDelegate::setChildrenQuestion(ChildrenQuestion question) {
  // The default box returns the StandardButton as an int, so removePageButton can compare the
  // answer with QMessageBox::Yes and No; NoButton lets Qt choose the default button.
  m_childrenQuestion = question ? std::move(question) : [](QWidget* parent) {
    return static_cast<int>(QMessageBox::question(
        parent, Tr("Warning"),
        Tr("This layout children will we removed. Do you want to delete the layout and keep its children?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton));
  };
}

std::string MultipageDelegate::PositionText(const std::vector<int>& position) {
  Json::Value object(Json::objectValue);
  // For example, {1,0} becomes {"position":[1,0]}.
  object["position"] = pagetree::PositionToJson(position);
  return WriteJson(object);
}

void MultipageDelegate::run() {
  // When hidden, exec blocks until the dialog closes; a call made while it is open, as from a
  // message the dialog itself sent, only selects the current page.
  if (!isVisible()) {
    exec();
    return;
  }
  showCurrentPage();
}

void MultipageDelegate::showCurrentPage() {
  // The project's settings carry the position of the page being edited.
  const Json::Value model =
      ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectData, project::kSettings));
  pagetree::Position position;
  if (!pagetree::PositionFromJson(json::Member(model, "position"), position)) return;
  QTreeWidgetItem* row = RowAt(m_ui.pagesTreeWidget, position);
  if (!row) return;
  // The row-change listener is off during a rebuild, so making the row current here stores or
  // loads no head text.
  m_ui.pagesTreeWidget->selectionModel()->setCurrentIndex(IndexOf(m_ui.pagesTreeWidget, row),
                                                          QItemSelectionModel::ClearAndSelect);
  m_ui.pagesTreeWidget->scrollToItem(row);
  // endQuietRebuild later loads the head text of this row if it is still selected.
  m_addedRow = row;
}

void MultipageDelegate::clearPageTree() {
  // The pointer is dropped before clear() deletes the rows, so it never points to a deleted item.
  m_addedRow = nullptr;
  m_ui.pagesTreeWidget->clear();
}

void MultipageDelegate::addPageItem(const std::string& name, std::vector<int> position) {
  // Everything is set before the row joins the tree: a change of a row in
  // the tree would read as a rename.
  auto* item = new QTreeWidgetItem();
  item->setText(0, QString::fromStdString(name));
  item->setData(0, Qt::UserRole, QString::fromStdString(PositionText(position)));
  item->setIcon(0, screenfit::Icon(QStringLiteral(":/tools/core/resources/iconpage.png")));
  // Rows 35 pixels (at 96 DPI) taller than the item's own hint. A new item
  // has none (-1 x -1), and Qt drops a hint with a negative width, so the
  // width becomes 0 (the single column is as wide as the tree anyway).
  const QSize hint = item->sizeHint(0);
  item->setSizeHint(0, QSize(qMax(hint.width(), 0), hint.height() + screenfit::Scaled(this, 35)));
  Qt::ItemFlags flags = item->flags() | Qt::ItemIsEditable;
  // Sub-pages accept no drops, which keeps the tree two levels deep.
  if (position.size() >= 2) flags &= ~Qt::ItemIsDropEnabled;
  item->setFlags(flags);

  if (position.size() < 2) {
    m_ui.pagesTreeWidget->addTopLevelItem(item);
  } else {
    // Only position[0] chooses the parent: {2,1} goes under the third top-level row. The child is
    // appended, so children must arrive in order, and topLevelItem gives null for an index past
    // the end.
    QTreeWidgetItem* parentRow = position[0] >= 0 ? m_ui.pagesTreeWidget->topLevelItem(position[0]) : nullptr;
    if (!parentRow) {
      // A child whose parent was never listed has no place in the tree.
      delete item;
      return;
    }
    parentRow->addChild(item);
  }
  // Every row shows expanded. Each row is marked as it comes: expanding
  // the whole tree at every row made a fill of many pages grow with their
  // square.
  item->setExpanded(true);
}

void MultipageDelegate::setHeaderContent(const std::string& content) {
  m_ui.headerContentText->setPlainText(QString::fromStdString(content));
}

QTreeWidgetItem* MultipageDelegate::firstSelected() const {
  const QList<QTreeWidgetItem*> selected = m_ui.pagesTreeWidget->selectedItems();
  // The tree keeps Qt's default single selection, so this is the one selected row, or null when
  // nothing is selected.
  return selected.isEmpty() ? nullptr : selected.first();
}

void MultipageDelegate::storeHeaderContent(const QString& positionText) {
  Json::Value params = ParsePosition(positionText);
  // Text that does not parse to an object sends nothing.
  if (!params.isObject()) return;
  params["content"] = Utf8(m_ui.headerContentText->toPlainText());
  BusCall(m_dispatcher, multipage::kId, multipage::kSetPageHeaderContent, params);
}

void MultipageDelegate::storeSelected() {
  // A disabled editor shows "No page selected", which is no page's text.
  QTreeWidgetItem* row = firstSelected();
  if (row && m_ui.headerContentText->isEnabled()) storeHeaderContent(row->data(0, Qt::UserRole).toString());
}

void MultipageDelegate::loadHeaderContent(const QString& positionText) {
  // The editor is enabled before the request, so later store calls treat its text as this page's.
  m_ui.headerContentText->setEnabled(true);
  BusCall(m_dispatcher, multipage::kId, multipage::kEditPageHeaderContent, Utf8(positionText));
}

void MultipageDelegate::listenToCurrentRow(bool listen) {
  QItemSelectionModel* selection = m_ui.pagesTreeWidget->selectionModel();
  // Only our own connection: the view itself also follows the current row.
  disconnect(selection, SIGNAL(currentChanged(QModelIndex, QModelIndex)), this,
             SLOT(itemSelectionModelChanged(QModelIndex, QModelIndex)));
  if (listen)
    connect(selection, SIGNAL(currentChanged(QModelIndex, QModelIndex)), this,
            SLOT(itemSelectionModelChanged(QModelIndex, QModelIndex)));
}

void MultipageDelegate::endQuietRebuild(bool resetEditor) {
  listenToCurrentRow(true);
  // The row is taken and cleared before any loading, so the next rebuild starts without it.
  QTreeWidgetItem* added = m_addedRow;
  m_addedRow = nullptr;
  // When the message failed, as with a delete that did not succeed, the editor is left as it was.
  if (!resetEditor) return;
  if (added && firstSelected() == added)
    loadHeaderContent(added->data(0, Qt::UserRole).toString());
  else
    itemSelectionModelChanged(QModelIndex(), QModelIndex());
}

void MultipageDelegate::addFlow(int layoutMessage) {
  listenToCurrentRow(false);
  std::string position;
  // The position text is read before storeSelected, and the row pointer is not used after the
  // message, because the rebuild may delete it.
  if (QTreeWidgetItem* row = firstSelected()) {
    const QString text = row->data(0, Qt::UserRole).toString();
    storeSelected();
    position = Utf8(text);
  } else {
    // With nothing selected, the new page goes after the last top-level row: with three rows this
    // sends {"position":[3]}.
    position = PositionText({m_ui.pagesTreeWidget->topLevelItemCount()});
  }
  BusCall(m_dispatcher, layoutchooser::kId, layoutMessage, position);
  endQuietRebuild(true);
}

void MultipageDelegate::addPageButton() { addFlow(layoutchooser::kShowLayoutChooser); }

void MultipageDelegate::addBlankPageButton() { addFlow(layoutchooser::kAddBlankLayout); }

void MultipageDelegate::removePageButton() {
  QTreeWidgetItem* row = firstSelected();
  if (!row) {
    ShowEditorAlert(m_dispatcher, Utf8(Tr("Please select a layout to delete...")), Utf8(Tr("OK")));
    return;
  }
  Json::Value params = ParsePosition(row->data(0, Qt::UserRole).toString());
  if (row->childCount() > 0) {
    // The question is asked only when the row has sub-pages; a page without children is deleted
    // with no question.
    const int answer = m_childrenQuestion(this);
    // No deletes the sub-pages too and Yes keeps them; Cancel or any other answer, such as closing
    // the box, deletes nothing.
    if (answer == QMessageBox::No) {
      params["deleteChildren"] = true;
    } else if (answer != QMessageBox::Yes) {
      return;
    }
  }
  listenToCurrentRow(false);
  const Json::Value reply = ParseJson(BusCall(m_dispatcher, multipage::kId, multipage::kDeletePage, params));
  // The editor is reset only when the reply reports success.
  endQuietRebuild(json::GetBool(reply, "success"));
}

void MultipageDelegate::duplicatePageButton() {
  QTreeWidgetItem* row = firstSelected();
  if (!row) {
    ShowEditorAlert(m_dispatcher, Utf8(Tr("Please select a layout to duplicate...")), Utf8(Tr("OK")));
    return;
  }
  // The position is copied before the rebuild, which may delete the row.
  const std::string position = Utf8(row->data(0, Qt::UserRole).toString());
  storeSelected();
  listenToCurrentRow(false);
  BusCall(m_dispatcher, multipage::kId, multipage::kDuplicatePage, position);
  endQuietRebuild(true);
}

// Closing itself is done by accept, which setupUi connected to the same click.
void MultipageDelegate::closeButton() { storeSelected(); }

void MultipageDelegate::reject() {
  storeSelected();
  QDialog::reject();
}

void MultipageDelegate::itemChangeName(QTreeWidgetItem* item) {
  // The guard swallows exactly one change: the one made by restoring the kept name below.
  if (m_renameGuard) {
    m_renameGuard = false;
    return;
  }
  if (!item) return;
  // Any editor still open on the cell is closed.
  m_ui.pagesTreeWidget->closePersistentEditor(item, 0);
  Json::Value params = ParsePosition(item->data(0, Qt::UserRole).toString());
  if (!params.isObject()) return;
  params["name"] = Utf8(item->text(0));
  const Json::Value reply = ParseJson(BusCall(m_dispatcher, multipage::kId, multipage::kRenamePage, params));
  // On success the row is not touched again, since the rebuild may already have deleted it.
  if (json::GetBool(reply, "success")) return;  // the receiver rebuilds the tree
  const QString kept = QString::fromStdString(json::GetString(reply, "name"));
  // Put back the name the page keeps; the change this makes is ours. An
  // unchanged text makes no change, so nothing is left to swallow then.
  if (!kept.isEmpty() && kept != item->text(0)) {
    m_renameGuard = true;
    item->setText(0, kept);
  }
}

void MultipageDelegate::itemDropped(QString oldPosition, QString newPosition) {
  Json::Value params(Json::objectValue);
  // Only the position arrays are sent, under "initial_pos" and "new_pos", taken from the texts of
  // the row before and after the drop.
  params["initial_pos"] = json::Member(ParsePosition(oldPosition), "position");
  params["new_pos"] = json::Member(ParsePosition(newPosition), "position");
  // The tree has already moved the row itself; the rebuild that follows replaces it with the
  // project's order.
  listenToCurrentRow(false);
  BusCall(m_dispatcher, multipage::kId, multipage::kMovePage, params);
  endQuietRebuild(true);
}

void MultipageDelegate::itemSelectionModelChanged(QModelIndex current, QModelIndex previous) {
  // The text is stored only when the editor holds a page's text and the dialog is shown.
  if (previous.isValid() && m_ui.headerContentText->isEnabled() && isVisible())
    storeHeaderContent(previous.data(Qt::UserRole).toString());
  if (current.isValid()) {
    loadHeaderContent(current.data(Qt::UserRole).toString());
    return;
  }
  // Disabling the editor also keeps storeSelected and later row changes from saving this
  // placeholder as page text.
  m_ui.headerContentText->setPlainText(Tr("No page selected"));
  m_ui.headerContentText->setEnabled(false);
}

void MultipageDelegate::showEvent(QShowEvent* event) {
  // The listener is off while the opening row is chosen, so choosing it stores no text under the
  // wrong page.
  listenToCurrentRow(false);
  // The size the dialog opens with is fixed, so the user cannot resize it.
  setFixedSize(width(), height());

  PagesTreeWidget* tree = m_ui.pagesTreeWidget;
  QItemSelectionModel* selection = tree->selectionModel();
  // An empty request returns the project's "pages" as well as the "position" being edited.
  const Json::Value model = ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectData, std::string()));
  const Json::Value& pages = json::Member(model, "pages");
  auto isPage = [&pages](const Json::Value& position, pagetree::Position& out) {
    // A position counts only if it parses and names a page that still exists in "pages".
    return pagetree::PositionFromJson(position, out) && pagetree::IsValidPosition(pages, out);
  };
  // The dialog opens on the page being edited; without one, on the row
  // still selected from the last time, if that page is still there.
  QTreeWidgetItem* row = nullptr;
  pagetree::Position position;
  if (isPage(json::Member(model, "position"), position)) row = RowAt(tree, position);
  if (!row) {
    row = firstSelected();
    if (row && !isPage(json::Member(ParsePosition(row->data(0, Qt::UserRole).toString()), "position"), position))
      row = nullptr;
  }
  if (row) {
    // The row also becomes current, so leaving it later stores its text.
    selection->setCurrentIndex(IndexOf(tree, row), QItemSelectionModel::ClearAndSelect);
    loadHeaderContent(row->data(0, Qt::UserRole).toString());
  } else {
    const QModelIndex first = tree->model()->index(0, 0);
    selection->clearSelection();
    if (first.isValid()) {
      // With no row chosen, the first top-level row becomes current; the selection was already
      // cleared, so Select is enough.
      selection->setCurrentIndex(first, QItemSelectionModel::Select);
      loadHeaderContent(first.data(Qt::UserRole).toString());
    } else {
      // In an empty tree the editor shows the placeholder and is disabled.
      itemSelectionModelChanged(QModelIndex(), QModelIndex());
    }
  }
  // The listener is reconnected before the base show, so row changes made by the user are followed
  // from then on.
  listenToCurrentRow(true);
  QDialog::showEvent(event);
}
