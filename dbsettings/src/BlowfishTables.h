// The standard initial Blowfish P-array and S-boxes used by the settings
// field cipher.
#pragma once
#include <cstdint>

namespace dbsettings {

extern const uint32_t kBlowfishInitP[18];
extern const uint32_t kBlowfishInitS[4][256];

}  // namespace dbsettings
