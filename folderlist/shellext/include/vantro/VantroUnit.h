#pragma once
// The context-menu handler: receives the selection from the shell, builds
// the submenu from the folder-list tree, carries the picked command out and
// answers help-text requests; and the class factory with the library's
// registration.
#include "platform/Com.h"
#include "platform/Menu.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vantro {

// {26E892A0-76A2-11D0-AF20-444553540000}
inline constexpr plat::com::CLSID CLSID_Vantro = {0x26E892A0,
                                                  0x76A2,
                                                  0x11D0,
                                                  {0xAF, 0x20, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr const char* kClassIdText = "{26E892A0-76A2-11D0-AF20-444553540000}";

enum TMenuEntryKind : int32_t {
  mekFolder = 0,      // copy or move the selection into a folder of the list
  mekBrowse = 1,      // browse for a folder, copy or move there, add it to a group
  mekConfigure = 2,   // start the configuration program
  mekDesktop = 3,     // copy or move onto the desktop
  mekNames = 4,       // the selected names to the clipboard
  mekShortNames = 5,  // the selected short names to the clipboard
};

struct TMenuEntry {
  int32_t Kind = mekFolder;
  std::string Group;   // the group's name ("<ungrouped>" for the submenu's own items)
  std::string Folder;  // the folder's path (kinds 0 and 3)
  bool Root = false;   // a browse item that adds to the root of the list, not to a group
  bool operator==(const TMenuEntry&) const = default;
};
TMenuEntry NewMenuEntry(int32_t kind, const std::string& group, const std::string& folder, bool root = false);

// FO_MOVE when exactly one of moveByDefault and Shift held is true.
uint32_t GetFileOperation(bool moveByDefault);

// The submenu's picture: 12 x 12, a black and a red arrowhead on white.
plat::menu::Bitmap MenuBitmap();

// A folder path or group name as a menu text: "&" doubled, control
// characters as visible placeholders.
std::string MenuText(const std::string& raw);

// Writes an empty value named path into the group's key of Folders (root:
// Folders itself); false when the store refused.
bool AddFolderToGroup(const std::string& group, const std::string& path, bool root);

class TContextMenu final : public plat::com::IShellExtInit, public plat::com::IContextMenu {
public:
  TContextMenu();
  TContextMenu(const TContextMenu&) = delete;
  TContextMenu& operator=(const TContextMenu&) = delete;

  // IUnknown (both interfaces share one object and one count).
  plat::com::HRESULT QueryInterface(plat::com::REFIID riid, void** object) override;
  plat::com::ULONG AddRef() override;
  plat::com::ULONG Release() override;

  plat::com::HRESULT Initialize(const void* folder, plat::com::IDataObject* data, uintptr_t progKey) override;
  plat::com::HRESULT QueryContextMenu(plat::com::HMENU menu, plat::com::UINT indexMenu, plat::com::UINT idCmdFirst,
                                      plat::com::UINT idCmdLast, plat::com::UINT flags) override;
  plat::com::HRESULT InvokeCommand(const plat::com::CMINVOKECOMMANDINFO* info) override;
  plat::com::HRESULT GetCommandString(uintptr_t idCmd, plat::com::UINT type, plat::com::UINT* reserved, char* name,
                                      plat::com::UINT cchMax) override;

private:
  friend struct TContextMenuTesting;  // vantro/VantroUnitTesting.h
  ~TContextMenu();
  uint16_t BuildMenu(plat::com::HMENU menu, uint16_t indexMenu, uint16_t idCmdFirst, uint16_t idCmdLast);
  void ReleaseResources();
  bool CopyMoveSelection(uint32_t operation, const std::string& folder, plat::com::HWND owner);
  bool CopyNamesToClipboard(bool shortNames, bool append);
  plat::com::HRESULT Browse(const TMenuEntry& entry, uint32_t operation, plat::com::HWND owner);

  std::atomic<plat::com::ULONG> refs_{1};
  std::vector<TMenuEntry> table_;
  std::vector<std::string> files_;
  plat::menu::HBITMAP bitmap_ = 0;
  bool moveByDefault_ = true;
};

// Live handler objects and server locks of the library.
long LiveObjects();

class TContextMenuFactory final : public plat::com::IClassFactory {
public:
  plat::com::HRESULT QueryInterface(plat::com::REFIID riid, void** object) override;
  plat::com::ULONG AddRef() override;
  plat::com::ULONG Release() override;
  plat::com::HRESULT CreateInstance(plat::com::IUnknown* outer, plat::com::REFIID riid, void** object) override;
  plat::com::HRESULT LockServer(bool lock) override;
  // Writes (register) or removes the keys of the handler. S_OK, or
  // SELFREG_E_CLASS / E_FAIL when the store refused.
  plat::com::HRESULT UpdateRegistry(bool reg);
};
TContextMenuFactory& Factory();

}  // namespace vantro

// The library's four entry points.
extern "C" {
__attribute__((visibility("default"))) plat::com::HRESULT DllGetClassObject(plat::com::REFCLSID clsid,
                                                                            plat::com::REFIID riid, void** object);
__attribute__((visibility("default"))) plat::com::HRESULT DllCanUnloadNow();
__attribute__((visibility("default"))) plat::com::HRESULT DllRegisterServer();
__attribute__((visibility("default"))) plat::com::HRESULT DllUnregisterServer();
}
