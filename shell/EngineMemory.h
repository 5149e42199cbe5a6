// What the web engine and the canvas's photos may keep in memory.
//
// bound() sizes the engine's memory cache (one for the process) to what
// the screen shows: the decoded pictures of the canvas's window and as
// much again around it, beside the editor's own scripts and style sheets.
// A cache of a fixed 160 MB kept every photo a page had shown decoded, and
// a page of 20 camera photos scrolled down and back held the program above
// 400 MB on a 3840 screen. It also fixes the C library's thresholds for
// giving memory back, which otherwise rise with the largest block freed
// (a camera photo's 3 MB read by a copy job): each worker thread's heap
// then kept a few megabytes that no trim returns.
//
// release() gives back what the last project left in memory once the
// editor's document has been replaced (a new project, another open): the
// engine's caches (decoded pictures and the resources of the page that is
// gone, fonts, compiled script), the garbage of its script heap, Qt's
// pixmap cache, and the free memory the C library keeps in its heaps.
// Without it a program that had shown a project of photos kept most of
// that memory through every later project.
//
// releaseUnused() gives back what no document shows any more, a second
// after an open has shown its page: the dead resources of the engine's
// cache with their decoded pictures, Qt's pixmap cache and the C library's
// free memory. It leaves the page shown as it is: release() empties the
// font cache too, which restyles, lays out and repaints every document,
// and drops the page's compiled scripts.
//
// Threads: GUI thread only (the engine's caches belong to it).
#pragma once

#include <cstddef>

class EngineMemory {
 public:
  static void bound();
  static void release();
  static void releaseUnused();

  // The engine's cache for screens whose largest shows screenBytes of
  // pixels (device pixels times four bytes).
  static size_t CacheCapacity(size_t screenBytes);
};
