// A dialog made when it is first needed: the editor's start does not wait
// for dialogs nobody sees yet. Shared by a receiver's view callbacks and the
// window's steps after the start.
//
// Threads: GUI thread only.
#pragma once

#include <functional>
#include <utility>

template <class T>
class LazyDialog {
 public:
  explicit LazyDialog(std::function<T*()> make) : m_make(std::move(make)) {}
  T* get() {
    if (!m_dialog) m_dialog = m_make();
    return m_dialog;
  }

 private:
  std::function<T*()> m_make;
  T* m_dialog = nullptr;
};
