/*
 * Turns an account reply (16100) into widget calls in a fixed order: the signed-in email first,
 * then one AddUserSite per listed site, then FinishUserSites.
 */
#include "IQVaultLogIn.h"

#include "text/JsonAccess.h"
#include "text/JsonText.h"
#include "buscodes/IQVaultLogInCodes.h"

IQVaultLogIn::IQVaultLogIn(DispatcherManager* dispatcher) : MessageReceiver(dispatcher) {
  Register(qvaultlogin::kRefreshQVaultAccount, &IQVaultLogIn::RefreshQVaultAccount);
}

IQVaultLogIn::~IQVaultLogIn() = default;

std::string IQVaultLogIn::RefreshQVaultAccount(const std::string& params) {
  const Json::Value in = ParseJson(params);
  const Json::Value& response = json::Member(in, "response");
  const Json::Value& account = json::Member(response, "user_account");
  const Json::Value& sites = json::Member(response, "qvault_accounts");
  // "qvault_accounts" must be there; null counts as no sites.
  if (!json::HasString(account, "email_address") || !json::HasMember(response, "qvault_accounts") ||
      !(sites.isArray() || sites.isNull())) {
    ReportError("Missing param on RefreshQVaultAccount");
    return std::string();
  }
  ShowLoggedUser(json::GetString(account, "email_address"));
  if (sites.isArray()) {
    // Each site is passed on by its "slug" and "site_url" members, with no check of its own.
    for (const Json::Value& site : sites) AddUserSite(json::GetString(site, "slug"), json::GetString(site, "site_url"));
  }
  // Runs even when "qvault_accounts" is null, so the widget side closes an empty site list too.
  FinishUserSites();
  return "{}";
}
