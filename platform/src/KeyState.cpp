/*
 * Routes key-down queries through one swappable predicate guarded by a mutex; KeyGuard installs a
 * fixed key set and restores the prior predicate.
 */
#include "platform/KeyState.h"

#include <mutex>

namespace plat {

namespace {
std::mutex g_mutex;
KeyStateSource& Source() {
  static KeyStateSource source;
  return source;
}
}  // namespace

KeyStateSource SetKeyStateSource(KeyStateSource source) {
  std::lock_guard lock(g_mutex);
  std::swap(Source(), source);
  return source;
}

bool KeyIsDown(int virtualKey) {
  KeyStateSource source;
  {
    std::lock_guard lock(g_mutex);
    // Copied out so the predicate runs without the lock held; an empty source reads every key as
    // up.
    source = Source();
  }
  return source && source(virtualKey);
}

KeyGuard::KeyGuard(std::initializer_list<int> down)
    : previous_(SetKeyStateSource([keys = std::set<int>(down)](int vk) { return keys.count(vk) > 0; })) {}

KeyGuard::~KeyGuard() { SetKeyStateSource(std::move(previous_)); }

}  // namespace plat
