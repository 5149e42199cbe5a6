// Receiver 12000 (the network controller) and the codes of the receivers
// its publish steps report to.
#pragma once

#include "interfaces/PublishCodes.h"

namespace network {

constexpr int kId = 12000;
constexpr int kQVaultStartGetAccountInfo = 12100;
constexpr int kApplyQVaultAccountInfo = 12101;
constexpr int kShowQVaultLoginError = 12102;
constexpr int kUploadToQvault = 12103;
constexpr int kCancelUpload = 12107;

}  // namespace network
