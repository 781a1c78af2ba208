// Byte buffers of the engines.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace eng {

// An allocator that leaves new elements uninitialised: the engines' buffers
// are always filled before they are read, and clearing them would touch
// every page of every buffer of every thread before any work is done.
template <class T>
struct NoInit : std::allocator<T> {
  NoInit() = default;
  template <class U>
  NoInit(const NoInit<U>&) noexcept {}
  template <class U>
  struct rebind {
    using other = NoInit<U>;
  };
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using Bytes = std::vector<unsigned char, NoInit<unsigned char>>;

}  // namespace eng
