#include "CustomMessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSpacerItem>

CustomMessageBox::CustomMessageBox(QWidget* parent)
    : QMessageBox(parent), m_dontShowAgain(new QCheckBox(QStringLiteral("Don't show again"), this)) {
  m_dontShowAgain->setFixedWidth(parent && parent->logicalDpiX() > 144 ? 220 : 175);
  m_dontShowAgain->hide();
  setWindowModality(Qt::WindowModal);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void CustomMessageBox::setMinimumBoxWidth(int width) {
  m_minimumWidth = width;
  placeExtras();
}

void CustomMessageBox::showDontShowAgain() {
  m_dontShowAgain->setChecked(false);
  m_offerDontShow = true;
  placeExtras();
  m_dontShowAgain->show();
}

bool CustomMessageBox::isDontShowAgainChecked() const { return m_dontShowAgain->checkState() != Qt::Unchecked; }

void CustomMessageBox::showEvent(QShowEvent* event) {
  // Before QMessageBox sizes itself from its layout.
  placeExtras();
  QMessageBox::showEvent(event);
}

void CustomMessageBox::placeExtras() {
  QGridLayout* grid = qobject_cast<QGridLayout*>(layout());
  if (!grid) return;
  if (grid != m_placedIn) {
    // A new layout: the old spacer went with the old one.
    m_placedIn = grid;
    m_spacer = nullptr;
    m_extrasRow = grid->rowCount();
  }
  if (m_minimumWidth > 0) {
    if (!m_spacer) {
      m_spacer = new QSpacerItem(m_minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
      grid->addItem(m_spacer, m_extrasRow, 0, 1, grid->columnCount());
    } else {
      m_spacer->changeSize(m_minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
      grid->invalidate();
    }
  }
  if (m_offerDontShow && grid->indexOf(m_dontShowAgain) < 0)
    grid->addWidget(m_dontShowAgain, m_extrasRow, 0, 1, grid->columnCount());
}
