// The page-name editor of the page tree: a line edit that takes at most 35
// characters and commits when editing finishes.
#pragma once

#include <QItemDelegate>

class CustomLengthDelegate : public QItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kMaxNameLength = 35;

  explicit CustomLengthDelegate(QObject* parent = nullptr);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  Q_INVOKABLE void commitAndCloseEditor();
};
