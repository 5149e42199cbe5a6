// The project settings dialog. Its general page holds the project name, the
// folder structure of the export and the grid framework's components; its
// two cloud pages sign in to Q-Vault and choose the site to publish to.
// Settings (18000) fills and reads it; QVaultLogIn (16000) shows the signed-in
// account and its sites through the slots below, by name.
//
// Pages: 0 general, 1 sign-in, 2 signed-in. The "show logged" flag makes the
// Publish tab open page 2 instead of page 1.
//
// Threads: GUI thread only; QVaultLogIn reaches the slots from other threads
// with blocking queued calls.
#pragma once

#include <QDialog>

#include <string>

class DispatcherManager;
class QCheckBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

class Ui_SettingsForm {
 public:
  QGridLayout* gridLayout_5;
  QFrame* frame;
  QGridLayout* gridLayout_2;
  QHBoxLayout* horizontalLayout;
  QPushButton* generalPushButton;
  QPushButton* publishPushButton;
  QHBoxLayout* horizontalLayout_2;
  QStackedWidget* stackedWidget;
  // Page 0.
  QWidget* generalPage;
  QVBoxLayout* verticalLayout_2;
  QLabel* label_2;
  QLabel* label;
  QLineEdit* layoutNameField;
  QFrame* frame_advanced;
  QLabel* label_advanced_export;
  QRadioButton* radioButton_flat;
  QRadioButton* radioButton_modular;
  QFrame* frame_quernstone;
  QLabel* label_quernstone_components;
  QCheckBox* checkBox_forms;
  QCheckBox* checkBox_tags;
  QCheckBox* checkBox_tooltipsPopover;
  QCheckBox* checkBox_typography;
  QCheckBox* checkBox_panels;
  QCheckBox* checkBox_modal;
  QCheckBox* checkBox_iconsOnly;
  QFrame* frame_bootstrap;
  QLabel* label_bootstrap_components;
  QCheckBox* checkBox_scaffolding;
  QCheckBox* checkBox_baseCSS;
  QCheckBox* checkBox_responsive;
  QCheckBox* checkBox_components;
  QCheckBox* checkBox_miscellaneous;
  QCheckBox* checkBox_jsComponents;
  QPushButton* pushButton_help;
  // Page 1.
  QWidget* qvaultLoginPage;
  QLabel* label_3;
  QLabel* label_link;
  QLabel* label_4;
  QLabel* label_5;
  QLineEdit* userEmailField;
  QLineEdit* userPasswordField;
  QPushButton* goPushButton;
  QCheckBox* lastValidCredentialsCheckbox;
  // Page 2.
  QWidget* qvaultLoggedPage;
  QLabel* label_12;
  QLabel* userEmailLabel;
  QPushButton* changePushButton;
  QLabel* label_13;
  QTableWidget* tableAccountInfo;
  // Buttons.
  QHBoxLayout* horizontalLayout_3;
  QPushButton* okPushButton;
  QPushButton* cancelPushButton;

  void setupUi(QDialog* SettingsForm);
  void retranslateUi(QDialog* SettingsForm);
};

class SettingsDelegate : public QDialog {
  Q_OBJECT

 public:
  SettingsDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~SettingsDelegate() override;

  Ui_SettingsForm* form() { return &m_ui; }
  const std::string& selectedSite() const { return m_selectedSite; }
  void setSelectedSite(const std::string& slug) { m_selectedSite = slug; }
  bool showLogged() const { return m_showLogged; }
  int currentPage() const;

  // The component check boxes of each framework, in the order of its row.
  struct Component {
    const char* name;
    QCheckBox* Ui_SettingsForm::*box;
  };
  static const Component kQuernstoneComponents[7];
  static const Component kBootstrapComponents[6];

 public slots:
  void okCloseAndSave();
  void cancel();
  void loadGeneralPage();
  void loadQvaultLoginPage();
  void loadQvaultLoggedPage();
  void loginStartPressed();
  void loggedChangePressed();
  void loadLastValidQvault();
  void setLoggedUser(const std::string& sUserEmail);
  void resetQvaultData();
  void addSlug(const std::string& slugUrl, const std::string& slugId);
  void updateSlugsData();
  void setShowLogged(bool show);
  void enableGoButton();
  void launchGeneralHelp();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void showTab(int page, bool publishTab);
  void openLink(const QString& link);

  Ui_SettingsForm m_ui;
  std::string m_selectedSite;
  int m_quernstoneHeight = 0;
  int m_bootstrapHeight = 0;
  QSize m_designedSize;
  QSize m_fullSize;
  bool m_showLogged = false;
  DispatcherManager* m_dispatcher;
  // Set by OK for the moment the dialog closes: every other way out counts
  // as Cancel.
  bool m_applied = false;
};
