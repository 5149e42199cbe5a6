// Receiver 30000, QSGController (core/QSGController.h): the quick-start guide.
// Each code is named after the handler that answers it.
#pragma once

namespace qsg {

constexpr int kId = 30000;
constexpr int kOpenQuickStartGuide = 30100;

}  // namespace qsg
