/*
 * Builds the project settings dialog in code and drives its three pages: project and export
 * options, signing in, and choosing a site once signed in. Ui_SettingsForm::setupUi creates every
 * widget and gives each the object name that connectSlotsByName relies on. SettingsDelegate
 * connects the buttons to slots that switch pages or send bus calls. The page the Publish tab
 * opens depends on m_showLogged, and the site table is filled by addSlug and resolved by
 * updateSlugsData against m_selectedSite. showEvent sizes the dialog for the framework and the
 * screen, and hideEvent ends a waiting publish when the dialog closes without OK.
 */
#include "SettingsDelegate.h"

#include "ScreenFit.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "MakerPages.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/ISettingsCodes.h"
#include "buscodes/NetworkControllerCodes.h"
#include "buscodes/PreferencesControllerCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A default font with only its point size set, used for the two tab buttons.
QFont PointFont(int points) {
  QFont font;
  font.setPointSize(points);
  return font;
}

// Parented to its group's frame, so hiding the frame hides the box; its text is set later in
// retranslateUi.
QCheckBox* MakeBox(QWidget* parent, const char* name) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(QString::fromUtf8(name));
  return box;
}

// A sunken horizontal line that sets a group apart.
QFrame* MakeLine(QWidget* parent, const char* name) {
  auto* line = new QFrame(parent);
  line->setObjectName(QString::fromUtf8(name));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

// Each name is the value stored in the project's frameworkComponents and is paired with the box
// for it, so Settings can check or read the boxes by looping over this table; GetSettingsUI
// appends checked names in this order.
const SettingsDelegate::Component SettingsDelegate::kQuernstoneComponents[7] = {
    {"forms", &Ui_SettingsForm::checkBox_forms},
    {"typography", &Ui_SettingsForm::checkBox_typography},
    {"tooltips-popover", &Ui_SettingsForm::checkBox_tooltipsPopover},
    {"tags", &Ui_SettingsForm::checkBox_tags},
    {"panels", &Ui_SettingsForm::checkBox_panels},
    {"modal", &Ui_SettingsForm::checkBox_modal},
    {"icons-only", &Ui_SettingsForm::checkBox_iconsOnly},
};

// The same pairing for the six components of the other framework group.
const SettingsDelegate::Component SettingsDelegate::kBootstrapComponents[6] = {
    {"scaffolding", &Ui_SettingsForm::checkBox_scaffolding},
    {"components", &Ui_SettingsForm::checkBox_components},
    {"responsive", &Ui_SettingsForm::checkBox_responsive},
    {"base-css", &Ui_SettingsForm::checkBox_baseCSS},
    {"miscellaneous", &Ui_SettingsForm::checkBox_miscellaneous},
    {"js-components", &Ui_SettingsForm::checkBox_jsComponents},
};

void Ui_SettingsForm::setupUi(QDialog* SettingsForm) {
  if (SettingsForm->objectName().isEmpty()) SettingsForm->setObjectName(QString::fromUtf8("SettingsForm"));
  // 426×452 is the size designed at 96 DPI and is not scaled here; the constructor keeps it as
  // m_designedSize, and showEvent scales it.
  SettingsForm->resize(426, 452);
  gridLayout_5 = new QGridLayout(SettingsForm);
  gridLayout_5->setObjectName(QString::fromUtf8("gridLayout_5"));

  // The two page tabs.
  frame = new QFrame(SettingsForm);
  frame->setObjectName(QString::fromUtf8("frame"));
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  gridLayout_2 = new QGridLayout(frame);
  gridLayout_2->setObjectName(QString::fromUtf8("gridLayout_2"));
  horizontalLayout = new QHBoxLayout();
  horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
  horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  generalPushButton = new QPushButton(frame);
  generalPushButton->setObjectName(QString::fromUtf8("generalPushButton"));
  generalPushButton->setFont(PointFont(9));
  generalPushButton->setIcon(screenfit::Icon(QString::fromUtf8(":/tools/images/cog_win_32.png")));
  // The icon size follows the dialog's density: 24 pixels become 48 at 192 DPI.
  generalPushButton->setIconSize(screenfit::Scaled(SettingsForm, QSize(24, 24)));
  generalPushButton->setFlat(true);
  horizontalLayout->addWidget(generalPushButton);
  publishPushButton = new QPushButton(frame);
  publishPushButton->setObjectName(QString::fromUtf8("publishPushButton"));
  publishPushButton->setFont(PointFont(9));
  publishPushButton->setIcon(screenfit::Icon(QString::fromUtf8(":/tools/images/cloud_arrow_up_win_32.png")));
  publishPushButton->setIconSize(screenfit::Scaled(SettingsForm, QSize(24, 24)));
  publishPushButton->setDefault(true);
  publishPushButton->setFlat(true);
  horizontalLayout->addWidget(publishPushButton);
  horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  // Stretch goes only to items 0 and 3, the two spacers, which keeps the tab buttons centred.
  horizontalLayout->setStretch(0, 5);
  horizontalLayout->setStretch(3, 5);
  gridLayout_2->addLayout(horizontalLayout, 0, 0, 1, 1);
  gridLayout_5->addWidget(frame, 0, 0, 1, 1);

  horizontalLayout_2 = new QHBoxLayout();
  horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
  stackedWidget = new QStackedWidget(SettingsForm);
  stackedWidget->setObjectName(QString::fromUtf8("stackedWidget"));
  // Auto-fill paints the page background, so the stack does not show through to the dialog behind
  // it.
  stackedWidget->setAutoFillBackground(true);
  stackedWidget->setFrameShape(QFrame::StyledPanel);
  stackedWidget->setFrameShadow(QFrame::Plain);

  // Page 0: the project.
  generalPage = new QWidget();
  // The pages are made without a parent; addWidget on the stack takes them over. Their order, 0
  // general, 1 sign-in, 2 signed-in, is the index showTab uses.
  generalPage->setObjectName(QString::fromUtf8("generalPage"));
  verticalLayout_2 = new QVBoxLayout(generalPage);
  verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
  auto* verticalLayout_8 = new QVBoxLayout();
  verticalLayout_8->setObjectName(QString::fromUtf8("verticalLayout_8"));
  label_2 = new QLabel(generalPage);
  label_2->setObjectName(QString::fromUtf8("label_2"));
  // The intro and "Project Name:" take the dialog's font, as the rest of
  // the page does; a smaller one read as a mistake beside the field.
  label_2->setWordWrap(true);
  // With word wrap on, the intro breaks across lines instead of widening the dialog.
  verticalLayout_8->addWidget(label_2);
  auto* horizontalLayout_4 = new QHBoxLayout();
  horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
  horizontalLayout_4->setContentsMargins(0, 6, 0, 9);
  label = new QLabel(generalPage);
  label->setObjectName(QString::fromUtf8("label"));
  label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
  horizontalLayout_4->addWidget(label);
  layoutNameField = new QLineEdit(generalPage);
  layoutNameField->setObjectName(QString::fromUtf8("layoutNameField"));
  layoutNameField->setMinimumWidth(300);
  horizontalLayout_4->addWidget(layoutNameField);
  // Stretch on item 1 gives the field the row's spare width, beside the right-aligned label.
  horizontalLayout_4->setStretch(1, 2);
  verticalLayout_8->addLayout(horizontalLayout_4);
  verticalLayout_2->addLayout(verticalLayout_8);

  frame_advanced = new QFrame(generalPage);
  frame_advanced->setObjectName(QString::fromUtf8("frame_advanced"));
  auto* gridLayout_6 = new QGridLayout(frame_advanced);
  gridLayout_6->setObjectName(QString::fromUtf8("gridLayout_6"));
  gridLayout_6->setContentsMargins(0, 0, 0, 0);
  auto* verticalLayout_advanced = new QVBoxLayout();
  verticalLayout_advanced->setObjectName(QString::fromUtf8("verticalLayout_advanced"));
  verticalLayout_advanced->addWidget(MakeLine(frame_advanced, "line_2"));
  label_advanced_export = new QLabel(frame_advanced);
  label_advanced_export->setObjectName(QString::fromUtf8("label_advanced_export"));
  verticalLayout_advanced->addWidget(label_advanced_export);
  auto* horizontalLayout_5 = new QHBoxLayout();
  horizontalLayout_5->setObjectName(QString::fromUtf8("horizontalLayout_5"));
  radioButton_flat = new QRadioButton(frame_advanced);
  radioButton_flat->setObjectName(QString::fromUtf8("radioButton_flat"));
  // Flat starts checked; both radio buttons share a parent, so checking one unchecks the other,
  // and SetSettingsUI sets both anyway.
  radioButton_flat->setChecked(true);
  horizontalLayout_5->addWidget(radioButton_flat);
  radioButton_modular = new QRadioButton(frame_advanced);
  radioButton_modular->setObjectName(QString::fromUtf8("radioButton_modular"));
  horizontalLayout_5->addWidget(radioButton_modular);
  verticalLayout_advanced->addLayout(horizontalLayout_5);
  verticalLayout_advanced->addWidget(MakeLine(frame_advanced, "line_3"));
  gridLayout_6->addLayout(verticalLayout_advanced, 0, 0, 1, 1);
  verticalLayout_2->addWidget(frame_advanced);

  frame_quernstone = new QFrame(generalPage);
  frame_quernstone->setObjectName(QString::fromUtf8("frame_quernstone"));
  auto* gridLayout_7 = new QGridLayout(frame_quernstone);
  gridLayout_7->setObjectName(QString::fromUtf8("gridLayout_7"));
  gridLayout_7->setContentsMargins(0, 0, 0, 0);
  auto* verticalLayout_quernstone = new QVBoxLayout();
  verticalLayout_quernstone->setObjectName(QString::fromUtf8("verticalLayout_quernstone"));
  label_quernstone_components = new QLabel(frame_quernstone);
  label_quernstone_components->setObjectName(QString::fromUtf8("label_quernstone_components"));
  verticalLayout_quernstone->addWidget(label_quernstone_components);
  auto* gridLayout_3 = new QGridLayout();
  gridLayout_3->setObjectName(QString::fromUtf8("gridLayout_3"));
  // The boxes are made in one order and placed in another; only the grid positions below decide
  // where each appears.
  checkBox_forms = MakeBox(frame_quernstone, "checkBox_forms");
  checkBox_tags = MakeBox(frame_quernstone, "checkBox_tags");
  checkBox_tooltipsPopover = MakeBox(frame_quernstone, "checkBox_tooltipsPopover");
  checkBox_typography = MakeBox(frame_quernstone, "checkBox_typography");
  checkBox_panels = MakeBox(frame_quernstone, "checkBox_panels");
  checkBox_modal = MakeBox(frame_quernstone, "checkBox_modal");
  checkBox_iconsOnly = MakeBox(frame_quernstone, "checkBox_iconsOnly");
  // Three columns: forms, tags and tooltips in row 0, typography, panels and modal in row 1,
  // icons-only alone in row 2.
  gridLayout_3->addWidget(checkBox_forms, 0, 0);
  gridLayout_3->addWidget(checkBox_tags, 0, 1);
  gridLayout_3->addWidget(checkBox_tooltipsPopover, 0, 2);
  gridLayout_3->addWidget(checkBox_typography, 1, 0);
  gridLayout_3->addWidget(checkBox_panels, 1, 1);
  gridLayout_3->addWidget(checkBox_modal, 1, 2);
  gridLayout_3->addWidget(checkBox_iconsOnly, 2, 0);
  verticalLayout_quernstone->addLayout(gridLayout_3);
  gridLayout_7->addLayout(verticalLayout_quernstone, 0, 0, 1, 1);
  // One of the two component frames is hidden by RefreshFrameworkOptions, and showEvent takes its
  // height off the dialog.
  verticalLayout_2->addWidget(frame_quernstone);

  frame_bootstrap = new QFrame(generalPage);
  frame_bootstrap->setObjectName(QString::fromUtf8("frame_bootstrap"));
  auto* gridLayout_8 = new QGridLayout(frame_bootstrap);
  gridLayout_8->setObjectName(QString::fromUtf8("gridLayout_8"));
  gridLayout_8->setContentsMargins(0, 0, 0, 0);
  auto* verticalLayout_bootstrap = new QVBoxLayout();
  verticalLayout_bootstrap->setObjectName(QString::fromUtf8("verticalLayout_bootstrap"));
  label_bootstrap_components = new QLabel(frame_bootstrap);
  label_bootstrap_components->setObjectName(QString::fromUtf8("label_bootstrap_components"));
  verticalLayout_bootstrap->addWidget(label_bootstrap_components);
  auto* gridLayout_4 = new QGridLayout();
  gridLayout_4->setObjectName(QString::fromUtf8("gridLayout_4"));
  checkBox_scaffolding = MakeBox(frame_bootstrap, "checkBox_scaffolding");
  checkBox_baseCSS = MakeBox(frame_bootstrap, "checkBox_baseCSS");
  checkBox_responsive = MakeBox(frame_bootstrap, "checkBox_responsive");
  checkBox_components = MakeBox(frame_bootstrap, "checkBox_components");
  checkBox_miscellaneous = MakeBox(frame_bootstrap, "checkBox_miscellaneous");
  checkBox_jsComponents = MakeBox(frame_bootstrap, "checkBox_jsComponents");
  // Two rows of three for the six boxes of this group.
  gridLayout_4->addWidget(checkBox_scaffolding, 0, 0);
  gridLayout_4->addWidget(checkBox_baseCSS, 0, 1);
  gridLayout_4->addWidget(checkBox_responsive, 0, 2);
  gridLayout_4->addWidget(checkBox_components, 1, 0);
  gridLayout_4->addWidget(checkBox_miscellaneous, 1, 1);
  gridLayout_4->addWidget(checkBox_jsComponents, 1, 2);
  verticalLayout_bootstrap->addLayout(gridLayout_4);
  gridLayout_8->addLayout(verticalLayout_bootstrap, 0, 0, 1, 1);
  verticalLayout_2->addWidget(frame_bootstrap);

  // The spacer keeps the groups at the top while one of them is hidden.
  verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* horizontalLayout_6 = new QHBoxLayout();
  horizontalLayout_6->setObjectName(QString::fromUtf8("horizontalLayout_6"));
  horizontalLayout_6->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  pushButton_help = new QPushButton(generalPage);
  pushButton_help->setObjectName(QString::fromUtf8("pushButton_help"));
  pushButton_help->setIcon(screenfit::Icon(QString::fromUtf8(":/tools/images/help_16.png")));
  // The help button shows only its icon, 16 pixels scaled to the dialog's density.
  pushButton_help->setIconSize(screenfit::Scaled(SettingsForm, QSize(16, 16)));
  pushButton_help->setFlat(true);
  horizontalLayout_6->addWidget(pushButton_help);
  verticalLayout_2->addLayout(horizontalLayout_6);
  stackedWidget->addWidget(generalPage);

  // Page 1: signing in.
  qvaultLoginPage = new QWidget();
  qvaultLoginPage->setObjectName(QString::fromUtf8("qvaultLoginPage"));
  auto* verticalLayout_4 = new QVBoxLayout(qvaultLoginPage);
  verticalLayout_4->setObjectName(QString::fromUtf8("verticalLayout_4"));
  label_3 = new QLabel(qvaultLoginPage);
  label_3->setObjectName(QString::fromUtf8("label_3"));
  // Wraps so that the long intro does not widen the page.
  label_3->setWordWrap(true);
  verticalLayout_4->addWidget(label_3);
  label_link = new QLabel(qvaultLoginPage);
  label_link->setObjectName(QString::fromUtf8("label_link"));
  // Rich text, so the anchor built in retranslateUi can be clicked; linkActivated goes to
  // openLink.
  label_link->setTextFormat(Qt::RichText);
  // Opened through the program's own address check, not by the label.
  label_link->setOpenExternalLinks(false);
  verticalLayout_4->addWidget(label_link);
  auto* gridLayout = new QGridLayout();
  gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
  label_4 = new QLabel(qvaultLoginPage);
  label_4->setObjectName(QString::fromUtf8("label_4"));
  gridLayout->addWidget(label_4, 0, 0);
  label_5 = new QLabel(qvaultLoginPage);
  label_5->setObjectName(QString::fromUtf8("label_5"));
  gridLayout->addWidget(label_5, 0, 1);
  userEmailField = new QLineEdit(qvaultLoginPage);
  userEmailField->setObjectName(QString::fromUtf8("userEmailField"));
  gridLayout->addWidget(userEmailField, 1, 0);
  userPasswordField = new QLineEdit(qvaultLoginPage);
  userPasswordField->setObjectName(QString::fromUtf8("userPasswordField"));
  // Password echo hides the typed characters.
  userPasswordField->setEchoMode(QLineEdit::Password);
  gridLayout->addWidget(userPasswordField, 1, 1);
  goPushButton = new QPushButton(qvaultLoginPage);
  goPushButton->setObjectName(QString::fromUtf8("goPushButton"));
  gridLayout->addWidget(goPushButton, 1, 2);
  verticalLayout_4->addLayout(gridLayout);
  lastValidCredentialsCheckbox = new QCheckBox(qvaultLoginPage);
  lastValidCredentialsCheckbox->setObjectName(QString::fromUtf8("lastValidCredentialsCheckbox"));
  verticalLayout_4->addWidget(lastValidCredentialsCheckbox);
  verticalLayout_4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  stackedWidget->addWidget(qvaultLoginPage);

  // Page 2: signed in, choosing the site.
  qvaultLoggedPage = new QWidget();
  qvaultLoggedPage->setObjectName(QString::fromUtf8("qvaultLoggedPage"));
  auto* verticalLayout_3 = new QVBoxLayout(qvaultLoggedPage);
  verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
  auto* horizontalLayout_9 = new QHBoxLayout();
  horizontalLayout_9->setObjectName(QString::fromUtf8("horizontalLayout_9"));
  label_12 = new QLabel(qvaultLoggedPage);
  label_12->setObjectName(QString::fromUtf8("label_12"));
  horizontalLayout_9->addWidget(label_12);
  userEmailLabel = new QLabel(qvaultLoggedPage);
  userEmailLabel->setObjectName(QString::fromUtf8("userEmailLabel"));
  // Plain text, so the account's email is shown as written, never read as markup.
  userEmailLabel->setTextFormat(Qt::PlainText);
  horizontalLayout_9->addWidget(userEmailLabel);
  changePushButton = new QPushButton(qvaultLoggedPage);
  changePushButton->setObjectName(QString::fromUtf8("changePushButton"));
  horizontalLayout_9->addWidget(changePushButton);
  horizontalLayout_9->setStretch(0, 1);
  horizontalLayout_9->setStretch(1, 4);
  verticalLayout_3->addLayout(horizontalLayout_9);
  verticalLayout_3->addWidget(MakeLine(qvaultLoggedPage, "line"));
  label_13 = new QLabel(qvaultLoggedPage);
  label_13->setObjectName(QString::fromUtf8("label_13"));
  verticalLayout_3->addWidget(label_13);
  tableAccountInfo = new QTableWidget(qvaultLoggedPage);
  tableAccountInfo->setObjectName(QString::fromUtf8("tableAccountInfo"));
  // One column holds the site address; the site id rides along as the item's UserRole data.
  tableAccountInfo->setColumnCount(1);
  tableAccountInfo->horizontalHeader()->setVisible(false);
  tableAccountInfo->verticalHeader()->setVisible(false);
  tableAccountInfo->horizontalHeader()->setMinimumSectionSize(20);
  tableAccountInfo->verticalHeader()->setMinimumSectionSize(20);
  // Rows are 20 pixels high, and no header is shown.
  tableAccountInfo->verticalHeader()->setDefaultSectionSize(20);
  tableAccountInfo->horizontalHeader()->setStretchLastSection(true);
  // Single whole-row selection: okCloseAndSave takes the first selected item as the site.
  tableAccountInfo->setSelectionMode(QAbstractItemView::SingleSelection);
  tableAccountInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
  tableAccountInfo->setShowGrid(true);
  tableAccountInfo->setGridStyle(Qt::SolidLine);
  tableAccountInfo->setWordWrap(false);
  tableAccountInfo->setCornerButtonEnabled(false);
  // Read-only: selecting a row is the only thing the user can do with the table.
  tableAccountInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalLayout_3->addWidget(tableAccountInfo);
  stackedWidget->addWidget(qvaultLoggedPage);

  horizontalLayout_2->addWidget(stackedWidget);
  gridLayout_5->addLayout(horizontalLayout_2, 1, 0, 1, 1);

  horizontalLayout_3 = new QHBoxLayout();
  horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
  horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  okPushButton = new QPushButton(SettingsForm);
  okPushButton->setObjectName(QString::fromUtf8("okPushButton"));
  // With auto-default off, Enter in a field does not press OK or Cancel.
  okPushButton->setAutoDefault(false);
  horizontalLayout_3->addWidget(okPushButton);
  cancelPushButton = new QPushButton(SettingsForm);
  cancelPushButton->setObjectName(QString::fromUtf8("cancelPushButton"));
  cancelPushButton->setAutoDefault(false);
  horizontalLayout_3->addWidget(cancelPushButton);
  gridLayout_5->addLayout(horizontalLayout_3, 2, 0, 1, 1);

  retranslateUi(SettingsForm);
  // The dialog opens on the general page.
  stackedWidget->setCurrentIndex(0);
  // Connects slots named on_<object>_<signal> on the dialog, so it runs last, once every object
  // has its name.
  QMetaObject::connectSlotsByName(SettingsForm);
}

void Ui_SettingsForm::retranslateUi(QDialog* SettingsForm) {
  // Every text is looked up under the "SettingsForm" context, so translations must be filed under
  // that name.
  auto tr = [](const char* text) { return QCoreApplication::translate("SettingsForm", text, nullptr); };
  SettingsForm->setWindowTitle(tr("Settings"));
  generalPushButton->setText(tr("General"));
  publishPushButton->setText(tr("Publish"));
  label_2->setText(tr("Give your project a name. If you don't supply one, the file name will be used."));
  label->setText(tr("Project Name:"));
  label_advanced_export->setText(tr("Folder Structure"));
  radioButton_flat->setText(tr("Flat"));
  radioButton_modular->setText(tr("Modular"));
  label_quernstone_components->setText(tr("Quernstone Components"));
  checkBox_forms->setText(tr("Forms"));
  checkBox_tags->setText(tr("Tags"));
  checkBox_tooltipsPopover->setText(tr("Tooltips-popover"));
  checkBox_typography->setText(tr("Typography"));
  checkBox_panels->setText(tr("Panels"));
  checkBox_modal->setText(tr("Modal"));
  checkBox_iconsOnly->setText(tr("Icons-only"));
  label_bootstrap_components->setText(tr("Bootstrap 2 Components"));
  checkBox_scaffolding->setText(tr("Scaffolding"));
  checkBox_baseCSS->setText(tr("Base-CSS"));
  checkBox_responsive->setText(tr("Responsive"));
  checkBox_components->setText(tr("Components"));
  checkBox_miscellaneous->setText(tr("Miscellaneous"));
  checkBox_jsComponents->setText(tr("JS-components"));
  // The help button has no text, only its icon.
  pushButton_help->setText(QString());
  label_3->setText(
      tr("Make your project functional by entering your Marrowby account information below. Then you can easily "
         "test it or share it, or add it to your website."));
  // The address and the label text are both HTML-escaped before they go into the anchor, so an
  // ampersand or a quote cannot break the markup.
  label_link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(QString::fromLatin1(makerpages::kQVaultPlans).toHtmlEscaped(),
                               tr("Get an account - it's free").toHtmlEscaped()));
  label_4->setText(tr("Email Address:"));
  label_5->setText(tr("Password:"));
  goPushButton->setText(tr("Go!"));
  lastValidCredentialsCheckbox->setText(tr("Remember login information"));
  label_12->setText(tr("You are logged in as:"));
  // A placeholder until setLoggedUser sets the account's email.
  userEmailLabel->setText(tr("TextLabel"));
  changePushButton->setText(tr("Change"));
  label_13->setText(tr("Choose where you would like to publish your project:"));
  okPushButton->setText(tr("OK"));
  cancelPushButton->setText(tr("Cancel"));
}

