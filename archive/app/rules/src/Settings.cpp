/*
 * Reads and writes the program's per-user values in the settings store: main window options,
 * viewer and virus-check commands, history lists, the recent-archive list and window layout. The
 * writers that set several values run inside a transaction and commit only when their writes
 * succeed. The in-memory list helpers compare paths with ASCII case folded, so names that differ
 * only in case count as duplicates.
 */
#include "app/Settings.h"

#include "app/Paths.h"
#include "platform/Registry.h"

namespace arvok {

using plat::reg::Hive;
using plat::reg::Key;

bool LoadSettings(MainSettings& s) {
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey, false);
  if (!k) return false;
  // Each reader stores a value only when it is present, so a missing value leaves the field as the
  // caller had it.
  auto b = [&](const char* name, bool& field) {
    auto v = k.ReadBool(name);
    if (v) field = *v;
    return v.has_value();
  };
  auto i = [&](const char* name, int32_t& field) {
    auto v = k.ReadInt(name);
    if (v) field = *v;
    return v.has_value();
  };
  // The stored order of reading; the first failure ends it.
  (void)(b("ToolBar", s.ToolBar) && b("ToolCaptions", s.ToolCaptions) && i("ToolHeight", s.ToolHeight) &&
         b("StatusBar", s.StatusBar) && b("ExplorerBar", s.ExplorerBar) && i("ExplorerBarWidth", s.ExplorerBarWidth) &&
         b("ClassicStyle", s.ClassicStyle) && b("FileHeader", s.FileHeader) &&
         i("ExplorerContent", s.ExplorerContent) && b("UseCustomViewer", s.UseCustomViewer) &&
         b("ReuseWindows", s.ReuseWindows));
  // Returns true once the key is open, even if a read stopped the chain early.
  return true;
}

bool SaveSettings(const MainSettings& s) {
  plat::reg::Transaction t;
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey, true);
  if (!k) return false;
  // The chain stops at the first failed write, and the transaction is then not committed.
  bool ok = k.WriteBool("ToolBar", s.ToolBar) && k.WriteBool("ToolCaptions", s.ToolCaptions) &&
            k.WriteInt("ToolHeight", s.ToolHeight) && k.WriteBool("StatusBar", s.StatusBar) &&
            k.WriteBool("ExplorerBar", s.ExplorerBar) && k.WriteBool("ClassicStyle", s.ClassicStyle) &&
            k.WriteBool("FileHeader", s.FileHeader) && k.WriteInt("ExplorerBarWidth", s.ExplorerBarWidth) &&
            k.WriteInt("ExplorerContent", s.ExplorerContent) && k.WriteBool("UseCustomViewer", s.UseCustomViewer) &&
            k.WriteBool("ReuseWindows", s.ReuseWindows);
  return ok && t.Commit();
}

std::string ReadCustomViewer() {
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey, false);
  if (!k) return {};
  // A missing key or value reads as an empty command.
  return k.ReadString("CustomViewer").value_or("");
}

bool WriteCustomViewer(const std::string& viewer) {
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey, true);
  return k && k.WriteString("CustomViewer", viewer);
}

void ReadVirusSettings(VirusSettings& v) {
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey, false);
  if (!k) {
    // Without the key, every field returns to its default. With the key, a missing VirusMin leaves
    // runMinimised as it was.
    v = VirusSettings{};
    return;
  }
  v.command = k.ReadString("VirusCommand").value_or("");
  v.params = k.ReadString("VirusParams").value_or("");
  if (auto m = k.ReadBool("VirusMin")) v.runMinimised = *m;
}

bool WriteVirusSettings(const VirusSettings& v) {
  plat::reg::Transaction t;
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey, true);
  return k && k.WriteString("VirusCommand", v.command) && k.WriteString("VirusParams", v.params) &&
         k.WriteBool("VirusMin", v.runMinimised) && t.Commit();
}

std::vector<std::string> LoadHistoryItems(const std::string& regKey, const std::string& regSubKey) {
  Key k = Key::Open(Hive::CurrentUser, regKey + "\\" + regSubKey, true);
  std::vector<std::string> items;
  if (!k) return items;
  // First the value names, each replaced by its "Item_" value when that is not empty.
  items = k.ValueNames();
  for (size_t i = 0; i < items.size(); ++i) {
    auto v = k.ReadString("Item_" + std::to_string(i));
    if (v && !v->empty()) items[i] = *v;
  }
  return items;
}

