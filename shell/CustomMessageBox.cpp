#include "CustomMessageBox.h"

#include "ScreenFit.h"
#include "ShownText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSpacerItem>
#include <QWindow>

#include <algorithm>
#include <utility>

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
  fitToScreen();
}

namespace {

// Where the longest run of the text without a blank starts and ends: a
// path or a name, whose middle says the least.
std::pair<int, int> LongestRun(const QString& text) {
  std::pair<int, int> longest(0, 0);
  int start = 0;
  for (int i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text.at(i).isSpace()) continue;
    if (i - start > longest.second - longest.first) longest = {start, i};
    start = i + 1;
  }
  return longest;
}

}  // namespace

void CustomMessageBox::fitToScreen() {
  const QRect area = screenfit::AvailableArea(this);
  if (area.isEmpty()) return;
  const QWindow* handle = windowHandle();
  const QMargins frame = handle ? handle->frameMargins() : QMargins();
  // Before the first showing the frame is not known yet: room for a title
  // bar all the same.
  const int room = area.height() - std::max(frame.top() + frame.bottom(), screenfit::Scaled(this, 40));
  if (height() <= room) return;
  // QMessageBox sizes itself to each new text: the text is shortened in the
  // middle of its longest run, then in its own middle, until it fits. The
  // informative text, when there is one, before the text.
  using Setter = void (QMessageBox::*)(const QString&);
  const auto shorten = [this, room](const QString& text, Setter set) {
    const auto fits = [this, room, set](const QString& t) {
      (this->*set)(t);
      return height() <= room;
    };
    const std::pair<int, int> run = LongestRun(text);
    QString out = shown::ShortenedToFit(text, fits, run.first, run.second);
    if (!fits(out)) out = shown::ShortenedToFit(out, fits);
    (this->*set)(out);
  };
  if (!informativeText().isEmpty()) shorten(informativeText(), &QMessageBox::setInformativeText);
  if (height() > room) shorten(text(), &QMessageBox::setText);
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
