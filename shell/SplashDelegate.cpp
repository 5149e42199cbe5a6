#include "SplashDelegate.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace {

// Fixed in the program: the about window names this release.
const char kVersion[] = "1.1";
const char kBuild[] = "2746";

}  // namespace

void Ui_SplashForm::setupUi(QDialog* SplashForm) {
  if (SplashForm->objectName().isEmpty()) SplashForm->setObjectName(QString::fromUtf8("SplashForm"));
  SplashForm->setWindowModality(Qt::ApplicationModal);
  SplashForm->setEnabled(true);
  SplashForm->resize(596, 300);
  SplashForm->setAutoFillBackground(false);
  SplashForm->setStyleSheet(
      QString::fromUtf8("QWidget#SplashForm  { background-image:url(:/tools/core/resources/wvx_about.png)}"));

  pushButtonOk = new QPushButton(SplashForm);
  pushButtonOk->setObjectName(QString::fromUtf8("pushButtonOk"));
  pushButtonOk->setGeometry(QRect(510, 250, 59, 29));
  pushButtonOk->setFocusPolicy(Qt::NoFocus);
  pushButtonOk->setStyleSheet(
      QString::fromUtf8("QPushButton { background-image: url(:/tools/core/resources/thanks_close_button.png);"
                        " background-repeat: no-repeat; background-position: center left; }\n"
                        "QPushButton:pressed { background-image: url(:/tools/core/resources/thanks_close_button.png);"
                        " background-repeat: no-repeat; background-position: bottom right; }\n"
                        "QPushButton:flat { border: none; }"));
  pushButtonOk->setAutoDefault(false);
  pushButtonOk->setFlat(true);

  labelVersionAndBuild = new QLabel(SplashForm);
  labelVersionAndBuild->setObjectName(QString::fromUtf8("labelVersionAndBuild"));
  labelVersionAndBuild->setGeometry(QRect(170, 70, 421, 31));
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::WindowText, QColor(50, 50, 50));
  palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(198, 199, 200));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  labelVersionAndBuild->setPalette(palette);
  labelVersionAndBuild->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);

  retranslateUi(SplashForm);
  QMetaObject::connectSlotsByName(SplashForm);
}

void Ui_SplashForm::retranslateUi(QDialog* SplashForm) {
  auto tr = [](const char* text) { return QCoreApplication::translate("SplashForm", text, nullptr); };
  SplashForm->setWindowTitle(tr("Loomstead"));
  pushButtonOk->setText(QString());
  labelVersionAndBuild->setText(tr("Version Prototype, Build 9999"));
}

SplashDelegate::SplashDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  m_ui.setupUi(this);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(0);
  shadow->setColor(QColor(255, 255, 255, 25));
  shadow->setOffset(1, 1);
  m_ui.labelVersionAndBuild->setGraphicsEffect(shadow);
  setWindowTitle(QStringLiteral("Loomstead Pro"));
  setStyleSheet(QStringLiteral("QWidget#SplashForm { background-image:url(:/tools/core/resources/wvx_about_pro.png)}"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // Small screens of large DPI: the line must still fit the picture.
  if (parent && parent->window()->logicalDpiX() > 144) {
    QFont font = m_ui.labelVersionAndBuild->font();
    font.setPointSize(6);
    m_ui.labelVersionAndBuild->setFont(font);
  }
  connect(m_ui.pushButtonOk, SIGNAL(clicked()), this, SLOT(closeWindow()));
}

SplashDelegate::~SplashDelegate() = default;

QString SplashDelegate::VersionText() {
  return QStringLiteral("Version %1, Build %2").arg(QLatin1String(kVersion), QLatin1String(kBuild));
}

void SplashDelegate::closeWindow() { close(); }

void SplashDelegate::showEvent(QShowEvent* event) {
  m_ui.labelVersionAndBuild->setText(VersionText());
  QDialog::showEvent(event);
}
