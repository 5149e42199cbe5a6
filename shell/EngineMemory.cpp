#include "EngineMemory.h"

#include <QPixmapCache>
#include <QtWebKit/QWebSettings>

#include <malloc.h>

void EngineMemory::release() {
  // Empties the engine's memory cache and page cache, collects the script
  // heap (what the old document's objects held is dropped with them) and
  // returns the engine's own free memory.
  QWebSettings::clearMemoryCaches();
  QPixmapCache::clear();
  // What was freed lies in the C library's heap; without a trim it stays
  // with the process.
  malloc_trim(0);
}
