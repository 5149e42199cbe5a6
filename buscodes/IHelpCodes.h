// Receiver 31000, IHelp (interfaces/IHelp.h): the help box. Each code is named
// after the handler that answers it.
#pragma once

namespace help {

constexpr int kId = 31000;
constexpr int kDisplayHelpDialog = 31100;

}  // namespace help
