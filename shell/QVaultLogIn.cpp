/*
 * Passes account updates to slots of the settings dialog by name through CallSlot, fetching the
 * dialog afresh through m_dialog for every call. The m_quitting flag is shared with an aboutToQuit
 * handler and gates only the calls made off the GUI thread.
 */
#include "QVaultLogIn.h"

#include "SettingsDelegate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <string>

Q_DECLARE_METATYPE(std::string)

namespace {

// Calls the dialog's slot on the GUI thread and returns when it has run.
template <class... Args>
void CallSlot(SettingsDelegate* dialog, const std::atomic<bool>& quitting, const char* slot, Args... args) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !dialog) return;
  // A blocking queued call made from the GUI thread would wait on its own event loop, so on that
  // thread the slot runs directly.
  const bool here = QThread::currentThread() == app->thread();
  if (!here && quitting) return;
  QMetaObject::invokeMethod(dialog, slot, here ? Qt::DirectConnection : Qt::BlockingQueuedConnection, args...);
}

}  // namespace

QVaultLogIn::QVaultLogIn(DispatcherManager* dispatcher, SettingsDelegate* dialog)
    : QVaultLogIn(dispatcher, [held = QPointer<SettingsDelegate>(dialog)] { return held.data(); }) {}

QVaultLogIn::QVaultLogIn(DispatcherManager* dispatcher, std::function<SettingsDelegate*()> dialog)
    : IQVaultLogIn(dispatcher), m_dialog(std::move(dialog)), m_quitting(std::make_shared<std::atomic<bool>>(false)) {
  // Q_ARG(std::string, ...) in a queued call needs the type registered under exactly this name.
  qRegisterMetaType<std::string>("std::string");
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // The lambda holds its own copy of the shared_ptr, so the flag outlives this object if the
    // application quits later.
    auto quitting = m_quitting;
    QObject::connect(app, &QCoreApplication::aboutToQuit, [quitting] { *quitting = true; });
  }
}

QVaultLogIn::~QVaultLogIn() = default;

void QVaultLogIn::ShowLoggedUser(const std::string& email) {
  // The order matters: the label first, then the page switch, then the table is emptied, so the
  // AddUserSite calls that follow fill a clean table.
  CallSlot(m_dialog(), *m_quitting, "setLoggedUser", Q_ARG(std::string, email));
  CallSlot(m_dialog(), *m_quitting, "loadQvaultLoggedPage");
  CallSlot(m_dialog(), *m_quitting, "resetQvaultData");
}

void QVaultLogIn::AddUserSite(const std::string& slug, const std::string& siteUrl) {
  // The dialog takes the address first.
  CallSlot(m_dialog(), *m_quitting, "addSlug", Q_ARG(std::string, siteUrl), Q_ARG(std::string, slug));
}

// Runs once the sites are in, so the remembered site can be matched among all of them.
void QVaultLogIn::FinishUserSites() { CallSlot(m_dialog(), *m_quitting, "updateSlugsData"); }
