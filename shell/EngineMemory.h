// Gives back what the last project left in memory once the editor's
// document has been replaced (a new project, another open): the web
// engine's caches (decoded pictures and the resources of the page that is
// gone, fonts, compiled script), the garbage of its script heap, Qt's
// pixmap cache, and the free memory the C library keeps in its heap. Without
// it a program that had shown a project of photos kept most of that memory
// through every later project.
//
// Threads: GUI thread only (the engine's caches belong to it).
#pragma once

class EngineMemory {
 public:
  static void release();
};
