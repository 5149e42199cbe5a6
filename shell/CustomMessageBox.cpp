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
  QGridLayout* grid = qobject_cast<QGridLayout*>(layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                grid->columnCount());
}

void CustomMessageBox::showDontShowAgain() {
  m_dontShowAgain->setChecked(false);
  if (QGridLayout* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(m_dontShowAgain, grid->rowCount() - 1, 0, 1, grid->columnCount());
  m_dontShowAgain->show();
}

bool CustomMessageBox::isDontShowAgainChecked() const { return m_dontShowAgain->checkState() != Qt::Unchecked; }
