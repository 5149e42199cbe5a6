/*
 * Moves data between the project settings dialog and the bus as JSON. SetSettingsUI fills the
 * form, GetSettingsUI reads it back, and the component check boxes are reached through the
 * member-pointer tables on SettingsDelegate. The project's framework, asked from the project
 * controller on each use, decides which of the two component groups is filled, read and shown.
 * Every access to the dialog goes through m_dialog, so the dialog can be made on first use.
 */
#include "Settings.h"

#include "BusCall.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "SettingsDelegate.h"
#include "buscodes/ISettingsCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>

Settings::Settings(DispatcherManager* dispatcher, SettingsDelegate* dialog)
    : Settings(dispatcher, [dialog] { return dialog; }) {}

Settings::Settings(DispatcherManager* dispatcher, std::function<SettingsDelegate*()> dialog)
    : ISettings(dispatcher), m_dialog(std::move(dialog)) {}

Settings::~Settings() = default;

std::string Settings::framework() const {
  return json::GetString(
      ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData, project::kSettings)), "framework");
}

std::string Settings::SetSettingsUI(const std::string& params) {
  const Json::Value in = ParseJson(params);
  // Only these three strings are checked; on a miss the form is left untouched and an empty string
  // is returned.
  if (!json::HasString(in, "layout_name") || !json::HasString(in, "user_email") || !json::HasString(in, "user_pass")) {
    ReportError("Missing param on SetSettingsUI");
    return std::string();
  }
  Ui_SettingsForm* ui = dialog()->form();
  ui->layoutNameField->setText(QString::fromStdString(json::GetString(in, "layout_name")));
  ui->userEmailField->setText(QString::fromStdString(json::GetString(in, "user_email")));
  ui->userPasswordField->setText(QString::fromStdString(json::GetString(in, "user_pass")));
  ui->lastValidCredentialsCheckbox->setChecked(json::GetBool(in, "remember_qvault"));
  // A stored password stands for a signed-in user, so the remembered site is handed to the dialog,
  // where updateSlugsData later matches it to a row.
  if (!json::GetString(in, "user_pass").empty()) {
    dialog()->setSelectedSite(json::GetString(in, "slug_id"));
  } else {
    // Without a stored password there is nobody signed in.
    dialog()->setShowLogged(false);
    // Clearing the flag first makes this show the sign-in page, not the site page.
    dialog()->loadQvaultLoginPage();
  }
  const bool flat = json::GetBool(in, "useFlatModel");
  ui->radioButton_flat->setChecked(flat);
  ui->radioButton_modular->setChecked(!flat);

  const std::string current = framework();
  if (current == "quernstone") {
    // Each table entry pairs a component name with a box; a framework other than these two leaves
    // every box as it was.
    for (const auto& c : SettingsDelegate::kQuernstoneComponents)
      (ui->*c.box)->setChecked(HasFrameworkComponent(c.name));
  } else if (current == "bootstrap2") {
    for (const auto& c : SettingsDelegate::kBootstrapComponents)
      (ui->*c.box)->setChecked(HasFrameworkComponent(c.name));
  }
  // Shows the group that matches the framework just used.
  RefreshFrameworkOptions(std::string());
  // The input is returned unchanged.
  return params;
}

std::string Settings::GetSettingsUI(const std::string&) {
  // Nothing to apply from a dialog the user is not looking at.
  if (!dialog()->isVisible()) return std::string();
  Ui_SettingsForm* ui = dialog()->form();
  Json::Value out(Json::objectValue);
  out["layout_name"] = ui->layoutNameField->text().toUtf8().toStdString();
  out["user_email"] = ui->userEmailField->text().toUtf8().toStdString();
  // The site stored by okCloseAndSave; empty when no row was selected.
  out["slug_id"] = dialog()->selectedSite();
  out["useFlatModel"] = ui->radioButton_flat->isChecked();
  Json::Value components(Json::arrayValue);
  const std::string current = framework();
  if (current == "quernstone") {
    // The base component always comes first, whether or not any box is checked: with only Forms
    // checked the list is ["essentials","forms"].
    components.append("essentials");
    // Names are appended in table order, not in grid order.
    for (const auto& c : SettingsDelegate::kQuernstoneComponents)
      if ((ui->*c.box)->isChecked()) components.append(c.name);
  } else if (current == "bootstrap2") {
    components.append("grid");
    for (const auto& c : SettingsDelegate::kBootstrapComponents)
      if ((ui->*c.box)->isChecked()) components.append(c.name);
  }
  // Any other framework gives an empty array.
  out["frameworkComponents"] = components;
  return WriteJson(out);
}

std::string Settings::RefreshFrameworkOptions(const std::string&) {
  // Every framework but this one, an empty string included, shows the bootstrap group.
  const bool quernstone = framework() == "quernstone";
  dialog()->form()->frame_quernstone->setVisible(quernstone);
  dialog()->form()->frame_bootstrap->setVisible(!quernstone);
  return std::string();
}

void Settings::ShowSettingsAtView(int view) {
  SelectSettingsView(view);
  // exec blocks until the dialog closes; a view other than the two named keeps the current page.
  dialog()->exec();
}

void Settings::SelectSettingsView(int view) {
  if (view == projectsettings::kViewGeneral)
    dialog()->loadGeneralPage();
  else if (view == projectsettings::kViewQVault)
    dialog()->loadQvaultLoginPage();
}

bool Settings::HasFrameworkComponent(const std::string& name) {
  const Json::Value model =
      ParseJson(BusCall(Dispatcher(), project::kId, project::kGetProjectData, project::kSettings));
  // Entries that are not strings are skipped, and a missing array gives false.
  for (const Json::Value& component : json::GetArray(model, "frameworkComponents"))
    if (component.isString() && component.asString() == name) return true;
  return false;
}
