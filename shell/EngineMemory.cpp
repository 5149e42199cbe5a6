#include "EngineMemory.h"

#include <QGuiApplication>
#include <QPixmapCache>
#include <QScreen>
#include <QtWebKit/QWebSettings>

#include <algorithm>
#include <malloc.h>

namespace {

constexpr size_t kMiB = 1024 * 1024;

// The bytes of the largest screen's pixels, at four bytes a device pixel.
size_t LargestScreenBytes() {
  size_t largest = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    largest = std::max(largest, static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()) * 4);
  }
  return largest > 0 ? largest : size_t{1920} * 1080 * 4;
}

}  // namespace

size_t EngineMemory::CacheCapacity(size_t screenBytes) {
  // The editor's own resources (scripts, style sheets, fonts, icons) take
  // about 16 MB. Photos fill at most the window; twice its pixels keep the
  // window's photos decoded from one paint to the next while those of the
  // scroll's last steps come and go (the engine throws away first what it
  // has not painted for a second).
  return 16 * kMiB + 2 * screenBytes;
}

namespace {

// The engine's cache for the screens this process shows.
int Capacity() {
  return static_cast<int>(std::min<size_t>(EngineMemory::CacheCapacity(LargestScreenBytes()), 1024 * kMiB));
}

}  // namespace

void EngineMemory::bound() {
  QWebSettings::setObjectCacheCapacities(0, static_cast<int>(8 * kMiB), Capacity());
  // Fixed, the thresholds no longer follow the largest block freed: a
  // block of a megabyte or more is its own mapping, given back when freed,
  // and a heap's free top beyond a megabyte is given back at once.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMiB));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kMiB));
}

void EngineMemory::release() {
  // Empties the engine's memory cache and page cache, collects the script
  // heap (what the old document's objects held is dropped with them) and
  // returns the engine's own free memory. A document that is gone lives
  // until that collection: the pictures and style sheets it held then lie
  // in the cache unused, and a second pass gives them back.
  QWebSettings::clearMemoryCaches();
  QWebSettings::clearMemoryCaches();
  QPixmapCache::clear();
  // What was freed lies in the C library's heaps; without a trim it stays
  // with the process.
  malloc_trim(0);
}

void EngineMemory::releaseUnused() {
  // The cache held to no dead resource a moment: what no document shows
  // any more (the pictures, style sheets and scripts of the one that is
  // gone) drops its decoded pixels and leaves the cache; what the page
  // shows stays decoded, and its fonts and compiled scripts stay as they
  // are (emptying the font cache restyles, lays out and repaints every
  // document).
  QWebSettings::setObjectCacheCapacities(0, 0, Capacity());
  bound();
  QPixmapCache::clear();
  malloc_trim(0);
}
