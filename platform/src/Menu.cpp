/*
 * Keeps an in-process table of popup menus and bitmaps behind one mutex, with handles for both
 * drawn from one counter. A popup item links a submenu whose owner field names its single parent,
 * and InsertLocked refuses links that would form a cycle, so menus stay a forest. Destroying a
 * menu detaches it from its owner and then removes it with all its descendants. Public functions
 * take the lock and then call the Locked helpers, which expect it held.
 */
#include "platform/Menu.h"
#include "platform/MenuTesting.h"

#include <map>
#include <mutex>

namespace plat::menu {

namespace {

// One menu entry: id is matched only for String items and submenu is set only for Popup items,
// while the bitmap pair can be set on an item of any kind.
struct Item {
  ItemKind kind = ItemKind::String;
  std::string text;
  UINT id = 0;
  HMENU submenu = 0;
  HBITMAP unchecked = 0, checked = 0;
};

struct Menu {
  std::vector<Item> items;
  HMENU owner = 0;  // the menu holding this one as a submenu
};

struct Tables {
  std::mutex mutex;
  std::map<HMENU, Menu> menus;
  std::map<HBITMAP, Bitmap> bitmaps;
  // Menus and bitmaps share this counter, so their handles come from one sequence.
  uint32_t next = 1;
  uint32_t NextHandle() {
    // Handles are not reused soon; 0 is never a handle.
    uint32_t h = next++;
    // After the largest value the counter skips 0 and restarts at 1.
    if (next == 0) next = 1;
    return h;
  }
};

Tables& T() {
  static Tables t;
  return t;
}

void DestroyLocked(Tables& t, HMENU h) {
  // An iterative depth-first walk, so a deep submenu chain does not deepen the call stack; handles
  // already gone are skipped.
  std::vector<HMENU> pending{h};
  while (!pending.empty()) {
    HMENU m = pending.back();
    pending.pop_back();
    auto it = t.menus.find(m);
    if (it == t.menus.end()) continue;
    for (const Item& i : it->second.items)
      if (i.kind == ItemKind::Popup) pending.push_back(i.submenu);
    t.menus.erase(it);
  }
}

bool InsertLocked(Tables& t, HMENU h, size_t pos, UINT flags, uintptr_t idOrSubmenu, std::string_view text) {
  auto it = t.menus.find(h);
  if (it == t.menus.end()) return false;
  Item item;
  if (flags & MF_SEPARATOR) {
    item.kind = ItemKind::Separator;
  } else if (flags & MF_POPUP) {
    // The submenu travels in the wide argument; a value beyond 32 bits cannot be a handle from
    // NextHandle.
    if (idOrSubmenu > UINT32_MAX) return false;
    auto sub = t.menus.find(HMENU(idOrSubmenu));
    // A submenu may have only one owner, so one already attached is refused.
    if (sub == t.menus.end() || sub->second.owner != 0) return false;
    // The submenu must not be this menu or hold it.
    for (HMENU m = h; m != 0;) {
      if (m == sub->first) return false;
      auto up = t.menus.find(m);
      m = up == t.menus.end() ? 0 : up->second.owner;
    }
    sub->second.owner = h;
    item.kind = ItemKind::Popup;
    item.submenu = sub->first;
    item.text = text;
  } else {
    item.kind = ItemKind::String;
    item.id = UINT(idOrSubmenu);
    item.text = text;
  }
  auto& items = it->second.items;
  // Positions past the end append, which is how AppendMenu's SIZE_MAX works.
  if (pos > items.size()) pos = items.size();
  items.insert(items.begin() + std::ptrdiff_t(pos), std::move(item));
  return true;
}

}  // namespace

HMENU CreatePopupMenu() {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  HMENU h = t.NextHandle();
  t.menus[h];
  return h;
}

bool DestroyMenu(HMENU menu) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  auto it = t.menus.find(menu);
  if (it == t.menus.end()) return false;
  // Detach it from the menu that holds it.
  if (HMENU owner = it->second.owner) {
    auto& items = t.menus[owner].items;
    std::erase_if(items, [&](const Item& i) { return i.kind == ItemKind::Popup && i.submenu == menu; });
  }
  DestroyLocked(t, menu);
  return true;
}

bool IsMenu(HMENU menu) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  return t.menus.count(menu) > 0;
}

bool InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrSubmenu, std::string_view text) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  size_t pos = position;
  if (!(flags & MF_BYPOSITION)) {
    // By command: before the item with that identifier.
    auto it = t.menus.find(menu);
    if (it == t.menus.end()) return false;
    auto& items = it->second.items;
    pos = items.size();
    // Only String items match, since separators and popups carry no identifier; an identifier that
    // is not found fails the insert instead of appending.
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].kind == ItemKind::String && items[i].id == position) {
        pos = i;
        break;
      }
    if (pos == items.size()) return false;
  }
  return InsertLocked(t, menu, pos, flags, idOrSubmenu, text);
}

bool AppendMenu(HMENU menu, UINT flags, uintptr_t idOrSubmenu, std::string_view text) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  return InsertLocked(t, menu, SIZE_MAX, flags, idOrSubmenu, text);
}

bool SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  auto it = t.menus.find(menu);
  if (it == t.menus.end()) return false;
  auto& items = it->second.items;
  Item* target = nullptr;
  if (flags & MF_BYPOSITION) {
    if (item < items.size()) target = &items[item];
  } else {
    // When several items share the identifier the last one wins, whereas InsertMenu stops at the
    // first.
    for (auto& i : items)
      if (i.kind == ItemKind::String && i.id == item) target = &i;
  }
  if (!target) return false;
  target->unchecked = unchecked;
  target->checked = checked;
  return true;
}

int GetMenuItemCount(HMENU menu) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  auto it = t.menus.find(menu);
  // -1 marks an unknown handle, distinct from an empty menu's 0.
  return it == t.menus.end() ? -1 : int(it->second.items.size());
}

std::optional<MenuItem> GetMenuItem(HMENU menu, UINT position) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  auto it = t.menus.find(menu);
  if (it == t.menus.end() || position >= it->second.items.size()) return std::nullopt;
  const Item& i = it->second.items[position];
  return MenuItem{i.kind, i.text, i.id, i.submenu, i.unchecked, i.checked};
}

HBITMAP CreateBitmap(Bitmap bitmap) {
  // The pixel count must equal width times height; both sides are widened before multiplying so
  // large sizes do not overflow int.
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.pixels.size() != size_t(bitmap.width) * size_t(bitmap.height))
    return 0;
  auto& t = T();
  std::lock_guard lock(t.mutex);
  HBITMAP h = t.NextHandle();
  t.bitmaps[h] = std::move(bitmap);
  return h;
}

std::optional<Bitmap> GetBitmap(HBITMAP handle) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  auto it = t.bitmaps.find(handle);
  if (it == t.bitmaps.end()) return std::nullopt;
  return it->second;
}

bool DeleteObject(HBITMAP handle) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  return t.bitmaps.erase(handle) > 0;
}

size_t LiveMenuCount() {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  return t.menus.size();
}

size_t LiveBitmapCount() {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  return t.bitmaps.size();
}

}  // namespace plat::menu
