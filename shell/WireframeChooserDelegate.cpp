/*
 * Runs the chooser dialog: a list in icon mode whose entries hold their file path as user data, a
 * slider from 1 to kMaxScale that sets the picture and font size, and buttons to import or close.
 * AddOrUpdateWireframe queues each entry's picture in m_iconless, and buildIcons makes the
 * reflected icons only once the dialog is visible, after which FitGrid sizes the cells. A click
 * sends the selected path as an open-file bus call, and an import asks the bus for the dialog and
 * scrolls to the entry that comes back. closeWith makes the dialog close when another window
 * hides.
 */
#include "WireframeChooserDelegate.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "ScreenFit.h"
#include "ShownText.h"
#include "buscodes/IWireframeChooserCodes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

constexpr int kMaxScale = 4;

// The button shows only its icon and never takes focus. It is not auto-default, so it never
// becomes the dialog's default button. Its icon side is given at 96 DPI and scaled to the screen.
QPushButton* MakeZoomButton(QDialog* parent, const char* name, int points, const char* icon, int side) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromUtf8(name));
  QFont font;
  font.setPointSize(points);
  font.setBold(true);
  font.setWeight(75);
  button->setFont(font);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(screenfit::Icon(QString::fromUtf8(icon)));
  button->setIconSize(screenfit::Scaled(parent, QSize(side, side)));
  button->setAutoDefault(false);
  button->setFlat(true);
  return button;
}

// Stands in for a preview that is missing or not a picture.
QImage PlaceholderImage() {
  // The placeholder is 400 wide, the largest icon side at the top of the slider.
  QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(120, 120, 120));
  QPainter painter(&image);
  painter.setPen(QColor(230, 230, 230));
  QFont font = painter.font();
  font.setPointSize(20);
  painter.setFont(font);
  painter.drawText(image.rect(), Qt::AlignCenter,
                   QCoreApplication::translate("WireframeChooserUI", "No preview available"));
  return image;
}

}  // namespace

// The widgets are added in a fixed order: the list, then the zoom row, then the button row. The
// stretch indices used below count the items of each layout in that order.
void Ui_WireframeChooserUI::setupUi(QDialog* WireframeChooserUI) {
  if (WireframeChooserUI->objectName().isEmpty())
    WireframeChooserUI->setObjectName(QString::fromUtf8("WireframeChooserUI"));
  WireframeChooserUI->resize(720, 600);
  WireframeChooserUI->setMinimumSize(QSize(550, 580));
  WireframeChooserUI->setStyleSheet(QString());

  verticalLayout_2 = new QVBoxLayout(WireframeChooserUI);
  verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
  verticalLayout_2->setContentsMargins(11, 11, 11, 11);
  verticalLayout = new QVBoxLayout();
  verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

  listWireframeChooser = new QListWidget(WireframeChooserUI);
  listWireframeChooser->setObjectName(QString::fromUtf8("listWireframeChooser"));
  listWireframeChooser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listWireframeChooser->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  listWireframeChooser->setMovement(QListView::Static);
  listWireframeChooser->setFlow(QListView::LeftToRight);
  listWireframeChooser->setResizeMode(QListView::Fixed);
  listWireframeChooser->setViewMode(QListView::IconMode);
  // A long name wraps under its picture instead of being cut.
  listWireframeChooser->setWordWrap(true);
  verticalLayout->addWidget(listWireframeChooser);

  horizontalLayout = new QHBoxLayout();
  horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
  horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
  horizontalLayout->addItem(horizontalSpacer);
  pushButtonDecrease = MakeZoomButton(WireframeChooserUI, "pushButtonDecrease", 18, ":/tools/images/zoom_out.png", 24);
  horizontalLayout->addWidget(pushButtonDecrease);
  sliderScale = new QSlider(WireframeChooserUI);
  sliderScale->setObjectName(QString::fromUtf8("sliderScale"));
  sliderScale->setMinimumSize(QSize(200, 0));
  sliderScale->setMaximumSize(QSize(200, 16777215));
  sliderScale->setMinimum(1);
  sliderScale->setMaximum(kMaxScale);
  // The page step is larger than the whole 1 to 4 range, so one page step reaches an end.
  sliderScale->setPageStep(10);
  sliderScale->setValue(2);
  sliderScale->setTracking(true);
  sliderScale->setOrientation(Qt::Horizontal);
  sliderScale->setTickPosition(QSlider::TicksBelow);
  sliderScale->setTickInterval(1);
  horizontalLayout->addWidget(sliderScale);
  pushButtonIncrease = MakeZoomButton(WireframeChooserUI, "pushButtonIncrease", 20, ":/tools/images/zoom-in.png", 32);
  horizontalLayout->addWidget(pushButtonIncrease);
  horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
  horizontalLayout->addItem(horizontalSpacer_2);
  // Items 0 and 4 are the spacers and item 2 is the slider; they share the spare width, while the
  // zoom buttons keep their size.
  horizontalLayout->setStretch(0, 1);
  horizontalLayout->setStretch(2, 1);
  horizontalLayout->setStretch(4, 1);
  verticalLayout->addLayout(horizontalLayout);

  horizontalLayout_2 = new QHBoxLayout();
  horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
  importWireframePushButton = new QPushButton(WireframeChooserUI);
  importWireframePushButton->setObjectName(QString::fromUtf8("importWireframePushButton"));
  importWireframePushButton->setMinimumSize(QSize(100, 0));
  horizontalLayout_2->addWidget(importWireframePushButton);
  horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
  horizontalLayout_2->addItem(horizontalSpacer_3);
  pushButtonCancel = new QPushButton(WireframeChooserUI);
  pushButtonCancel->setObjectName(QString::fromUtf8("pushButtonCancel"));
  horizontalLayout_2->addWidget(pushButtonCancel);
  verticalLayout->addLayout(horizontalLayout_2);
  // The list takes all the spare height.
  verticalLayout->setStretch(0, 1);
  verticalLayout_2->addLayout(verticalLayout);

  retranslateUi(WireframeChooserUI);
  QMetaObject::connectSlotsByName(WireframeChooserUI);
}

