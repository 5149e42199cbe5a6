// A dialog made when it is first needed: the editor's start does not wait
// for dialogs nobody sees yet. What is made is T: a dialog (a pointer), or
// a set of dialogs made together. Shared by a receiver's view callbacks and
// the window's steps after the start.
//
// Threads: GUI thread only.
#pragma once

#include <functional>
#include <utility>

template <class T>
class LazyDialog {
 public:
  explicit LazyDialog(std::function<T()> make) : m_make(std::move(make)) {}
  // Made at the first call.
  const T& get() {
    if (m_make) {
      m_made = m_make();
      m_make = nullptr;
    }
    return m_made;
  }
  bool isMade() const { return !m_make; }

 private:
  std::function<T()> m_make;
  T m_made{};
};
