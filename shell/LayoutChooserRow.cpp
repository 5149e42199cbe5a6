/*
 * The row and both of its labels pass a double click to ApplyLayoutFrom. That function walks up
 * the parent chain from the object it is given and invokes applyLayout on the first object whose
 * meta-object has that method.
 */
#include "LayoutChooserRow.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QPixmap>

LayoutLabel::LayoutLabel(QWidget* parent) : QLabel(parent) {}

// The walk starts at the label's parent, the row, and goes on through the row's own parents.
void LayoutLabel::mouseDoubleClickEvent(QMouseEvent*) { LayoutChooserRow::ApplyLayoutFrom(parent()); }

LayoutChooserRow::LayoutChooserRow(const QString& text, const QString& imagePath, QWidget* parent)
    : QWidget(parent), m_image(new LayoutLabel(this)), m_text(new LayoutLabel(this)) {
  m_image->setGeometry(20, 10, 692, 286);
  m_image->setPixmap(QPixmap(imagePath));
  m_text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  m_text->setText(text);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_text);
  layout->addWidget(m_image);
}

void LayoutChooserRow::mouseDoubleClickEvent(QMouseEvent*) { ApplyLayoutFrom(parent()); }

bool LayoutChooserRow::ApplyLayoutFrom(QObject* start) {
  for (QObject* o = start; o; o = o->parent()) {
    // Only the signature without arguments matches; the result is whether invokeMethod succeeded.
    if (o->metaObject()->indexOfMethod("applyLayout()") >= 0) return QMetaObject::invokeMethod(o, "applyLayout");
  }
  // With no ancestor that has applyLayout(), the double click does nothing.
  return false;
}