void Ui_WireframeChooserUI::retranslateUi(QDialog* WireframeChooserUI) {
  auto tr = [](const char* text) { return QCoreApplication::translate("WireframeChooserUI", text, nullptr); };
  WireframeChooserUI->setWindowTitle(tr("Wireframe Chooser"));
  pushButtonDecrease->setText(QString());
  pushButtonIncrease->setText(QString());
  importWireframePushButton->setText(tr("Import Wireframe"));
  pushButtonCancel->setText(tr("Close"));
}

WireframeChooserDelegate::WireframeChooserDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  m_ui.setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // Laid out for 96 DPI, as its pictures are; within the screen.
  setMinimumSize(screenfit::Bounded(this, screenfit::Scaled(this, minimumSize())));
  resize(screenfit::Bounded(this, screenfit::Scaled(this, QSize(720, 600))));
  m_ui.sliderScale->setFixedWidth(screenfit::Scaled(this, 200));
  // Open beside the main window, it must not keep the program alive.
  setAttribute(Qt::WA_QuitOnClose, false);
  connect(m_ui.pushButtonCancel, SIGNAL(clicked()), this, SLOT(close()));
  connect(m_ui.pushButtonDecrease, SIGNAL(clicked()), this, SLOT(decreaseSlider()));
  connect(m_ui.pushButtonIncrease, SIGNAL(clicked()), this, SLOT(increaseSlider()));
  // Tracking is on, so refreshList runs on every step, including steps made through the zoom
  // buttons.
  connect(m_ui.sliderScale, SIGNAL(valueChanged(int)), this, SLOT(refreshList(int)));
  connect(m_ui.listWireframeChooser, SIGNAL(itemClicked(QListWidgetItem*)), this,
          SLOT(itemClickedManage(QListWidgetItem*)));
  connect(m_ui.importWireframePushButton, SIGNAL(clicked()), this, SLOT(importWireframeAction()));
  QFile styles(QStringLiteral(":/tools/qss/wireframechooserstyles.qss"));
  // If the style sheet cannot be opened, the list stays unstyled and nothing is reported.
  if (styles.open(QIODevice::ReadOnly)) m_ui.listWireframeChooser->setStyleSheet(QString::fromUtf8(styles.readAll()));
  // Only the sizes are applied here; the list is still empty, so there is no grid to fit.
  ApplyScale(m_ui.sliderScale->value());
}

WireframeChooserDelegate::~WireframeChooserDelegate() = default;

void WireframeChooserDelegate::closeWith(QWidget* window) {
  // Any window followed before loses the filter; passing null stops following.
  if (m_followed) m_followed->removeEventFilter(this);
  m_followed = window;
  if (window) window->installEventFilter(this);
}

