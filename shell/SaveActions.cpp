/*
 * Shows the save prompts as modal boxes over m_window and turns each answer into bus calls: a
 * save, continuing the current action, or clearing it. ShowSaveAsDialog asks the project for its
 * name and saved path to place the file dialog. It then has the file system normalize the chosen
 * path, and asks again when that normalized file differs from the choice and already exists. The
 * save-before-publishing dialog comes from m_dialog only when that method runs. Each method
 * returns "{}", except ShowMissingPicturesDialog, which returns the user's choice as JSON.
 */
#include "SaveActions.h"

#include "BusCall.h"
#include "CustomMessageBox.h"
#include "FileDialog.h"
#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "SaveActionsDelegate.h"
#include "TypedNameFileDialog.h"
#include "buscodes/AppControllerCodes.h"
#include "buscodes/IFileSystemCodes.h"
#include "buscodes/ISaveActionsCodes.h"
#include "buscodes/ProjectControllerCodes.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>

#include <utility>

SaveActions::SaveActions(DispatcherManager* dispatcher, std::function<SaveActionsDelegate*()> dialog,
                         QWidget* window)
    : ISaveActions(dispatcher), m_dialog(std::move(dialog)), m_window(window) {}

SaveActions::~SaveActions() = default;

QString SaveActions::ProjectFilter(const char* pattern) {
  // The pattern goes in parentheses after the fixed label; "*.wvxp" gives the label followed by "
  // (*.wvxp)".
  return QStringLiteral("Loomstead Pro") + QStringLiteral(" (%1)").arg(QLatin1String(pattern));
}

std::string SaveActions::ShowSaveChangesDialog(const std::string&) {
  CustomMessageBox box(m_window);
  box.setMinimumBoxWidth(400);
  box.setWindowTitle(QStringLiteral("Save"));
  box.setIcon(QMessageBox::Question);
  box.setText(QStringLiteral("Do you want to save the current project?"));
  box.setInformativeText(QStringLiteral("Changes to the project will be lost if you don't save."));
  box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Save);
  const int answer = box.exec();
  // Save hands over to kDoSave and Discard lets the pending action go on unsaved; any other
  // answer, including closing the box, clears the action.
  if (answer == QMessageBox::Save)
    BusCall(Dispatcher(), saveactions::kId, saveactions::kDoSave);
  else if (answer == QMessageBox::Discard)
    BusCall(Dispatcher(), app::kId, app::kContinueCurrentAction);
  else
    BusCall(Dispatcher(), app::kId, app::kClearCurrentAction);
  return "{}";
}

