// Receiver 35000, ISocialize (interfaces/ISocialize.h): the sharing and
// feedback page. Each code is named after the handler that answers it.
#pragma once

namespace socialize {

constexpr int kId = 35000;
constexpr int kIsInternetAvailable = 35100;
constexpr int kShowSocializeDialog = 35101;

}  // namespace socialize