SettingsDelegate::SettingsDelegate(DispatcherManager* dispatcher, QWidget* parent)
    : QDialog(parent), m_dispatcher(dispatcher) {
  // Must run first: every later line reaches widgets that setupUi creates.
  m_ui.setupUi(this);
  m_selectedSite.clear();
  // The space a hidden component group gives back. Taken from the layout's
  // own measure: before the first showing the frames have no laid-out size.
  m_quernstoneHeight = m_ui.frame_quernstone->sizeHint().height();
  m_bootstrapHeight = m_ui.frame_bootstrap->sizeHint().height();
  // The size the form was laid out for, at 96 DPI, and the size both groups
  // need with the fonts of this screen (already grown with its density).
  m_designedSize = size();
  m_fullSize = sizeHint().expandedTo(size());
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  loadGeneralPage();
  // Both fields are empty at this point, so Go! starts disabled.
  enableGoButton();
  m_ui.tableAccountInfo->horizontalHeader()->setStretchLastSection(true);
  m_ui.tableAccountInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);

  // Connections by string are checked at run time: a signal or slot name that does not match
  // prints a warning and connects nothing.
  connect(m_ui.generalPushButton, SIGNAL(clicked()), this, SLOT(loadGeneralPage()));
  connect(m_ui.publishPushButton, SIGNAL(clicked()), this, SLOT(loadQvaultLoginPage()));
  connect(m_ui.okPushButton, SIGNAL(clicked()), this, SLOT(okCloseAndSave()));
  connect(m_ui.cancelPushButton, SIGNAL(clicked()), this, SLOT(cancel()));
  connect(m_ui.goPushButton, SIGNAL(clicked()), this, SLOT(loginStartPressed()));
  // Enter in the password field presses Go!, which does nothing while it is
  // disabled.
  connect(m_ui.userPasswordField, SIGNAL(returnPressed()), m_ui.goPushButton, SLOT(click()));
  connect(m_ui.userEmailField, SIGNAL(textChanged(QString)), this, SLOT(enableGoButton()));
  connect(m_ui.userPasswordField, SIGNAL(textChanged(QString)), this, SLOT(enableGoButton()));
  connect(m_ui.changePushButton, SIGNAL(clicked()), this, SLOT(loggedChangePressed()));
  // clicked fires only on a user's click, so the setChecked in SetSettingsUI stores no preference.
  connect(m_ui.lastValidCredentialsCheckbox, SIGNAL(clicked()), this, SLOT(loadLastValidQvault()));
  connect(m_ui.pushButton_help, SIGNAL(clicked()), this, SLOT(launchGeneralHelp()));
  // Links in the label go to openLink rather than being opened by the label.
  connect(m_ui.label_link, &QLabel::linkActivated, this, &SettingsDelegate::openLink);
}