std::string SaveActions::ShowSaveAsDialog(const std::string&) {
  DispatcherManager* d = Dispatcher();
  const std::string name =
      json::GetString(ParseJson(BusCall(d, project::kId, project::kGetProjectName)), "projectName");
  // A project that has a file is saved anew beside it.
  const std::string saved =
      json::GetString(ParseJson(BusCall(d, project::kId, project::kGetProjectSavedState)), "path");
  // Without a saved path the dialog opens in the documents folder; otherwise beside the saved
  // file, so a saved "/p/a.wvxp" with the name "b" starts at "/p/b".
  const std::string folder = saved.empty() ? WellKnownPath(d, filesystem::kDocumentsFolder)
                                           : QFileInfo(QString::fromStdString(saved)).absolutePath().toStdString();
  QString start = QString::fromStdString(folder + "/" + name);
  // Loops only when the user refuses to replace the normalized target; the dialog then reopens at
  // that target so another name can be picked.
  for (;;) {
    TypedNameFileDialog dialog(m_window, QStringLiteral("Save Project"), start, ProjectFilter("*.wvxp"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A bare name is completed by the dialog itself, so its overwrite
    // question is about the file that will be written.
    dialog.setDefaultSuffix(QStringLiteral("wvxp"));
    // A rejected dialog and an accepted one without a name both give an empty path, which ends the
    // save-as and clears the current action.
    const QString chosen = FileDialog::Exec(d, dialog) == QDialog::Accepted ? dialog.chosen() : QString();
    if (chosen.isEmpty()) {
      BusCall(d, app::kId, app::kClearCurrentAction);
      return "{}";
    }
    Json::Value params(Json::objectValue);
    params["path"] = chosen.toUtf8().toStdString();
    // The save writes the name with its extension made ".wvxp"; when that is
    // another file than the one chosen (another extension typed, or a desktop
    // dialog that does not complete names), nobody has asked about it yet.
    const QString target = QString::fromUtf8(
        json::GetString(ParseJson(BusCall(d, filesystem::kId, filesystem::kNormalizeFilePath, params)), "path")
            .c_str());
    // An empty answer or one equal to the choice needs no question, since the file dialog has
    // already asked about that file. A chosen "/p/site.html" that comes back as an existing
    // "/p/site.wvxp" is asked about here.
    if (!target.isEmpty() && target != chosen && QFileInfo::exists(target) && !ConfirmReplace(target)) {
      start = target;
      continue;
    }
    // params still holds the path as chosen; the save receives that one, not the normalized
    // target.
    BusCall(d, saveactions::kId, saveactions::kSaveProject, params);
    return "{}";
  }
}

bool SaveActions::ConfirmReplace(const QString& file) {
  CustomMessageBox box(m_window);
  box.setMinimumBoxWidth(350);
  box.setWindowTitle(QStringLiteral("Save Project"));
  box.setIcon(QMessageBox::Warning);
  box.setTextFormat(Qt::PlainText);
  // Plain text, so a file name is shown as written even when it contains markup characters.
  box.setText(QStringLiteral("%1 already exists.").arg(QFileInfo(file).fileName()));
  box.setInformativeText(QStringLiteral("Do you want to replace it?"));
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  // No is the default, so Enter keeps the existing file.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::string SaveActions::ShowNeedsSaveAlert(const std::string&) {
  CustomMessageBox box(m_window);
  box.setMinimumBoxWidth(350);
  box.setWindowTitle(QStringLiteral("Save"));
  box.setIcon(QMessageBox::Question);
  box.setText(QStringLiteral("Your project needs to be saved!"));
  box.setInformativeText(QStringLiteral("Please save your project before exporting/publishing."));
  box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Save);
  // Save goes through the whole save-as flow, which clears the action itself when cancelled; only
  // Cancel here clears it directly.
  if (box.exec() == QMessageBox::Save)
    ShowSaveAsDialog(std::string());
  else
    BusCall(Dispatcher(), app::kId, app::kClearCurrentAction);
  return "{}";
}

std::string SaveActions::ShowSaveBeforeContinueDialog(const std::string&) {
  // An empty m_dialog or one that yields null shows nothing and sends nothing.
  if (SaveActionsDelegate* dialog = m_dialog ? m_dialog() : nullptr) {
    // The box starts unchecked on every showing; when it was left checked, this change emits
    // stateChanged and the dialog stores the preference at once.
    dialog->alwaysSaveBox()->setChecked(false);
    // The dialog's own buttons and reject send the follow-up bus calls; this method only waits for
    // it to close.
    dialog->exec();
  }
  return "{}";
}

std::string SaveActions::ShowRevertDialog(const std::string&) {
  CustomMessageBox box(m_window);
  box.setMinimumBoxWidth(350);
  box.setWindowTitle(QStringLiteral("Revert to Saved Project"));
  box.setText(QStringLiteral("This will revert the project back to its last saved state."));
  box.setInformativeText(QStringLiteral("Are you sure you want to do this?"));
  QPushButton* revert = box.addButton(QStringLiteral("Revert"), QMessageBox::YesRole);
  box.addButton(QStringLiteral("Cancel"), QMessageBox::NoRole);
  box.setIcon(QMessageBox::Question);
  box.exec();
  // The buttons are custom, so the answer comes from clickedButton and not from exec; any close
  // other than Revert clears the action.
  if (box.clickedButton() == revert)
    BusCall(Dispatcher(), saveactions::kId, saveactions::kRevertToSaved);
  else
    BusCall(Dispatcher(), app::kId, app::kClearCurrentAction);
  return "{}";
}

std::string SaveActions::ShowMissingPicturesDialog(const std::string& params) {
  const std::vector<std::string> missing = MissingPicturesNamed(params);
  CustomMessageBox box(m_window);
  box.setMinimumBoxWidth(400);
  box.setWindowTitle(QStringLiteral("Save"));
  box.setIcon(QMessageBox::Warning);
  // Names come from the project: shown as written.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(MissingPicturesText(missing)));
  // The question and the button text are chosen by how many pictures are missing.
  box.setInformativeText(QString::fromStdString(MissingPicturesQuestion(missing.size())));
  QPushButton* saveWithout =
      box.addButton(QString::fromStdString(SaveWithoutButton(missing.size())), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  // Cancel is both the default and the escape button, so Enter or Escape answers saveWithout
  // false.
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  Json::Value answer(Json::objectValue);
  // Only a click on the accept button gives true, as in {"saveWithout":true}.
  answer["saveWithout"] = box.clickedButton() == saveWithout;
  return WriteJson(answer);
}
