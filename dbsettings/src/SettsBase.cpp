/*
 * Deletes a settings table's database object only when that table owns it.
 */
#include "SettsBase.h"

#include "SharedSettsDB.h"

namespace dbsettings {

SettsBase::~SettsBase() {
  if (m_db && m_ownsDatabase) delete m_db;
}

}  // namespace dbsettings
