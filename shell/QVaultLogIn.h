// Receiver 16000, widget side: shows the signed-in Q-Vault account and its
// sites on the cloud pages of the project settings dialog.
//
// Threads: 16100 arrives on the GUI thread or on a transfer worker. Each
// dialog update is a slot call by name: direct on the GUI thread, blocking
// queued from any other thread (the worker waits until it has run). Once the
// event loop is ending nobody would run a queued call, so the update is
// dropped.
#pragma once

#include "interfaces/IQVaultLogIn.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class SettingsDelegate;

class QVaultLogIn : public IQVaultLogIn {
 public:
  QVaultLogIn(DispatcherManager* dispatcher, SettingsDelegate* dialog);
  // The dialog as made so far: asked on the calling thread, so off the GUI
  // thread it never makes one (null: the update is dropped).
  QVaultLogIn(DispatcherManager* dispatcher, std::function<SettingsDelegate*()> dialog);
  ~QVaultLogIn() override;

  void ShowLoggedUser(const std::string& email) override;
  void AddUserSite(const std::string& slug, const std::string& siteUrl) override;
  void FinishUserSites() override;

 private:
  std::function<SettingsDelegate*()> m_dialog;
  std::shared_ptr<std::atomic<bool>> m_quitting;
};