SettingsDelegate::~SettingsDelegate() = default;

// The stack index: 0 general, 1 sign-in, 2 signed-in.
int SettingsDelegate::currentPage() const { return m_ui.stackedWidget->currentIndex(); }

void SettingsDelegate::showTab(int page, bool publishTab) {
  m_ui.stackedWidget->setCurrentIndex(page);
  // The current tab is drawn raised, the other flat.
  m_ui.publishPushButton->setFlat(!publishTab);
  // showTab(2, true) leaves Publish drawn raised and General flat.
  m_ui.generalPushButton->setFlat(publishTab);
}

void SettingsDelegate::okCloseAndSave() {
  // Set before close, so hideEvent sees an applied dialog and leaves the current action alone.
  m_applied = true;
  const QList<QTableWidgetItem*> selected = m_ui.tableAccountInfo->selectedItems();
  // The site is the UserRole id of the first selected item; no selection stores an empty string.
  m_selectedSite = selected.isEmpty() ? std::string() : selected.first()->data(Qt::UserRole).toString().toStdString();
  // The settings are applied before the current action is told to continue, so it runs with them.
  BusCall(m_dispatcher, projectsettings::kId, projectsettings::kApplySettingsToProject);
  BusCall(m_dispatcher, app::kId, app::kContinueCurrentAction);
  close();
}

