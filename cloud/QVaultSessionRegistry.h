// The sessions alive right now. A job notification enters a session only
// through the registry, so a notification that arrives while (or after) a
// session is destroyed never touches it.
#pragma once

class QVaultLib;

namespace QVaultSessionRegistry {
void Add(QVaultLib* session);
void Remove(QVaultLib* session);
}  // namespace QVaultSessionRegistry
