// Receiver 16000: shows a signed-in Q-Vault account and its sites on the
// cloud pages of the project settings dialog. 16100 arrives after a sign-in,
// often on a transfer worker thread; the shell's QVaultLogIn reaches the
// dialog on the GUI thread itself.
#pragma once

#include "MessageReceiver.h"

#include <string>

class IQVaultLogIn : public MessageReceiver {
 public:
  explicit IQVaultLogIn(DispatcherManager* dispatcher);
  ~IQVaultLogIn() override;

  // 16100: params {"response": {"user_account": {"email_address"},
  // "qvault_accounts": [{"slug", "site_url"}]}}. Answers "{}", or "" when the
  // account reply is incomplete.
  virtual std::string RefreshQVaultAccount(const std::string& params);

  virtual void ShowLoggedUser(const std::string& email) = 0;
  virtual void AddUserSite(const std::string& slug, const std::string& siteUrl) = 0;
  virtual void FinishUserSites() = 0;
};