// close leaves m_applied false, so hideEvent may end a waiting publish.
void SettingsDelegate::cancel() { close(); }

void SettingsDelegate::loadGeneralPage() { showTab(0, false); }

void SettingsDelegate::loadQvaultLoginPage() {
  enableGoButton();
  // With a signed-in user the Publish tab opens the site page (2), otherwise the sign-in page (1).
  showTab(m_showLogged ? 2 : 1, true);
}

void SettingsDelegate::loadQvaultLoggedPage() {
  showTab(2, true);
  // Set after the switch, so the Publish tab later comes back to this page.
  m_showLogged = true;
}

void SettingsDelegate::loginStartPressed() {
  Json::Value params(Json::objectValue);
  params["userEmail"] = m_ui.userEmailField->text().toUtf8().toStdString();
  params["userPassword"] = m_ui.userPasswordField->text().toUtf8().toStdString();
  // Only sends the request; the page changes once the signed-in user is shown by a later call.
  BusCall(m_dispatcher, network::kId, network::kQVaultStartGetAccountInfo, params);
}

void SettingsDelegate::loggedChangePressed() {
  // Clearing the flag first makes loadQvaultLoginPage show the sign-in page although a user is
  // signed in.
  m_showLogged = false;
  loadQvaultLoginPage();
}

