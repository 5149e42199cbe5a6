#include "GetStarted.h"

#include "GetStartedDelegate.h"

GetStarted::GetStarted(DispatcherManager* dispatcher, GetStartedDelegate* dialog)
    : IGetStarted(dispatcher), m_dialog(dialog) {}

void GetStarted::ShowGetStartedDialog() {
  if (!m_dialog) {
    ReportError("The Get Started dialog is not available");
    return;
  }
  m_dialog->showModal();
}

void GetStarted::CloseGetStartedDialog() {
  if (m_dialog) m_dialog->close();
}
