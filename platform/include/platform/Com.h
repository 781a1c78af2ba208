#pragma once
// A minimal component object model for the shell extension and the program
// that plays the shell: result codes, class and interface identifiers, the
// reference-counted base interface, class factories, the shell's extension
// interfaces and a data object that hands over the selected files.
//
// Interfaces are C++ classes with pure virtual methods; objects free
// themselves when their last reference is released. Nothing here throws:
// every method answers with a result code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::com {

using HRESULT = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;

constexpr HRESULT MakeResult(uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeResult(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
inline constexpr HRESULT DV_E_FORMATETC = MakeResult(0x80040064u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111u);
inline constexpr HRESULT SELFREG_E_CLASS = MakeResult(0x80040201u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// A success code that carries a number (the menu identifiers used).
constexpr HRESULT MAKE_HRESULT_SUCCESS(uint16_t code) { return HRESULT(code); }
constexpr uint16_t HRESULT_CODE(HRESULT hr) { return uint16_t(uint32_t(hr) & 0xFFFFu); }

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
  bool operator==(const GUID&) const = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFCLSID = const GUID&;

// "{26E892A0-76A2-11D0-AF20-444553540000}", upper case.
std::string GuidToString(const GUID& g);
// Reads that form (braces required, either case); nullopt when malformed.
std::optional<GUID> GuidFromString(std::string_view text);

// The standard interface identifiers.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
public:
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

protected:
  ~IClassFactory() = default;
};

// ---- memory blocks handed between the two sides ----
struct GlobalBlock;
using HGLOBAL = GlobalBlock*;
// A zero-filled block of size bytes; nullptr when it cannot be had.
HGLOBAL GlobalAlloc(size_t size);
void* GlobalLock(HGLOBAL h);  // the block's bytes; nullptr for no block
void GlobalUnlock(HGLOBAL h);
size_t GlobalSize(HGLOBAL h);
void GlobalFree(HGLOBAL h);

// ---- the data object ----
inline constexpr uint16_t CF_TEXT = 1;
inline constexpr uint16_t CF_HDROP = 15;
inline constexpr uint32_t DVASPECT_CONTENT = 1;
inline constexpr uint32_t TYMED_NULL = 0;
inline constexpr uint32_t TYMED_HGLOBAL = 1;

struct FORMATETC {
  uint16_t cfFormat = 0;
  void* ptd = nullptr;
  uint32_t dwAspect = DVASPECT_CONTENT;
  int32_t lindex = -1;
  uint32_t tymed = TYMED_HGLOBAL;
};

struct STGMEDIUM {
  uint32_t tymed = TYMED_NULL;
  HGLOBAL hGlobal = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};
// Frees the medium's block (or releases its owner) and empties it.
void ReleaseStgMedium(STGMEDIUM* medium);

class IDataObject : public IUnknown {
public:
  // Fills medium with a new block the caller releases (ReleaseStgMedium).
  virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;

protected:
  ~IDataObject() = default;
};

// The file list of CF_HDROP: UTF-8 names at full length, each closed by a
// NUL, the list closed by a further NUL.
using HDROP = HGLOBAL;
HDROP MakeDropList(const std::vector<std::string>& names);
// DragQueryFile with index 0xFFFFFFFF: the number of names.
UINT DragQueryFileCount(HDROP drop);
// The name at index, whole; empty when there is none.
std::string DragQueryFileName(HDROP drop, UINT index);

// ---- the shell's extension interfaces ----
class IShellExtInit : public IUnknown {
public:
  // folder: the parent folder's item list (unused here); progKey: the
  // handler's program key (unused here).
  virtual HRESULT Initialize(const void* folder, IDataObject* data, uintptr_t progKey) = 0;

protected:
  ~IShellExtInit() = default;
};

using HMENU = uint32_t;
using HWND = uintptr_t;

inline constexpr UINT CMF_NORMAL = 0;
inline constexpr UINT CMF_DEFAULTONLY = 1;
inline constexpr UINT CMF_VERBSONLY = 2;

inline constexpr UINT GCS_VERBA = 0;
inline constexpr UINT GCS_HELPTEXTA = 1;
inline constexpr UINT GCS_VALIDATEA = 2;
inline constexpr UINT GCS_UNICODE = 4;
inline constexpr UINT GCS_VERBW = 4;
inline constexpr UINT GCS_HELPTEXTW = 5;
inline constexpr UINT GCS_VALIDATEW = 6;

inline constexpr int SW_SHOWNORMAL = 1;

struct CMINVOKECOMMANDINFO {
  uint32_t cbSize = sizeof(CMINVOKECOMMANDINFO);
  uint32_t fMask = 0;
  HWND hwnd = 0;                 // the window that showed the menu
  const char* lpVerb = nullptr;  // a text verb; nullptr when verbOffset names the item
  UINT verbOffset = 0;           // the picked item's identifier minus idCmdFirst
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  int nShow = SW_SHOWNORMAL;
};

class IContextMenu : public IUnknown {
public:
  // Success codes carry the number of identifiers used (HRESULT_CODE).
  virtual HRESULT QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) = 0;
  virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) = 0;
  // For the Unicode types (GCS_UNICODE set) name points to char16_t and
  // cchMax counts 16-bit units; otherwise to UTF-8 bytes.
  virtual HRESULT GetCommandString(uintptr_t idCmd, UINT type, UINT* reserved, char* name, UINT cchMax) = 0;

protected:
  ~IContextMenu() = default;
};

// The library entry points, as a host looks them up.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace plat::com