void SettingsDelegate::loadLastValidQvault() {
  Json::Value params(Json::objectValue);
  params["remember_qvault"] = m_ui.lastValidCredentialsCheckbox->isChecked();
  BusCall(m_dispatcher, prefs::kId, prefs::kSetRememberQvaultLastUserInfo, params);
}

void SettingsDelegate::setLoggedUser(const std::string& sUserEmail) {
  m_ui.userEmailLabel->setText(QString::fromUtf8(sUserEmail.c_str()));
}

void SettingsDelegate::resetQvaultData() {
  // clearContents keeps the emptied rows, so setRowCount(0) removes them and addSlug appends from
  // row 0.
  m_ui.tableAccountInfo->clearContents();
  m_ui.tableAccountInfo->setRowCount(0);
}

void SettingsDelegate::addSlug(const std::string& slugUrl, const std::string& slugId) {
  QTableWidget* table = m_ui.tableAccountInfo;
  const int row = table->rowCount();
  // A new row at the end, showing the address with the id kept as UserRole data; AddUserSite
  // passes the address first to match.
  table->insertRow(row);
  auto* item = new QTableWidgetItem(QString::fromUtf8(slugUrl.c_str()));
  item->setData(Qt::UserRole, QString::fromUtf8(slugId.c_str()));
  table->setItem(row, 0, item);
}

