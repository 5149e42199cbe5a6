// The page tree of the page manager. Each item is a page: column 0 shows its
// name, its Qt::UserRole data in column 0 is the JSON text {"position": [i]}
// or {"position": [i, j]}. Dragging a page onto, above or below another one
// emits itemDropped with the old and the new position; the tree itself is
// not changed here (the owner moves the page in the project and rebuilds).
//
// Threads: GUI thread only.
#pragma once

#include <QTreeWidget>

#include <vector>

class PagesTreeWidget : public QTreeWidget {
  Q_OBJECT

 public:
  explicit PagesTreeWidget(QWidget* parent = nullptr);

  QStringList mimeTypes() const override;

  // Where a dragged page goes. target is the position of the page under the
  // drop point (empty: below the last item, the end of the top level). On an
  // item the page becomes the target's last child; above or below it takes
  // the target's place. Refused (false): a drop onto the page itself, onto a
  // sub-page, or one that would make a page with sub-pages a sub-page (the
  // tree has two levels).
  static bool DropPosition(const std::vector<int>& dragged, bool draggedHasChildren, const std::vector<int>& target,
                           int targetChildCount, bool onItem, int topLevelCount, std::vector<int>& out);

 signals:
  void itemDropped(QString oldPosition, QString newPosition);

 protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override;
  void dropEvent(QDropEvent* event) override;
  // A drop of this tree's own page named name at pos (viewport
  // coordinates), where the last drag move put the drop indicator.
  void dropPage(const QString& name, const QPoint& pos);

 private:
  QTreeWidgetItem* findByName(const QString& name) const;
};
