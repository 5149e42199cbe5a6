// Receiver 17000, IAlerts (interfaces/IAlerts.h): the editor's alert box. Each
// code is named after the handler that answers it.
#pragma once

namespace alerts {

constexpr int kId = 17000;
constexpr int kDisplayEditorAlertDialog = 17100;

}  // namespace alerts