void SettingsDelegate::updateSlugsData() {
  QTableWidget* table = m_ui.tableAccountInfo;
  const QString wanted = QString::fromUtf8(m_selectedSite.c_str());
  int found = -1;
  // Stops at the first row whose id equals the remembered one; a row without an item is skipped.
  for (int row = 0; row < table->rowCount() && found < 0; ++row) {
    const QTableWidgetItem* item = table->item(row, 0);
    if (item && item->data(Qt::UserRole).toString() == wanted) found = row;
  }
  // An account's only site is the one to publish to, whatever was
  // remembered: otherwise Publish would ask for the settings again.
  if (table->rowCount() == 1 && table->item(0, 0)) {
    table->selectRow(0);
    m_selectedSite = table->item(0, 0)->data(Qt::UserRole).toString().toStdString();
    return;
  }
  // With several rows and no match, nothing is selected and the choice is cleared, so OK stores an
  // empty site unless the user picks one.
  if (found < 0) {
    m_selectedSite.clear();
    return;
  }
  table->selectRow(found);
}

void SettingsDelegate::setShowLogged(bool show) { m_showLogged = show; }

void SettingsDelegate::enableGoButton() {
  // Go! is enabled only while both fields hold text.
  m_ui.goPushButton->setEnabled(!m_ui.userEmailField->text().isEmpty() && !m_ui.userPasswordField->text().isEmpty());
}

