/*
 * A page-name editor: a length-limited line edit that commits its text and closes itself when
 * editing finishes.
 */
#include "CustomLengthDelegate.h"

#include <QLineEdit>

CustomLengthDelegate::CustomLengthDelegate(QObject* parent) : QItemDelegate(parent) {}

QWidget* CustomLengthDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* editor = new QLineEdit(parent);
  editor->setMaxLength(kMaxNameLength);
  connect(editor, &QLineEdit::editingFinished, this, &CustomLengthDelegate::commitAndCloseEditor);
  return editor;
}

// sender() is the line edit whose editingFinished fired. Its text is committed before the close.
void CustomLengthDelegate::commitAndCloseEditor() {
  auto* editor = qobject_cast<QLineEdit*>(sender());
  if (!editor) return;
  emit commitData(editor);
  emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
