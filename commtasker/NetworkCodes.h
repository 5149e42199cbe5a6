// Receiver 12000 (the network controller) and the codes of the receivers
// its publish steps report to.
#pragma once

namespace network {

constexpr int kId = 12000;
constexpr int kQVaultStartGetAccountInfo = 12100;
constexpr int kApplyQVaultAccountInfo = 12101;
constexpr int kShowQVaultLoginError = 12102;
constexpr int kUploadToQvault = 12103;
constexpr int kCancelUpload = 12107;

}  // namespace network

namespace publishcodes {

constexpr int kId = 23000;
constexpr int kStartPublish = 23100;
constexpr int kCancelPublish = 23101;
constexpr int kSetPublishProgress = 23102;
constexpr int kSetPublishSuccessUrl = 23103;
constexpr int kFinishPublish = 23104;
constexpr int kCheckPublishAccount = 23105;
constexpr int kPublishProject = 23106;
constexpr int kStopPublishProgress = 23107;

}  // namespace publishcodes
