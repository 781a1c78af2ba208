/*
 * Implements the context-menu handler, its class factory and its registration. Initialize collects
 * the selected paths. QueryContextMenu, through BuildMenu, reads the menu options and the folder
 * list and fills table_ so that each command's offset from idCmdFirst is its index in table_.
 * InvokeCommand and GetCommandString look entries up by that index, so both rely on the last built
 * menu, as on moveByDefault_, which BuildMenu also sets. Handler objects and factory references
 * are counted in g_objects and g_locks, which DllCanUnloadNow checks.
 */
#include "vantro/VantroUnit.h"

#include "folderlist/FolderListTree.h"
#include "folderlist/MyUtils.h"
#include "platform/FileIo.h"
#include "platform/FileOperation.h"
#include "platform/KeyState.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "vantro/BrowseDialog.h"
#include "vantro/MyShellUtils.h"
#include "vantro/MyUtils.h"
#include "vantro/StringsDLL.h"

#include <sys/stat.h>
#include <cstring>
#include <filesystem>

namespace StringsDLL {
// Only the first %s is replaced, or the first %d when there is no %s; "%d files" with "7" gives "7
// files", and a text with neither comes back unchanged.
std::string FormatText(std::string_view text, std::string_view value) {
  std::string out(text);
  size_t p = out.find("%s");
  if (p == std::string::npos) p = out.find("%d");
  if (p != std::string::npos) out.replace(p, 2, value);
  return out;
}
}  // namespace StringsDLL

