/*
 * Forwards show and close requests to the Get Started dialog, which a provider supplies afresh on
 * each call; the pointer constructor wraps a fixed dialog in such a provider. Show reports a null
 * dialog as an error, while close ignores it silently.
 */
#include "GetStarted.h"

#include "GetStartedDelegate.h"

GetStarted::GetStarted(DispatcherManager* dispatcher, GetStartedDelegate* dialog)
    : GetStarted(dispatcher, [dialog] { return dialog; }) {}

GetStarted::GetStarted(DispatcherManager* dispatcher, std::function<GetStartedDelegate*()> dialog)
    : IGetStarted(dispatcher), m_dialog(std::move(dialog)) {}

void GetStarted::ShowGetStartedDialog() {
  GetStartedDelegate* dialog = m_dialog();
  if (!dialog) {
    ReportError("The Get Started dialog is not available");
    return;
  }
  dialog->showModal();
}

void GetStarted::CloseGetStartedDialog() {
  if (GetStartedDelegate* dialog = m_dialog()) dialog->close();
}
