#pragma once
// Whether a key is held down at the moment of the call. The Qt side of the
// platform installs a source that asks the window system (Shift, Ctrl and
// Alt); without one, or in tools without a desktop, no key is down. Tests
// set the keys they want with KeyGuard.
#include <functional>
#include <initializer_list>
#include <set>

namespace plat {

// Virtual key codes with their old numbers.
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt

using KeyStateSource = std::function<bool(int virtualKey)>;

// Installs the source (an empty function: no key is down) and returns the
// previous one.
KeyStateSource SetKeyStateSource(KeyStateSource source);
bool KeyIsDown(int virtualKey);

// For tests: exactly the given keys are down while the guard lives.
class KeyGuard {
public:
  explicit KeyGuard(std::initializer_list<int> down);
  ~KeyGuard();
  KeyGuard(const KeyGuard&) = delete;
  KeyGuard& operator=(const KeyGuard&) = delete;
private:
  KeyStateSource previous_;
};

}  // namespace plat
