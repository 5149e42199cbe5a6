// Receiver 16000, IQVaultLogIn (interfaces/IQVaultLogIn.h): the signed-in
// Q-Vault account on the settings dialog. Each code is named after the handler
// that answers it.
#pragma once

namespace qvaultlogin {

constexpr int kId = 16000;
constexpr int kRefreshQVaultAccount = 16100;

}  // namespace qvaultlogin
