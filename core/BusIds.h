// The logger receiver's id and the two of its codes that the bus itself uses:
// every dispatch is traced through 19102 and every bus error goes to 19105.
#pragma once

namespace bus {

constexpr int kLoggerId = 19000;
constexpr int kLoggerDebug = 19102;
constexpr int kLoggerError = 19105;

}  // namespace bus