bool SaveHistoryItems(const std::string& regKey, const std::string& regSubKey, const std::vector<std::string>& items) {
  plat::reg::Transaction t;
  Key k = Key::Open(Hive::CurrentUser, regKey + "\\" + regSubKey, true);
  if (!k) return false;
  for (size_t i = 0; i < items.size(); ++i)
    if (!k.WriteString("Item_" + std::to_string(i), items[i])) return false;
  return t.Commit();
}

// A text already present, in any case, is left where it is. A new text goes to the front, with no
// limit on the list's length.
void InsertHistoryText(std::vector<std::string>& items, const std::string& text) {
  const std::string low = LowerAscii(text);
  for (const auto& it : items)
    if (LowerAscii(it) == low) return;
  items.insert(items.begin(), text);
}

std::vector<std::string> LoadRecent() {
  std::vector<std::string> list;
  Key k = Key::Open(Hive::CurrentUser, kRecentKey, false);
  if (!k) return list;
  // Reading stops at the first missing index. Empty values are skipped but do not end the list.
  for (int i = 0; i < kRecentCapacity; ++i) {
    auto v = k.ReadString("Item_" + std::to_string(i));
    if (!v) break;
    if (!v->empty()) list.push_back(*v);
  }
  return list;
}

bool SaveRecent(const std::vector<std::string>& list) {
  plat::reg::Transaction t;
  Key parent = Key::Open(Hive::CurrentUser, kSettingsKey, true);
  if (!parent) return false;
  // The old subtree is deleted first, so no items beyond the new list remain. At most
  // kRecentCapacity items are written.
  parent.DeleteSubKeyTree("Recent");
  Key k = parent.OpenSubKey("Recent", true);
  if (!k) return false;
  for (size_t i = 0; i < list.size() && int(i) < kRecentCapacity; ++i)
    if (!k.WriteString("Item_" + std::to_string(i), list[i])) return false;
  return t.Commit();
}

// Refuses an empty path and one already listed in any case, without moving it. A new path goes
// first, and the oldest entries fall off past kRecentCapacity.
bool AddRecentPath(std::vector<std::string>& list, const std::string& path) {
  if (path.empty()) return false;
  const std::string low = LowerAscii(path);
  for (const auto& p : list)
    if (LowerAscii(p) == low) return false;
  list.insert(list.begin(), path);
  if (int(list.size()) > kRecentCapacity) list.resize(kRecentCapacity);
  return true;
}

// Removes only the first case-insensitive match.
bool RemoveRecentPath(std::vector<std::string>& list, const std::string& path) {
  const std::string low = LowerAscii(path);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (LowerAscii(*it) == low) {
      list.erase(it);
      return true;
    }
  }
  return false;
}

FormStorage LoadFormStorage() {
  FormStorage f;
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey, false);
  if (!k) return f;
  if (auto r = k.ReadRaw("Window.Geometry"); r && r->type == plat::reg::REG_BINARY) f.geometry = r->data;
  f.viewStyle = k.ReadInt("FileDisplay.ViewStyle");
  f.extendedStyles = k.ReadInt("FileDisplay.ExtendedStyles");
  f.font = k.ReadString("FileDisplay.Font");
  if (auto r = k.ReadRaw("FileDisplay.Columns"); r && r->type == plat::reg::REG_BINARY) f.columns = r->data;
  f.coolBarBands = k.ReadInt("CoolBar.Bands");
  return f;
}

// Geometry is written only when keepPlace is set, and every other field only when it is present.
bool SaveFormStorage(const FormStorage& f, bool keepPlace) {
  plat::reg::Transaction t;
  Key k = Key::Open(Hive::CurrentUser, kSettingsKey, true);
  if (!k) return false;
  bool ok = true;
  if (keepPlace && f.geometry)
    ok &= k.WriteRaw("Window.Geometry", plat::reg::REG_BINARY, f.geometry->data(), f.geometry->size());
  if (f.viewStyle) ok &= k.WriteInt("FileDisplay.ViewStyle", *f.viewStyle);
  if (f.extendedStyles) ok &= k.WriteInt("FileDisplay.ExtendedStyles", *f.extendedStyles);
  if (f.font) ok &= k.WriteString("FileDisplay.Font", *f.font);
  if (f.columns) ok &= k.WriteRaw("FileDisplay.Columns", plat::reg::REG_BINARY, f.columns->data(), f.columns->size());
  if (f.coolBarBands) ok &= k.WriteInt("CoolBar.Bands", *f.coolBarBands);
  return ok && t.Commit();
}

}  // namespace arvok
