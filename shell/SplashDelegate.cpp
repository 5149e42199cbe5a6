/*
 * Builds the about dialog: setupUi places a close button and two labels on a background picture at
 * 96-DPI positions. The constructor then scales the dialog, the picture, the labels' places and
 * the button for the screen's density through applyScale. Each time the dialog is shown, the
 * version label's placeholder from retranslateUi is replaced with VersionText. The close button's
 * style takes one picture holding both of its states and shows one or the other by moving its
 * background.
 */
#include "SplashDelegate.h"

#include "ScreenFit.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QImageReader>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace {

// Fixed in the program: the about window names this release.
const char kVersion[] = "1.1";
const char kBuild[] = "2746";

// Resource paths; applyScale passes each to screenfit::Picture and uses the path it returns.
const char kPicture[] = ":/tools/core/resources/wvx_about_pro.png";
const char kCloseButton[] = ":/tools/core/resources/thanks_close_button.png";

// The close button's picture holds its two states side by side.
QString CloseButtonStyle(const QString& picture) {
  // The %1 fills both rules: unpressed, the picture is drawn from its left edge, pressed from its
  // bottom right, so a button half the picture's width shows the left state, then the right.
  return QStringLiteral(
             "QPushButton { background-image: url(\"%1\"); background-repeat: no-repeat; background-position: center left; }\n"
             "QPushButton:pressed { background-image: url(\"%1\"); background-repeat: no-repeat;"
             " background-position: bottom right; }\n"
             "QPushButton:flat { border: none; }")
      .arg(picture);
}

}  // namespace

void Ui_SplashForm::setupUi(QDialog* SplashForm) {
  if (SplashForm->objectName().isEmpty()) SplashForm->setObjectName(QString::fromUtf8("SplashForm"));
  SplashForm->setWindowModality(Qt::ApplicationModal);
  SplashForm->setEnabled(true);
  SplashForm->resize(596, 300);
  SplashForm->setAutoFillBackground(false);
  // The picture the program holds; the constructor sizes it for the screen.
  SplashForm->setStyleSheet(
      QString::fromUtf8("QWidget#SplashForm  { background-image:url(:/tools/core/resources/wvx_about_pro.png)}"));

  pushButtonOk = new QPushButton(SplashForm);
  pushButtonOk->setObjectName(QString::fromUtf8("pushButtonOk"));
  // These rectangles are 96-DPI places that applyScale reads back and scales, so it must run once,
  // after setupUi.
  pushButtonOk->setGeometry(QRect(510, 250, 59, 29));
  pushButtonOk->setFocusPolicy(Qt::NoFocus);
  pushButtonOk->setStyleSheet(CloseButtonStyle(QString::fromLatin1(kCloseButton)));
  pushButtonOk->setAutoDefault(false);
  pushButtonOk->setFlat(true);

  labelVersionAndBuild = new QLabel(SplashForm);
  labelVersionAndBuild->setObjectName(QString::fromUtf8("labelVersionAndBuild"));
  labelVersionAndBuild->setGeometry(QRect(170, 70, 421, 31));
  QPalette palette;
  // Dark grey while the window is active, light grey when it is inactive.
  palette.setColor(QPalette::Active, QPalette::WindowText, QColor(50, 50, 50));
  palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(198, 199, 200));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  labelVersionAndBuild->setPalette(palette);
  labelVersionAndBuild->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);

  // The program's name above the version line, in the same colours.
  labelProductName = new QLabel(SplashForm);
  labelProductName->setObjectName(QString::fromUtf8("labelProductName"));
  labelProductName->setGeometry(QRect(170, 28, 421, 40));
  labelProductName->setPalette(palette);
  labelProductName->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignBottom);
  QFont name = labelProductName->font();
  name.setPointSizeF(name.pointSizeF() * 1.6);
  name.setBold(true);
  labelProductName->setFont(name);

  retranslateUi(SplashForm);
  QMetaObject::connectSlotsByName(SplashForm);
}

void Ui_SplashForm::retranslateUi(QDialog* SplashForm) {
  auto tr = [](const char* text) { return QCoreApplication::translate("SplashForm", text, nullptr); };
  SplashForm->setWindowTitle(tr("Loomstead"));
  pushButtonOk->setText(QString());
  // A placeholder: showEvent writes VersionText over it before every showing.
  labelVersionAndBuild->setText(tr("Version Prototype, Build 9999"));
  // The product name is set without translation.
  labelProductName->setText(QStringLiteral("Loomstead Pro"));
}

SplashDelegate::SplashDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  m_ui.setupUi(this);
  // An unblurred, nearly transparent white copy of the version text, one pixel down and right.
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(0);
  shadow->setColor(QColor(255, 255, 255, 25));
  shadow->setOffset(1, 1);
  m_ui.labelVersionAndBuild->setGraphicsEffect(shadow);
  // Replaces the translated title set by retranslateUi.
  setWindowTitle(QStringLiteral("Loomstead Pro"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // Scaled for the parent's screen when there is a parent, else for the dialog's own.
  applyScale(parent ? parent : this);
  connect(m_ui.pushButtonOk, SIGNAL(clicked()), this, SLOT(closeWindow()));
}

SplashDelegate::~SplashDelegate() = default;

void SplashDelegate::applyScale(const QWidget* measured) {
  // Laid out for 96 DPI. The texts grow with the screen by their point
  // sizes; the picture, its places for the texts and the button grow by
  // the same factor, so the texts keep their room on the picture.
  const auto scaled = [measured](const QRect& r) {
    return QRect(screenfit::Scaled(measured, r.x()), screenfit::Scaled(measured, r.y()),
                 screenfit::Scaled(measured, r.width()), screenfit::Scaled(measured, r.height()));
  };
  // If the factor is 2, the dialog is fixed at 1192x600 and the version label goes from (170,70)
  // 421x31 to (340,140) 842x62.
  setFixedSize(screenfit::Scaled(measured, QSize(596, 300)));
  // A stretched border-image fills the whole scaled dialog with the picture and replaces the
  // background-image rule that setupUi set.
  setStyleSheet(QStringLiteral("QWidget#SplashForm { border-image: url(\"%1\") 0 0 0 0 stretch stretch; }")
                    .arg(screenfit::Picture(measured, QString::fromLatin1(kPicture))));
  m_ui.labelVersionAndBuild->setGeometry(scaled(m_ui.labelVersionAndBuild->geometry()));
  m_ui.labelProductName->setGeometry(scaled(m_ui.labelProductName->geometry()));
  // The button is the size of one state of its picture.
  const QString button = screenfit::Picture(measured, QString::fromLatin1(kCloseButton));
  const QSize states = QImageReader(button).size();
  m_ui.pushButtonOk->setStyleSheet(CloseButtonStyle(button));
  // Only the top-left corner is scaled; the size comes from the picture, so a 118x29 picture
  // holding two 59x29 states gives a 59x29 button.
  m_ui.pushButtonOk->setGeometry(QRect(scaled(m_ui.pushButtonOk->geometry()).topLeft(),
                                       QSize(states.width() / 2, states.height())));
}

QString SplashDelegate::VersionText() {
  // With the constants above this gives "Version 1.1, Build 2746".
  return QStringLiteral("Version %1, Build %2").arg(QLatin1String(kVersion), QLatin1String(kBuild));
}

void SplashDelegate::closeWindow() { close(); }

void SplashDelegate::showEvent(QShowEvent* event) {
  // Set before the base show, so the label never appears with the placeholder.
  m_ui.labelVersionAndBuild->setText(VersionText());
  QDialog::showEvent(event);
}
