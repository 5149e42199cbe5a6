/*
 * Handles drag and drop of pages within the page tree. A drag carries the first selected page's
 * user data and its name as text. A drop that comes from this tree finds the dragged item by that
 * name and computes its new position with DropPosition. It then emits itemDropped with the dragged
 * item's data and the target's data, whose position is replaced by the new one.
 */
#include "PagesTreeWidget.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"

#include <QDataStream>
#include <QDropEvent>
#include <QMimeData>

namespace {

// This is the only type mimeTypes offers, so the view accepts only drags of this type.
const char kPageDragType[] = "application/x-pagedragtype";

// Reads the integer members of the "position" array in the item's JSON user data. A null item or
// unreadable data gives an empty result, and members that are not integers are skipped.
std::vector<int> PositionOf(const QTreeWidgetItem* item) {
  std::vector<int> out;
  if (!item) return out;
  const Json::Value object = ParseJson(item->data(0, Qt::UserRole).toString().toStdString());
  for (const Json::Value& v : json::GetArray(object, "position")) {
    int i = 0;
    if (json::ToInt(v, i)) out.push_back(i);
  }
  return out;
}

// Searches depth-first and returns the first item whose column-0 text equals name, so when names
// repeat, the earliest item wins.
QTreeWidgetItem* FindIn(QTreeWidgetItem* item, const QString& name) {
  if (item->text(0) == name) return item;
  for (int i = 0; i < item->childCount(); ++i) {
    if (QTreeWidgetItem* found = FindIn(item->child(i), name)) return found;
  }
  return nullptr;
}

}  // namespace

PagesTreeWidget::PagesTreeWidget(QWidget* parent) : QTreeWidget(parent) {}

QStringList PagesTreeWidget::mimeTypes() const { return QStringList(QString::fromLatin1(kPageDragType)); }

QMimeData* PagesTreeWidget::mimeData(const QList<QTreeWidgetItem*> items) const {
  if (items.isEmpty()) return nullptr;
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  // Only the first item travels. Its user data goes into the stream and its name into the text
  // that dropEvent reads back.
  stream << items.first()->data(0, Qt::UserRole).toString();
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kPageDragType), bytes);
  data->setText(items.first()->text(0));
  return data;
}

QTreeWidgetItem* PagesTreeWidget::findByName(const QString& name) const {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    if (QTreeWidgetItem* found = FindIn(topLevelItem(i), name)) return found;
  }
  return nullptr;
}

bool PagesTreeWidget::DropPosition(const std::vector<int>& dragged, bool draggedHasChildren,
                                   const std::vector<int>& target, int targetChildCount, bool onItem, int topLevelCount,
                                   std::vector<int>& out) {
  if (target.empty()) {
    // For example, with 3 top-level pages, a drop below the last item gives {3}, which makes the
    // page the new last top-level page.
    out = {topLevelCount};
  } else {
    if (target == dragged) return false;
    out = target;
    if (onItem) {
      // A sub-page cannot take children of its own.
      if (target.size() != 1) return false;
      // For example, a drop onto page {1} that has 2 children gives {1, 2}, which makes the page
      // its last child.
      out.push_back(targetChildCount);
    }
  }
  // Positions deeper than two levels are refused.
  if (out.size() > 2) return false;
  // A page with sub-pages stays at the top level.
  if (draggedHasChildren && out.size() != 1) return false;
  return true;
}

void PagesTreeWidget::dropEvent(QDropEvent* event) {
  // A drop from another widget or application is ignored.
  if (qobject_cast<PagesTreeWidget*>(event->source()) != this) {
    event->ignore();
    return;
  }
  // The move happens in the project; the drag must not move the item here.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  dropPage(event->mimeData()->text(), event->pos());
}

void PagesTreeWidget::dropPage(const QString& name, const QPoint& pos) {
  QTreeWidgetItem* target = itemAt(pos);
  QTreeWidgetItem* dragged = findByName(name);
  if (!dragged) return;
  // Without a target, or with the indicator above or below the target, the page takes the target's
  // place or goes to the end.
  const bool onItem = target && dropIndicatorPosition() == QAbstractItemView::OnItem;
  std::vector<int> position;
  if (!DropPosition(PositionOf(dragged), dragged->childCount() > 0, PositionOf(target),
                    target ? target->childCount() : 0, onItem, topLevelItemCount(), position))
    return;
  Json::Value array(Json::arrayValue);
  for (int i : position) array.append(i);
  Json::Value object =
      target ? ParseJson(target->data(0, Qt::UserRole).toString().toStdString()) : Json::Value(Json::objectValue);
  if (!object.isObject()) object = Json::Value(Json::objectValue);
  object["position"] = array;
  emit itemDropped(dragged->data(0, Qt::UserRole).toString(), QString::fromStdString(WriteJson(object)));
}
