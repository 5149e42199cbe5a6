// The save-before-publishing question: shown when the user publishes or
// exports a changed project and has not chosen to save automatically. Its
// buttons continue (save) or end the current action; its "Always save" box
// stores the choice at once.
//
// Threads: GUI thread only.
#pragma once

#include <QDialog>

class DispatcherManager;
class QCheckBox;
class QPushButton;

class SaveActionsDelegate : public QDialog {
  Q_OBJECT

 public:
  SaveActionsDelegate(DispatcherManager* dispatcher, QWidget* parent);
  ~SaveActionsDelegate() override;

  QCheckBox* alwaysSaveBox() const { return m_alwaysSave; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* saveButton() const { return m_save; }

 public slots:
  void cancelSave();
  void continueSave();
  void changeAlwaysSaveState(int state);
  // Closing with the title bar or Escape counts as Cancel: the action must
  // not stay recorded, or a file handed over later finds it "in progress".
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildForm();

  DispatcherManager* m_dispatcher;
  QCheckBox* m_alwaysSave = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_save = nullptr;
  bool m_buttonPressed = false;
};