void SettingsDelegate::launchGeneralHelp() { openLink(QString::fromLatin1(makerpages::kSettingsHelp)); }

void SettingsDelegate::openLink(const QString& link) {
  Json::Value params(Json::objectValue);
  params["url"] = link.toUtf8().toStdString();
  // Links open through the file system's kOpenURL call, which also serves the help button.
  BusCall(m_dispatcher, filesystem::kId, filesystem::kOpenURL, params);
}

void SettingsDelegate::showEvent(QShowEvent* event) {
  // Cleared on every showing; only OK sets it again before the hide.
  m_applied = false;
  QDialog::showEvent(event);
  // The scale of the parent's window when there is one, else the dialog's own.
  const double z = screenfit::Scale(parentWidget() ? parentWidget() : this);
  // Asked on each showing, since the project's framework can change between showings.
  const std::string framework =
      json::GetString(ParseJson(BusCall(m_dispatcher, project::kId, project::kGetProjectData, project::kSettings)),
                      "framework");
  // The space of the component group that stays hidden, measured at this
  // density already.
  const int hidden = framework == "quernstone" ? m_bootstrapHeight : m_quernstoneHeight;
  // Scaled from the designed size, not from the size Qt gave the dialog at
  // this density (that one has grown with the fonts already). Fonts larger
  // than the designed ones still get all their controls; no screen gets a
  // dialog larger than its available area.
  const QSize wanted(qMax(static_cast<int>(z * m_designedSize.width()), m_fullSize.width()),
                     qMax(static_cast<int>(z * m_designedSize.height()), m_fullSize.height()) - hidden);
  // Worked case at 144 DPI (z = 1.5): 426×452 gives 639×678; with m_fullSize 500×700 and a hidden
  // group of 120, the wanted size is 639×580, then cut to the screen's available area and fixed.
  setFixedSize(screenfit::Bounded(this, wanted));
}

void SettingsDelegate::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Hides sent by the window system, such as minimizing, do not count as closing; after OK the
  // action has already been told to continue.
  if (event->spontaneous() || m_applied) return;
  // Cancel, Escape or the title bar while a publish waits for this dialog:
  // the publish ends here, or later hand-overs would find it "in progress".
  const int action = json::GetInt(ParseJson(BusCall(m_dispatcher, app::kId, app::kGetCurrentAction)), "currentaction");
  // Only the two publish actions are cleared; any other current action is left as it is.
  if (action == app::kActionPublishCheck || action == app::kActionPublish)
    BusCall(m_dispatcher, app::kId, app::kClearCurrentAction);
}
