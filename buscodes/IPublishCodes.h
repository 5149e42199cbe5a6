// Receiver 23000, IPublish (interfaces/IPublish.h): the publish dialogs and
// their progress. Each code is named after the handler that answers it.
#pragma once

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
