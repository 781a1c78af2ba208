#pragma once
// Menus behind integer handles, as the shell extension builds them into the
// menu that the program playing the shell shows: popup menus hold string
// items (with a command identifier), separators and submenus. Bitmaps are
// small pixel images behind handles of their own. One table per process,
// kept in the platform library, so a host and the library it loaded see the
// same menus. Thread-safe; a handle that is not (or no longer) a menu makes
// every call fail.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::menu {

using HMENU = uint32_t;
using HBITMAP = uint32_t;
using UINT = uint32_t;

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreatePopupMenu();
// Destroys the menu and every submenu in it.
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);

// Inserts before the item at position (MF_BYPOSITION; a position at or past
// the end appends). With MF_POPUP, idOrSubmenu is the submenu's handle and
// the submenu then belongs to this menu; otherwise it is the command
// identifier. A submenu can belong to one menu only, and never to itself
// or to a menu below it.
bool InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrSubmenu, std::string_view text = {});
bool AppendMenu(HMENU menu, UINT flags, uintptr_t idOrSubmenu, std::string_view text = {});
// Sets the item's bitmaps (by position with MF_BYPOSITION, else by command).
bool SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked);
// The number of items; -1 for an invalid handle.
int GetMenuItemCount(HMENU menu);

enum class ItemKind { String, Separator, Popup };
struct MenuItem {
  ItemKind kind = ItemKind::String;
  std::string text;
  UINT id = 0;        // command identifier of a string item
  HMENU submenu = 0;  // of a popup item
  HBITMAP unchecked = 0, checked = 0;
};
std::optional<MenuItem> GetMenuItem(HMENU menu, UINT position);

// 32-bit pixels 0xAARRGGBB, row by row from the top.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
HBITMAP CreateBitmap(Bitmap bitmap);
std::optional<Bitmap> GetBitmap(HBITMAP handle);
bool DeleteObject(HBITMAP handle);

}  // namespace plat::menu
