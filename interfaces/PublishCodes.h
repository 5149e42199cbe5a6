// Receiver 23000 (publish) and its method codes.
#pragma once

namespace publishcodes {

// Method codes are id + 100 + n, as in the other code headers, and run from 23100 to 23107 without
// gaps.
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