namespace vantro {

using namespace plat::com;

namespace {

// Live handler objects; g_locks counts factory references and server locks, and LiveObjects adds
// the two.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

using plat::reg::Hive;
using plat::reg::Key;
using plat::reg::Transaction;

// Blanks and control characters at both ends go.
std::string Trim(const std::string& s) {
  // Every byte at or below a space counts as blank, so tabs and newlines go too; an all-blank
  // string gives "".
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// True for "/", "//" and the like, so a selection that starts with the file-system root gets no
// menu.
bool IsRootPath(const std::string& name) { return !name.empty() && name.find_first_not_of('/') == std::string::npos; }

// The statistics, versions and Location of one build: written together,
// and only when something changed.
void WriteBuildValues(uint32_t ourCount, int32_t remainsFree, const std::string& location) {
  // Reads inside a read transaction, so a menu built with unchanged values writes nothing.
  auto unchanged = [&] {
    Transaction tx(Transaction::Read);
    Key settings = Key::Open(Hive::CurrentUser, folderlist::kSettingsKey);
    Key tree = Key::Open(Hive::CurrentUser, folderlist::kTreeKey);
    return settings.ReadDword("MenuOurCount") == ourCount && settings.ReadInt("MenuRemainsFree") == remainsFree &&
           tree.ReadDword("VersionMajor") == 1u && tree.ReadDword("VersionMinor") == 2u &&
           tree.ReadDword("VersionBuild") == 0u && tree.ReadDword("VersionBeta") == 0u &&
           tree.ReadString("Location") == location;
  };
  if (unchanged()) return;
  Transaction tx;
  if (!tx.ok()) return;
  Key settings = Key::Open(Hive::CurrentUser, folderlist::kSettingsKey, true);
  Key tree = Key::Open(Hive::CurrentUser, folderlist::kTreeKey, true);
  // The && chain stops at the first failed write, and only a fully written set is committed.
  bool ok = settings.WriteInt("MenuRemainsFree", remainsFree) && settings.WriteDword("MenuOurCount", ourCount) &&
            tree.WriteDword("VersionMajor", 1) && tree.WriteDword("VersionMinor", 2) &&
            tree.WriteDword("VersionBuild", 0) && tree.WriteBool("VersionBeta", false) &&
            tree.WriteString("Location", location);
  if (ok) tx.Commit();
}

}  // namespace

TMenuEntry NewMenuEntry(int32_t kind, const std::string& group, const std::string& folder, bool root) {
  return TMenuEntry{kind, group, folder, root};
}

uint32_t GetFileOperation(bool moveByDefault) {
  // With moveByDefault true, no Shift gives move and Shift gives copy; with false it is the other
  // way round.
  return moveByDefault != IsKeyDown(plat::VK_SHIFT) ? plat::FO_MOVE : plat::FO_COPY;
}

plat::menu::Bitmap MenuBitmap() {
  constexpr uint32_t white = 0xFFFFFFFF, black = 0xFF000000, red = 0xFFFF0000;
  plat::menu::Bitmap b{12, 12, std::vector<uint32_t>(144, white)};
  // Two filled arrowheads pointing right, each 5 columns wide and at most
  // 10 rows high: black on the left, red on the right.
  for (int c = 0; c < 5; ++c) {
    for (int r = 1 + c; r <= 10 - c; ++r) {
      b.pixels[size_t(r * 12 + 1 + c)] = black;
      b.pixels[size_t(r * 12 + 6 + c)] = red;
    }
  }
  return b;
}

std::string MenuText(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (unsigned char c : raw) {
    if (c == '&') {
      // A single & would mark the next letter as the item's accelerator.
      out += "&&";
    } else if (c < 0x20 || c == 0x7F) {
      // The control pictures block: U+2400 + c, U+2421 for DEL.
      const unsigned cp = c == 0x7F ? 0x2421 : 0x2400 + c;
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(c);
    }
  }
  return out;
}

bool AddFolderToGroup(const std::string& group, const std::string& path, bool root) {
  // The root is a flag of the entry: a group that is called "<ungrouped>"
  // is an ordinary group.
  Key folders = Key::Open(Hive::CurrentUser, folderlist::kFoldersKey, true);
  if (!folders) return false;
  // Outside the root, a group name that IsValidGroupName rejects gives an empty key, so the result
  // is false and nothing is written.
  Key target = root ? folders : folderlist::IsValidGroupName(group) ? folders.OpenSubKey(group, true) : Key();
  // The folder becomes the value's name, with empty data.
  return target && target.WriteString(path, "");
}

// ---- the handler object ----

TContextMenu::TContextMenu() { ++g_objects; }

// The count drops only after the resources are released, so the object is still counted while it
// cleans up.
TContextMenu::~TContextMenu() {
  ReleaseResources();
  --g_objects;
}

void TContextMenu::ReleaseResources() {
  table_.clear();
  files_.clear();
  if (bitmap_) plat::menu::DeleteObject(bitmap_);
  bitmap_ = 0;
}

HRESULT TContextMenu::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown is always handed out as the IShellExtInit base, so every IUnknown request yields the
  // same pointer.
  if (riid == IID_IUnknown || riid == IID_IShellExtInit) *object = static_cast<IShellExtInit*>(this);
  else if (riid == IID_IContextMenu) *object = static_cast<IContextMenu*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG TContextMenu::AddRef() { return ++refs_; }

ULONG TContextMenu::Release() {
  ULONG n = --refs_;
  // The object deletes itself at zero, so the returned count must not be used to reach it.
  if (n == 0) delete this;
  return n;
}

HRESULT TContextMenu::Initialize(const void* /*folder*/, IDataObject* data, uintptr_t /*progKey*/) try {
  files_.clear();
  // A second Initialize forgets the earlier selection and menu, even when it then fails.
  table_.clear();
  // Created only once per object and kept across later Initialize calls; ReleaseResources frees
  // it.
  if (!bitmap_) bitmap_ = plat::menu::CreateBitmap(MenuBitmap());
  if (!data) return E_FAIL;
  FORMATETC fmt{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  // Only an HGLOBAL medium with a block is read; anything else fails.
  if (FAILED(data->GetData(&fmt, &medium)) || medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
    ReleaseStgMedium(&medium);
    return E_FAIL;
  }
  try {
    const UINT count = DragQueryFileCount(medium.hGlobal);
    for (UINT i = 0; i < count; ++i) files_.push_back(DragQueryFileName(medium.hGlobal, i));
  } catch (...) {
    ReleaseStgMedium(&medium);
    throw;
  }
  ReleaseStgMedium(&medium);
  return S_OK;
} catch (...) {
  return E_FAIL;
}

HRESULT TContextMenu::QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) try {
  // A success with zero items adds nothing, so default-only and verbs-only requests get no
  // submenu.
  if (flags & (CMF_DEFAULTONLY | CMF_VERBSONLY)) return MAKE_HRESULT_SUCCESS(0);
  if (files_.empty()) return MAKE_HRESULT_SUCCESS(0);
  // Only the first selected path is tested for being the root.
  if (IsRootPath(files_.front())) return MAKE_HRESULT_SUCCESS(0);
  // The identifiers are cut to 16 bits; the success code carries the number of identifiers used.
  return MAKE_HRESULT_SUCCESS(BuildMenu(menu, uint16_t(indexMenu), uint16_t(idCmdFirst), uint16_t(idCmdLast)));
} catch (...) {
  table_.clear();
  return E_FAIL;
}

uint16_t TContextMenu::BuildMenu(HMENU menu, uint16_t indexMenu, uint16_t idCmdFirst, uint16_t idCmdLast) {
  using namespace plat::menu;
  using namespace StringsDLL;
  table_.clear();

  const folderlist::MenuOptions options = folderlist::ReadMenuOptions();
  moveByDefault_ = options.moveByDefault;
  // Options caption "  My  " gives "My (move)" when moving is the default, and a blank caption
  // falls back to sDefaultCaption.
  std::string caption = Trim(options.caption);
  if (caption.empty()) caption = sDefaultCaption;
  caption += std::string(" ") + (moveByDefault_ ? sMove : sCopy);

  // Identifiers never pass idCmdLast: the fixed commands take theirs first,
  // then the folders and browse items of the list while identifiers last.
  const uint32_t available = idCmdLast >= idCmdFirst ? uint32_t(idCmdLast - idCmdFirst + 1) : 0;
  auto take = [&](TMenuEntry e) -> int64_t {
    if (table_.size() >= available) return -1;
    table_.push_back(std::move(e));
    // The identifier is idCmdFirst plus the entry's index in table_, the offset that InvokeCommand
    // and GetCommandString index by; once the table is full, the result is -1.
    return int64_t(idCmdFirst) + int64_t(table_.size()) - 1;
  };
  const int64_t idDesktop = take(NewMenuEntry(mekDesktop, sUngrouped, GetSpecialFolderPath(CSIDL_DESKTOP)));
  const int64_t idNames = take(NewMenuEntry(mekNames, sUngrouped, ""));
  const int64_t idShort = take(NewMenuEntry(mekShortNames, sUngrouped, ""));
  // The submenu's own browse item adds to the root of the list, while its group stays
  // "<ungrouped>".
  const int64_t idBrowse = take(NewMenuEntry(mekBrowse, sUngrouped, "", true));
  const int64_t idConfigure = take(NewMenuEntry(mekConfigure, "", ""));

  HMENU sub = CreatePopupMenu();
  const folderlist::FolderList list = folderlist::ReadFolderList();
  bool anyGroup = false;
  for (const auto& group : list.groups) {
    HMENU popup = CreatePopupMenu();
    int folders = 0;
    for (const auto& folder : group.folders) {
      const int64_t id = take(NewMenuEntry(mekFolder, group.name, folder));
      // Once identifiers run out, the rest of the group is dropped, and its browse item gets no
      // identifier either.
      if (id < 0) break;
      AppendMenu(popup, MF_STRING, uintptr_t(id), MenuText(folder));
      ++folders;
    }
    const int64_t id = take(NewMenuEntry(mekBrowse, group.name, ""));
    // The separator goes in only when there are folders above it and a browse item below.
    if (folders > 0 && id >= 0) AppendMenu(popup, MF_SEPARATOR, 0);
    if (id >= 0) AppendMenu(popup, MF_STRING, uintptr_t(id), sBrowse);
    // A group that ended up with no items is not shown.
    if (GetMenuItemCount(popup) == 0) {
      DestroyMenu(popup);
      continue;
    }
    AppendMenu(sub, MF_POPUP, popup, MenuText(group.name));
    anyGroup = true;
  }
  if (anyGroup) AppendMenu(sub, MF_SEPARATOR, 0);
  int roots = 0;
  for (const auto& folder : list.rootFolders) {
    const int64_t id = take(NewMenuEntry(mekFolder, "", folder));
    if (id < 0) break;
    AppendMenu(sub, MF_STRING, uintptr_t(id), MenuText(folder));
    ++roots;
  }
  if (roots > 0) AppendMenu(sub, MF_SEPARATOR, 0);

  // The fixed commands sit at the bottom even though their identifiers came first; any command
  // that got no identifier is left out.
  if (idDesktop >= 0) AppendMenu(sub, MF_STRING, uintptr_t(idDesktop), sDesktop);
  if (idNames >= 0) AppendMenu(sub, MF_STRING, uintptr_t(idNames), sNamesToClipboard);
  if (idShort >= 0) AppendMenu(sub, MF_STRING, uintptr_t(idShort), sShortNamesToClipboard);
  if (idBrowse >= 0) {
    AppendMenu(sub, MF_SEPARATOR, 0);
    AppendMenu(sub, MF_STRING, uintptr_t(idBrowse), sBrowse);
  }
  if (idConfigure >= 0) {
    AppendMenu(sub, MF_SEPARATOR, 0);
    AppendMenu(sub, MF_STRING, uintptr_t(idConfigure), sConfigure);
  }

  // Into the shell's menu, by position: separator, the submenu, separator.
  const int count = GetMenuItemCount(menu);
  // A negative count keeps indexMenu, and a position past the end is pulled back to the end.
  const UINT pos = count < 0 ? indexMenu : std::min<UINT>(indexMenu, UINT(count));
  // With no commands, or when the first insert fails, the built submenu is destroyed and table_
  // emptied, so later calls find no commands.
  if (table_.empty() || !InsertMenu(menu, pos, MF_BYPOSITION | MF_SEPARATOR, 0)) {
    DestroyMenu(sub);
    table_.clear();
    return 0;
  }
  if (!InsertMenu(menu, pos + 1, MF_BYPOSITION | MF_POPUP, sub, caption)) {
    DestroyMenu(sub);
    table_.clear();
    return 0;
  }
  InsertMenu(menu, pos + 2, MF_BYPOSITION | MF_SEPARATOR, 0);
  // The picture goes on the submenu's item at pos + 1, the same one for both check states.
  SetMenuItemBitmaps(menu, pos + 1, MF_BYPOSITION, bitmap_, bitmap_);

  const uint32_t used = uint32_t(table_.size());
  const int64_t next = int64_t(idCmdFirst) + used;
  // Example: idCmdFirst 100, idCmdLast 199 and 12 entries give next 112 and 87 left free; when
  // every identifier is used, the value is -1.
  WriteBuildValues(used, int32_t(int64_t(idCmdLast) - next), ModulePath());
  return uint16_t(used);
}

bool TContextMenu::CopyMoveSelection(uint32_t operation, const std::string& folder, HWND owner) {
  if (files_.empty()) return false;
  std::string source;
  for (const auto& f : files_) {
    source += f;
    source += '\0';
  }
  // Each name is closed by a NUL and one more NUL ends the list, as ShellFileOperation expects;
  // the target is closed by two NULs the same way.
  source += '\0';
  std::string target = folder;
  target += '\0';
  target += '\0';
  // The result of ShellFileOperation is not passed on, so only an empty selection makes this
  // false.
  ShellFileOperation(owner, operation, source, target, plat::FOF_ALLOWUNDO);
  return true;  // the operation has shown its own errors
}

bool TContextMenu::CopyNamesToClipboard(bool shortNames, bool append) {
  std::string text;
  // When appending, the old clipboard text stays and the names follow on a new line; names are
  // separated by CR LF, with none after the last.
  if (append) text = GetClipboardText() + "\r\n";
  for (size_t i = 0; i < files_.size(); ++i) {
    // A path that does not exist gives an empty short name, and so an empty line.
    text += shortNames ? GetShortPath(files_[i]) : files_[i];
    if (i + 1 < files_.size()) text += "\r\n";
  }
  SetClipboardText(text);
  return true;
}

HRESULT TContextMenu::InvokeCommand(const CMINVOKECOMMANDINFO* info) try {
  using namespace StringsDLL;
  if (!info) return E_INVALIDARG;
  // Only numeric offsets are handled; a text verb is refused.
  if (info->lpVerb) return E_FAIL;  // a text verb
  const UINT offset = info->verbOffset;
  // The offset indexes the table of the last built menu, so one outside it is refused.
  if (offset >= table_.size()) return E_INVALIDARG;
  const TMenuEntry entry = table_[offset];
  // Shift is read when the command runs, so holding it while clicking swaps copy and move.
  const uint32_t operation = GetFileOperation(moveByDefault_);
  switch (entry.Kind) {
    case mekFolder:
    case mekDesktop: {
      const bool open = IsKeyDown(plat::VK_SHIFT) && IsKeyDown(plat::VK_CONTROL);
      if (open) {
        if (!plat::io::IsFolder(entry.Folder)) {
          const std::string cause = FolderUnreachableCause(entry.Folder);
          // A folder that is simply not there gets sFolderMissing; one that cannot be looked at
          // gets sFolderUnreachable followed by its cause.
          ErrorBox(cause.empty() ? FormatText(sFolderMissing, entry.Folder)
                                 : FormatText(sFolderUnreachable, entry.Folder) + cause + ".",
                   "Error");
          return S_OK;
        }
        plat::Ui().OpenWithDesktop(entry.Folder);
        return S_OK;
      }
      // Only more than five files onto the desktop ask first; anything but OK drops the command,
      // and the second button is the default.
      if (entry.Kind == mekDesktop && files_.size() > 5) {
        plat::Ui().Beep();
        if (plat::Ui().MessageBox(FormatText(sDesktopQuestion, std::to_string(files_.size())), "Vantro",
                                  plat::MsgButtons::OKCancel, plat::MsgIcon::Exclamation, 2) != plat::MsgResult::OK)
          return S_OK;
      }
      // The desktop's folder is the user's own; an account that never had
      // one gets it now rather than an error (a folder of the list that is
      // gone stays an error).
      if (entry.Kind == mekDesktop && !entry.Folder.empty()) {
        std::error_code ec;
        // Failures here are ignored; if the folder is still missing, the file operation reports
        // it.
        std::filesystem::create_directories(entry.Folder, ec);
      }
      return CopyMoveSelection(operation, entry.Folder, info->hwnd) ? S_OK : E_FAIL;
    }
    case mekBrowse: return Browse(entry, operation, info->hwnd);
    case mekConfigure: {
      const std::string module = ModulePath();
      // The folder part of the library's path: "/a/b/lib.so" gives "/a/b", and a path with no '/'
      // gives "", so the program becomes "/vantroc".
      const std::string folder = module.substr(0, module.rfind('/') == std::string::npos ? 0 : module.rfind('/'));
      if (!LaunchProgram(folder + "/vantroc", {}, false))
        ErrorBox(FormatText(sConfigureFailed, LastErrorText()), "Error");
      return S_OK;
    }
    case mekNames:
    // Holding Ctrl appends to the clipboard instead of replacing it.
    case mekShortNames: CopyNamesToClipboard(entry.Kind == mekShortNames, IsKeyDown(plat::VK_CONTROL)); return S_OK;
    default: return E_FAIL;
  }
} catch (...) {
  return E_FAIL;
}

HRESULT TContextMenu::Browse(const TMenuEntry& entry, uint32_t operation, HWND owner) {
  using namespace StringsDLL;
  if (files_.empty()) return E_FAIL;
  // The title names the group the folder will join; for the submenu's own browse item that is
  // "<ungrouped>".
  const std::string title = FormatText(operation == plat::FO_COPY ? sBrowseTitleCopy : sBrowseTitleMove, entry.Group);
  const BrowseResult chosen = BrowseForFolder(title, owner);
  // A cancelled dialog is not an error.
  if (!chosen.ok || chosen.path.empty()) return S_OK;
  if (!CopyMoveSelection(operation, chosen.path, owner)) return E_FAIL;
  // The files went; a folder the list cannot take (a settings file that
  // cannot be changed) is said, not passed over.
  if (chosen.addToGroup && !AddFolderToGroup(entry.Group, chosen.path, entry.Root))
    ErrorBox(FormatText(sAddToGroupFailed, chosen.path) + plat::reg::LastError() + ".", "Error");
  // Stored even when adding to the group failed, so that Ctrl can preselect it in the next browse
  // dialog.
  folderlist::WriteLastBrowsedFolder(chosen.path);
  return S_OK;
}

HRESULT TContextMenu::GetCommandString(uintptr_t idCmd, UINT type, UINT* /*reserved*/, char* name, UINT cchMax) try {
  using namespace StringsDLL;
  // No verbs are offered; a Unicode request gets an empty string, and any type other than ANSI
  // help text gets S_OK with nothing written.
  if (type == GCS_VERBA) return E_NOTIMPL;
  if (type & GCS_UNICODE) {
    if (name && cchMax >= 1) *reinterpret_cast<char16_t*>(name) = 0;
    return S_OK;
  }
  if (type != GCS_HELPTEXTA) return S_OK;
  const std::string prefix = GetFileOperation(moveByDefault_) == plat::FO_MOVE ? sHelpMovePrefix : sHelpCopyPrefix;
  // idCmd is the same table index as InvokeCommand's offset.
  if (idCmd >= table_.size()) return E_INVALIDARG;
  const TMenuEntry& e = table_[idCmd];
  std::string text;
  switch (e.Kind) {
    case mekFolder: text = prefix + e.Folder; break;
    case mekBrowse: text = FormatText(sHelpBrowse, e.Group); break;
    case mekConfigure: text = sHelpConfigure; break;
    case mekDesktop: text = prefix + sHelpDesktop; break;
    case mekNames: text = sHelpNames; break;
    case mekShortNames: text = sHelpShortNames; break;
    default: return E_FAIL;
  }
  if (!name || cchMax == 0) return S_OK;
  // cchMax includes the closing NUL, so at most cchMax - 1 bytes are copied.
  size_t n = std::min<size_t>(text.size(), cchMax - 1);
  // Never cut a character in half.
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(name, text.data(), n);
  name[n] = '\0';
  return S_OK;
} catch (...) {
  return E_FAIL;
}

// Zero means no handler object, factory reference or server lock remains.
long LiveObjects() { return g_objects + g_locks; }

// ---- the class factory and registration ----

HRESULT TContextMenuFactory::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

// The factory lives as long as the library; its count only keeps the
// library loaded while a host holds it.
ULONG TContextMenuFactory::AddRef() { return ULONG(++g_locks); }
// The factory is never deleted, so its count may fall to zero with no effect on the object.
ULONG TContextMenuFactory::Release() { return ULONG(--g_locks); }

HRESULT TContextMenuFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) try {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // The new object starts with one reference; QueryInterface adds the caller's and Release drops
  // the first, so an unknown interface deletes the object at once.
  auto* handler = new TContextMenu;
  HRESULT hr = handler->QueryInterface(riid, object);
  handler->Release();
  return hr;
} catch (...) {
  // Any exception, a failed new included, is reported as out of memory.
  return E_OUTOFMEMORY;
}

HRESULT TContextMenuFactory::LockServer(bool lock) {
  // Locks count like factory references in LiveObjects; unlocks are not checked against earlier
  // locks.
  if (lock) ++g_locks;
  else --g_locks;
  return S_OK;
}

namespace {
// Handler keys for every file type ("*") and for folders.
constexpr const char* kFileHandlers = "*\\ShellEx\\ContextMenuHandlers";
constexpr const char* kFolderHandlers = "Folder\\ShellEx\\ContextMenuHandlers";
constexpr const char* kShellExtensions = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions";
}  // namespace

HRESULT TContextMenuFactory::UpdateRegistry(bool reg) try {
  const std::string classKey = std::string("CLSID\\") + kClassIdText;
  Transaction tx;
  // Everything written or removed goes through this transaction and is kept only when Commit
  // succeeds.
  if (!tx.ok()) return reg ? SELFREG_E_CLASS : E_FAIL;
  if (reg) {
    const std::string location = ModulePath();
    bool ok =
        Key::Open(Hive::ClassesRoot, std::string(kFileHandlers) + "\\Vantro", true).WriteString("", kClassIdText) &&
        Key::Open(Hive::ClassesRoot, std::string(kFolderHandlers) + "\\Vantro", true).WriteString("", kClassIdText);
    Key cls = ok ? Key::Open(Hive::ClassesRoot, classKey, true) : Key();
    ok = ok && cls.WriteString("", "Vantro shell extension");
    Key server = ok ? cls.OpenSubKey("InprocServer32", true) : Key();
    ok = ok && server.WriteString("", location) && server.WriteString("ThreadingModel", "Apartment");
    if (ok && IsWinNT()) {
      Key ext = Key::Open(Hive::LocalMachine, kShellExtensions, true);
      Key approved = ext ? ext.OpenSubKey("Approved", true) : Key();
      ok = approved.WriteString(kClassIdText, "Vantro Shell Extension");
    }
    // Also records this library's path as Location, the value WriteBuildValues compares.
    ok = ok && Key::Open(Hive::CurrentUser, folderlist::kTreeKey, true).WriteString("Location", location);
    return ok && tx.Commit() ? S_OK : SELFREG_E_CLASS;
  }
  bool ok = true;
  // Removal goes on after a failure so that as much as possible is removed; keys that cannot be
  // opened are skipped and not counted as failures.
  for (const char* handlers : {kFileHandlers, kFolderHandlers}) {
    if (Key k = Key::Open(Hive::ClassesRoot, handlers)) ok = k.DeleteSubKeyTree("Vantro") && ok;
  }
  if (Key clsid = Key::Open(Hive::ClassesRoot, "CLSID")) ok = clsid.DeleteSubKeyTree(kClassIdText) && ok;
  if (IsWinNT()) {
    if (Key approved = Key::Open(Hive::LocalMachine, std::string(kShellExtensions) + "\\Approved"))
      ok = approved.DeleteValue(kClassIdText) && ok;
  }
  return ok && tx.Commit() ? S_OK : E_FAIL;
} catch (...) {
  return reg ? SELFREG_E_CLASS : E_FAIL;
}

TContextMenuFactory& Factory() {
  // One factory for the library, created on first use and never destroyed before the library ends.
  static TContextMenuFactory factory;
  return factory;
}

}  // namespace vantro

extern "C" {

plat::com::HRESULT DllGetClassObject(plat::com::REFCLSID clsid, plat::com::REFIID riid, void** object) {
  if (!object) return plat::com::E_POINTER;
  *object = nullptr;
  // Only the handler's own class is served.
  if (!(clsid == vantro::CLSID_Vantro)) return plat::com::CLASS_E_CLASSNOTAVAILABLE;
  return vantro::Factory().QueryInterface(riid, object);
}

// S_FALSE keeps the library loaded while any handler object, factory reference or server lock
// remains.
plat::com::HRESULT DllCanUnloadNow() { return vantro::LiveObjects() == 0 ? plat::com::S_OK : plat::com::S_FALSE; }

plat::com::HRESULT DllRegisterServer() { return vantro::Factory().UpdateRegistry(true); }

plat::com::HRESULT DllUnregisterServer() { return vantro::Factory().UpdateRegistry(false); }
}
