// Receiver 12000, NetworkController (commtasker/NetworkController.h): the
// Q-Vault account check and the publish upload. Each code is named after the
// handler that answers it.
#pragma once

namespace network {

constexpr int kId = 12000;
constexpr int kQVaultStartGetAccountInfo = 12100;
constexpr int kApplyQVaultAccountInfo = 12101;
constexpr int kShowQVaultLoginError = 12102;
constexpr int kUploadToQvault = 12103;
constexpr int kCancelUpload = 12107;

}  // namespace network