bool WireframeChooserDelegate::eventFilter(QObject* watched, QEvent* event) {
  // Minimising also hides, but leaves the window "visible".
  if (watched == m_followed && event->type() == QEvent::Hide && !m_followed->isVisible() && isVisible()) close();
  return QDialog::eventFilter(watched, event);
}

// 400 divided by the steps left to the top of the slider: 1 gives 100, 2 gives 133, 3 gives 200
// and 4 gives 400.
int WireframeChooserDelegate::IconSide(int value) { return 400 / (kMaxScale - value + 1); }

void WireframeChooserDelegate::ApplyScale(int value) {
  // The names grow with the screen by their point size; the pictures grow
  // by the same factor.
  const int side = IconSide(value);
  m_ui.listWireframeChooser->setIconSize(screenfit::Scaled(this, QSize(side, side)));
  // The names go from 9 to 12 points over the slider's range.
  QFont font(QStringLiteral("Arial"), value + 8);
  font.setBold(true);
  m_ui.listWireframeChooser->setFont(font);
}

void WireframeChooserDelegate::FitGrid() {
  QListWidget* list = m_ui.listWireframeChooser;
  if (list->count() == 0) return;
  // The room the view keeps beside its rows (for a scroll bar) grows with
  // the screen as the scroll bar does.
  int c = list->contentsRect().width() - screenfit::Scaled(this, 20);
  if (list->verticalScrollBar()->isVisible()) c -= list->verticalScrollBar()->width();
  // Each cell holds the widest and the tallest entry whole, so no name is
  // cut and none runs into the pictures of the next row. Measured without
  // a grid, the names wrap at their pictures' width, the narrowest a cell
  // ever lays them out at.
  const QSize grid = list->gridSize();
  list->setGridSize(QSize());
  QSize largest;
  for (int i = 0; i < list->count(); ++i)
    largest = largest.expandedTo(list->sizeHintForIndex(list->model()->index(i, 0)));
  list->setGridSize(grid);
  // No size for the entries yet: the grid stays as it is.
  if (largest.width() <= 0 || c <= 0) return;
  // The column count is capped by the number of entries and is at least 1. For example, c of 700
  // and entries 150 wide give 4 columns of 175. Two entries give cells of 350. If c is below an
  // entry's width, the cell keeps the entry's width.
  int n = c / largest.width();
  if (n > list->count()) n = list->count();
  if (n < 1) n = 1;
  list->setGridSize(QSize(qMax(c / n, largest.width()), largest.height()));
}

void WireframeChooserDelegate::refreshList(int value) {
  ApplyScale(value);
  FitGrid();
  // After rescaling, the marked entry is scrolled back into view.
  const QList<QListWidgetItem*> selected = m_ui.listWireframeChooser->selectedItems();
  if (!selected.isEmpty()) m_ui.listWireframeChooser->scrollToItem(selected.first());
}

void WireframeChooserDelegate::itemClickedManage(QListWidgetItem*) {
  // The clicked item itself is ignored; the first selected entry's path is sent, and the bus reply
  // is dropped.
  const QList<QListWidgetItem*> selected = m_ui.listWireframeChooser->selectedItems();
  if (selected.isEmpty()) return;
  Json::Value params(Json::objectValue);
  params["path"] = selected.first()->data(Qt::UserRole).toString().toStdString();
  BusCall(m_dispatcher, wireframechooser::kId, wireframechooser::kOpenFile, params);
}

void WireframeChooserDelegate::buildIcons() {
  std::map<QString, QString> pending;
  // The swap empties the queue first, so each queued picture is made once. Files that no longer
  // have an entry are skipped.
  pending.swap(m_iconless);
  for (const auto& entry : pending) {
    if (QListWidgetItem* item = entryOf(entry.first)) item->setIcon(MakeReflectedIcon(entry.second));
  }
  // The grid was measured without the pictures.
  if (!pending.empty()) FitGrid();
}

void WireframeChooserDelegate::showEvent(QShowEvent* event) {
  // Pictures queued while the dialog was hidden are built each time it is shown.
  buildIcons();
  QDialog::showEvent(event);
}

void WireframeChooserDelegate::resizeEvent(QResizeEvent* event) {
  // The base runs first, so the list already has its new width when the grid is fitted.
  QDialog::resizeEvent(event);
  FitGrid();
}

