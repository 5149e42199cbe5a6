// The error texts of the platform layer: calls that can fail take an
// optional std::string* for what went wrong, for the log and the user.
#pragma once

#include <cstring>
#include <string>

namespace platform {

// Stores text in *error when the caller asked for it.
inline void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// what "path": the system's reason for err.
inline std::string ErrnoText(const std::string& what, const std::string& path, int err) {
  return what + " \"" + path + "\": " + std::strerror(err);
}

}  // namespace platform