// setValue keeps the value within 1 to kMaxScale, so the buttons do nothing at the ends. The
// refresh comes from valueChanged.
void WireframeChooserDelegate::increaseSlider() { m_ui.sliderScale->setValue(m_ui.sliderScale->value() + 1); }

void WireframeChooserDelegate::decreaseSlider() { m_ui.sliderScale->setValue(m_ui.sliderScale->value() - 1); }

void WireframeChooserDelegate::importWireframeAction() {
  const Json::Value reply = ParseJson(
      BusCall(m_dispatcher, wireframechooser::kId, wireframechooser::kShowImportWireframeDialog, std::string()));
  // Without a path string in the reply, as after a cancel, nothing more happens.
  if (!json::HasString(reply, "path")) return;
  QListWidget* list = m_ui.listWireframeChooser;
  QListWidgetItem* item = entryOf(QString::fromStdString(json::GetString(reply, "path")));
  // When the imported file has no entry yet, the last entry is scrolled to instead, since new
  // entries are added at the end.
  if (!item && list->count() > 0) item = list->item(list->count() - 1);
  if (item) list->scrollToItem(item);
}

QListWidgetItem* WireframeChooserDelegate::entryOf(const QString& file) const {
  // A linear search by the path held in user data; the first match wins.
  for (int i = 0; i < m_ui.listWireframeChooser->count(); ++i) {
    QListWidgetItem* item = m_ui.listWireframeChooser->item(i);
    if (item->data(Qt::UserRole).toString() == file) return item;
  }
  return nullptr;
}

// Draws the picture with a fading mirror copy below it, on a canvas 1.25 times its height, so only
// the top quarter of the mirror shows. A file that cannot be read as a picture gets the
// placeholder.
QIcon WireframeChooserDelegate::MakeReflectedIcon(const QString& imageFile) {
  QImage image(imageFile);
  if (image.isNull()) image = PlaceholderImage();
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);

  // The reflection fades from half strength to nothing.
  QImage mask(image.size(), image.format());
  mask.fill(Qt::transparent);
  {
    QPainter painter(&mask);
    QLinearGradient fade(0, 0, 0, mask.height());
    fade.setColorAt(0, Qt::white);
    fade.setColorAt(0.5, Qt::gray);
    fade.setColorAt(1, Qt::gray);
    painter.setOpacity(0.5);
    painter.fillRect(mask.rect(), fade);
  }
  QImage mirrored = image.mirrored(false, true);
  mirrored.setAlphaChannel(mask);

  // For example, a 400x300 picture gives a 400x375 canvas with 75 rows of reflection.
  QImage canvas(image.width(), static_cast<int>(image.height() * 1.25), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, image);
    painter.setCompositionMode(QPainter::CompositionMode_Xor);
    painter.drawImage(0, image.height(), mirrored);
  }
  const QPixmap pixmap = QPixmap::fromImage(canvas);
  QIcon icon;
  icon.addPixmap(pixmap, QIcon::Normal);
  // The same pixmap is used for the selected state, so a marked entry shows its picture unchanged.
  icon.addPixmap(pixmap, QIcon::Selected);
  return icon;
}

void WireframeChooserDelegate::AddOrUpdateWireframe(const WireframeDescriptor& record, const std::string& file) {
  const QString key = QString::fromStdString(file);
  // Entries are keyed by file, so adding the same file again updates its entry in place. The newer
  // picture replaces any that is still queued.
  QListWidgetItem* item = entryOf(key);
  if (!item) item = new QListWidgetItem(m_ui.listWireframeChooser);
  // The library is read at start: pictures nobody sees yet are not made.
  m_iconless[key] = QString::fromStdString(record.wireframe_image);
  if (isVisible()) buildIcons();
  item->setData(Qt::UserRole, key);
  item->setToolTip(shown::ToolTip(QString::fromStdString(record.wireframe_description)));
  item->setText(QString::fromStdString(record.wireframe_name));
}

void WireframeChooserDelegate::SelectWireframe(const std::string& file) {
  QListWidget* list = m_ui.listWireframeChooser;
  const QString key = QString::fromStdString(file);
  // One wireframe is the project's: the mark moves, it does not add up.
  list->clearSelection();
  for (int i = 0; i < list->count(); ++i) {
    // Every entry with that path is marked. An unknown file leaves nothing marked and nothing
    // scrolled.
    if (list->item(i)->data(Qt::UserRole).toString() == key) list->item(i)->setSelected(true);
  }
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (!selected.isEmpty()) list->scrollToItem(selected.first());
}
