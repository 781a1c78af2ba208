/*
 * Hosts shell context-menu extension libraries for a selection of files or folders. Open finds the
 * approved handlers in the registry store and loads each library with dlopen. It gets an
 * IContextMenu through the class factory and IShellExtInit, and lets each handler add items to one
 * popup menu in consecutive id ranges. Invoke, InvokeAndCount and HelpText need a prior Open and
 * map a menu id back to the handler that owns it. InvokeAndCount wraps the installed UI faces to
 * record failures, cancels and unopened folders, which EndOf and FailureSummary turn into an exit
 * status and messages. Close releases everything Open made.
 */
#include "shellhost/Session.h"

#include "platform/FileIo.h"
#include "platform/FileOperation.h"

#include "platform/Registry.h"
#include "platform/TextCore.h"
#include "platform/UiServices.h"

#include <dlfcn.h>
#include <atomic>
#include <cstdio>
#include <filesystem>

namespace shellhost {

using namespace plat::com;

using plat::reg::Hive;
using plat::reg::Key;

namespace {

// Only handlers whose class id appears as a value name under this key are used.
constexpr const char* kApproved = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

std::string HexResult(HRESULT hr) {
  char buf[16];
  // The unsigned cast prints a failing HRESULT as its bit pattern; ten characters and the
  // terminator fit the buffer.
  std::snprintf(buf, sizeof buf, "0x%08X", unsigned(hr));
  return buf;
}

// The selection as a data object with the file list.
class SelectionData final : public IDataObject {
public:
  explicit SelectionData(const std::vector<std::string>& paths) : paths_(paths) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Only IUnknown and IDataObject are offered; every other interface gets E_NOINTERFACE with the
    // out pointer nulled.
    if (riid != IID_IUnknown && riid != IID_IDataObject) return E_NOINTERFACE;
    *object = static_cast<IDataObject*>(this);
    return S_OK;
  }
  // Lives on the host's stack for the length of Initialize.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Only a CF_HDROP list in global memory for the content aspect is served. Each call builds a new
  // list, and the null release object leaves freeing it to the caller.
  HRESULT GetData(const FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    if (f->cfFormat != CF_HDROP || !(f->tymed & TYMED_HGLOBAL) || f->dwAspect != DVASPECT_CONTENT)
      return DV_E_FORMATETC;
    HGLOBAL h = MakeDropList(paths_);
    if (!h) return E_OUTOFMEMORY;
    *m = STGMEDIUM{TYMED_HGLOBAL, h, nullptr};
    return S_OK;
  }

private:
  // A reference: the vector must outlive the object, which Open ensures by keeping both alive only
  // around Initialize.
  const std::vector<std::string>& paths_;
};

}  // namespace

// Handlers are read under one read transaction, and the list is empty when the handler key is
// missing. A subkey is kept only if its class is approved, not yet listed, and its InprocServer32
// default value is an absolute path to an existing file. The order follows SubKeyNames, and Open
// loads handlers in that order.
std::vector<HandlerInfo> FindHandlers(bool folder) {
  std::vector<HandlerInfo> out;
  plat::reg::Transaction tx(plat::reg::Transaction::Read);
  Key handlers =
      Key::Open(Hive::ClassesRoot, folder ? "Folder\\ShellEx\\ContextMenuHandlers" : "*\\ShellEx\\ContextMenuHandlers");
  if (!handlers) return out;
  Key approved = Key::Open(Hive::LocalMachine, kApproved);
  std::vector<CLSID> approvedIds;
  // Value names that do not parse as GUIDs are ignored.
  for (const auto& name : approved.ValueNames())
    if (auto g = GuidFromString(name)) approvedIds.push_back(*g);
  for (const auto& name : handlers.SubKeyNames()) {
    // The class is the key's default value, or the key's own name.
    auto id = GuidFromString(handlers.OpenSubKey(name).ReadString("").value_or(""));
    if (!id) id = GuidFromString(name);
    if (!id) continue;
    bool isApproved = false;
    for (const auto& a : approvedIds) isApproved = isApproved || a == *id;
    if (!isApproved) continue;
    bool seen = false;
    // Two subkeys naming the same class keep only the first.
    for (const auto& h : out) seen = seen || h.clsid == *id;
    if (seen) continue;
    const std::string library =
        Key::Open(Hive::ClassesRoot, "CLSID\\" + GuidToString(*id) + "\\InprocServer32").ReadString("").value_or("");
    // Only absolute POSIX paths pass; a relative or drive-letter path is skipped.
    if (library.empty() || library[0] != '/' || !plat::io::IsFile(library)) continue;
    out.push_back({name, *id, library});
  }
  return out;
}

// All or nothing: the first name that fails is written to error and ends the call, with out
// holding the names resolved so far. Relative names are taken from the current directory, so from
// /home, "a/../b/" becomes "/home/b".
bool ResolveNames(const std::vector<std::string>& names, std::vector<std::string>& out, std::string* error) {
  namespace fs = std::filesystem;
  out.clear();
  for (const auto& n : names) {
    std::error_code ec;
    fs::path p = fs::absolute(n, ec).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    // A failed fs::absolute leaves p unusable, so ec is checked with existence.
    if (ec || !plat::io::Exists(s, false)) {
      if (error) *error = n;
      return false;
    }
    out.push_back(s);
  }
  return true;
}

// Each name is resolved alone, so one missing name does not stop the rest. paths receives the
// resolved names in order, and missing receives the original names with control characters escaped
// for display.
std::vector<std::string> SplitMissing(const std::vector<std::string>& names, std::vector<std::string>& paths) {
  std::vector<std::string> missing;
  paths.clear();
  for (const std::string& n : names) {
    std::vector<std::string> one;
    if (ResolveNames({n}, one, nullptr)) paths.push_back(one.front());
    else missing.push_back(plat::text::EscapeControls(n));
  }
  return missing;
}

std::string MissingHeading(size_t count) {
  // Only a count of 1 is singular; 3 gives "These 3 files or folders cannot be found:", and 0
  // takes the plural form too.
  if (count == 1) return "This file or folder cannot be found:";
  return "These " + std::to_string(count) + " files or folders cannot be found:";
}

// One per handler tried. library can be set while menu stays null when creation failed, so Close
// still unloads it. first and count give the ids the handler claimed.
struct Session::Loaded {
  void* library = nullptr;
  DllCanUnloadNowFn canUnload = nullptr;
  IContextMenu* menu = nullptr;
  UINT first = 0, count = 0;
};

Session::Session() = default;
Session::~Session() { Close(); }

// A fresh popup menu exists after every call, even for an empty selection. Folder or file handlers
// are chosen by the first path alone. The result counts handlers that added at least one item.
int Session::Open(const std::vector<std::string>& paths) {
  Close();
  menu_ = plat::menu::CreatePopupMenu();
  if (paths.empty()) return 0;
  const bool folder = plat::io::IsFolder(paths.front());
  UINT next = kFirstId;
  int used = 0;
  for (const auto& info : FindHandlers(folder)) {
    if (next > kLastId) break;
    auto l = std::make_unique<Loaded>();
    // A handler that cannot load is skipped quietly, as the shell does.
    l->library = dlopen(info.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!l->library) continue;
    auto get = reinterpret_cast<DllGetClassObjectFn>(dlsym(l->library, "DllGetClassObject"));
    l->canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(l->library, "DllCanUnloadNow"));
    void* p = nullptr;
    IClassFactory* factory = nullptr;
    if (get && SUCCEEDED(get(info.clsid, IID_IClassFactory, &p)) && p) factory = static_cast<IClassFactory*>(p);
    IShellExtInit* init = nullptr;
    if (factory) {
      p = nullptr;
      if (SUCCEEDED(factory->CreateInstance(nullptr, IID_IShellExtInit, &p)) && p)
        init = static_cast<IShellExtInit*>(p);
      // The factory is needed only to make the instance and is released right after.
      factory->Release();
    }
    if (init) {
      SelectionData data(paths);
      p = nullptr;
      if (SUCCEEDED(init->Initialize(nullptr, &data, 0)) && SUCCEEDED(init->QueryInterface(IID_IContextMenu, &p)) && p)
        l->menu = static_cast<IContextMenu*>(p);
      init->Release();
    }
    if (l->menu) {
      const int before = plat::menu::GetMenuItemCount(menu_);
      // Items are appended at the menu's end and may use ids from next up to kLastId.
      HRESULT hr = l->menu->QueryContextMenu(menu_, UINT(before), next, kLastId, CMF_NORMAL);
      l->first = next;
      // A successful result's code is the number of ids used. If next is kFirstId+4 and the code
      // is 3, the handler owns kFirstId+4 to +6, and next becomes kFirstId+7. A failure counts as
      // no items.
      l->count = SUCCEEDED(hr) ? HRESULT_CODE(hr) : 0;
      next += l->count;
      if (l->count > 0) ++used;
    }
    // Kept even when loading stopped partway, so Close can release and unload what was made.
    loaded_.push_back(std::move(l));
  }
  return used;
}

Session::Loaded* Session::Owner(UINT id, UINT& offset) {
  for (auto& l : loaded_) {
    // Written as a difference so first+count cannot overflow. Handlers with no items never match.
    if (l->menu && id >= l->first && id - l->first < l->count) {
      offset = id - l->first;
      return l.get();
    }
  }
  return nullptr;
}

HRESULT Session::Invoke(UINT id, HWND owner) {
  UINT offset = 0;
  Loaded* l = Owner(id, offset);
  // Ids that no handler owns get E_INVALIDARG.
  if (!l) return E_INVALIDARG;
  CMINVOKECOMMANDINFO info;
  info.hwnd = owner;
  info.verbOffset = offset;
  return l->menu->InvokeCommand(&info);
}

namespace {

// Passes everything on to the installed face, counts the failures by their
// cause and notes a Cancel in any box.
class CountingFileOpUi : public plat::FileOperationUi {
public:
  explicit CountingFileOpUi(plat::FileOperationUi& inner) : inner_(inner) {}
  // The guard marks any box the inner face raises as part of the file operation, so WatchingUi
  // does not count it as a handler error.
  plat::ReplaceAnswer AskReplace(const std::string& target, const std::string& source) override {
    const InFileOperation counted(*this);
    const plat::ReplaceAnswer a = inner_.AskReplace(target, source);
    if (a == plat::ReplaceAnswer::Cancel) outcome.cancelled = true;
    return a;
  }
  plat::ErrorAnswer ShowError(const std::string& text, const std::string& title) override {
    Count(text);
    // A title containing "Moving" makes the summary say "moved" instead of "copied".
    if (title.find("Moving") != std::string::npos) outcome.moving = true;
    const InFileOperation counted(*this);
    const plat::ErrorAnswer a = inner_.ShowError(text, title);
    if (a == plat::ErrorAnswer::Cancel) outcome.cancelled = true;
    return a;
  }
  // Errors skipped without a box still count toward fileErrors and the causes.
  void SkippedError(const std::string& text) override {
    Count(text);
    inner_.SkippedError(text);
  }
  void BeginProgress(const std::string& title, uint64_t total) override { inner_.BeginProgress(title, total); }
  bool Step(const std::string& current, uint64_t done) override {
    // A false result from the inner face means the user stopped the progress, recorded as a
    // cancel.
    if (inner_.Step(current, done)) return true;
    outcome.cancelled = true;
    return false;
  }
  void EndProgress() override { inner_.EndProgress(); }
  // Shared with WatchingUi, which adds handlerErrors and unopened.
  InvokeOutcome outcome;
  // A box of the file operation's own is on the way (a face of the file
  // operation may show it as a message box): it is counted above.
  bool InsideFileOperation() const { return inside_ > 0; }

private:
  // Guards nest: the counter stays above zero until the outermost box returns.
  struct InFileOperation {
    explicit InFileOperation(CountingFileOpUi& ui) : ui_(ui) { ++ui_.inside_; }
    ~InFileOperation() { --ui_.inside_; }
    CountingFileOpUi& ui_;
  };
  std::atomic<int> inside_{0};
  // Causes keep first-seen order. Texts with causes A, B, A give fileErrors 3 and causes A:2, B:1.
  void Count(const std::string& text) {
    ++outcome.fileErrors;
    const std::string cause = plat::FileOperationErrorCause(text);
    for (FailureCause& c : outcome.causes)
      if (c.cause == cause) return void(++c.count);
    outcome.causes.push_back({cause, 1});
  }
  plat::FileOperationUi& inner_;
};

// Passes everything on to the installed services and notes, for the
// host's exit status, what the handler answers S_OK over: an error box it
// shows itself and a folder the desktop does not open for it.
class WatchingUi final : public plat::UiServices {
public:
  WatchingUi(plat::UiServices& inner, CountingFileOpUi& files) : inner_(inner), files_(files) {}
  plat::MsgResult MessageBox(const std::string& text, const std::string& title, plat::MsgButtons buttons,
                             plat::MsgIcon icon, int defaultButton) override {
    // Only critical boxes raised outside a file operation count as handler errors.
    if (icon == plat::MsgIcon::Critical && !files_.InsideFileOperation()) files_.outcome.handlerErrors.push_back(text);
    return inner_.MessageBox(text, title, buttons, icon, defaultButton);
  }
  bool OpenWithDesktop(const std::string& urlOrPath) override {
    if (inner_.OpenWithDesktop(urlOrPath)) return true;
    // Only failed opens are recorded.
    files_.outcome.unopened.push_back(urlOrPath);
    return false;
  }
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& def) override {
    return inner_.InputBox(prompt, title, def);
  }
  void Beep() override { inner_.Beep(); }
  void SetBusy(bool busy) override { inner_.SetBusy(busy); }
  bool IsBusy() const override { return inner_.IsBusy(); }
  void PumpEvents() override { inner_.PumpEvents(); }
  std::vector<std::string> FileDialog(const plat::FileDialogRequest& req) override { return inner_.FileDialog(req); }
  std::string FolderDialog(const std::string& title, const std::string& start) override {
    return inner_.FolderDialog(title, start);
  }
  plat::FolderDialogResult BrowseForFolder(const plat::FolderDialogRequest& req) override {
    return inner_.BrowseForFolder(req);
  }
  std::optional<plat::FontSpec> FontDialog(const plat::FontSpec& initial, const std::string& title) override {
    return inner_.FontDialog(initial, title);
  }
  std::optional<plat::PrinterChoice> PrinterDialog(const plat::PrinterChoice& initial) override {
    return inner_.PrinterDialog(initial);
  }
  std::string ClipboardText() override { return inner_.ClipboardText(); }
  void SetClipboardText(const std::string& text) override { inner_.SetClipboardText(text); }

private:
  plat::UiServices& inner_;
  CountingFileOpUi& files_;
};

// A text of several lines as one line of standard error.
std::string OneLine(std::string text) {
  // Newlines become spaces before the remaining control characters are escaped.
  for (char& c : text)
    if (c == '\n') c = ' ';
  return plat::text::EscapeControls(text);
}

}  // namespace

// The counting file-operation face is installed before the command runs, and UiGuard scopes the
// watching services to the call. The installed face is restored afterward, since both wrappers are
// stack objects that would be left dangling.
InvokeOutcome Session::InvokeAndCount(UINT id, HWND owner) {
  plat::FileOperationUi& installed = plat::FileOpUi();
  CountingFileOpUi counting(installed);
  WatchingUi watching(plat::Ui(), counting);
  plat::SetFileOperationUi(&counting);
  {
    const plat::UiGuard watched(watching);
    counting.outcome.hr = Invoke(id, owner);
  }
  plat::SetFileOperationUi(&installed);
  return counting.outcome;
}

// The first matching case wins: a cancel, then a failed HRESULT, then file errors, handler errors
// and unopened folders. Two file errors give "the copy or move failed (2 errors)". An empty result
// means success.
InvokeEnd EndOf(const InvokeOutcome& done) {
  if (done.cancelled) return {kStatusCancelled, "cancelled"};
  if (plat::com::FAILED(done.hr)) return {kStatusFailed, "the command failed (" + HexResult(done.hr) + ")"};
  if (done.fileErrors > 0)
    return {kStatusFailed, "the copy or move failed (" + std::to_string(done.fileErrors) + " error" +
                               (done.fileErrors == 1 ? ")" : "s)")};
  if (!done.handlerErrors.empty()) return {kStatusFailed, "the command failed: " + OneLine(done.handlerErrors.front())};
  if (!done.unopened.empty()) return {kStatusFailed, "the desktop did not open " + OneLine(done.unopened.front())};
  return {};
}

std::string FailureSummary(const InvokeOutcome& done) {
  if (done.cancelled) return {};
  // Nothing else says it: the handler does not look whether the folder opened.
  if (done.fileErrors == 0 && done.handlerErrors.empty() && !done.unopened.empty())
    return "The desktop did not open the folder \"" + done.unopened.front() +
           "\": no file manager took it, or the one that did failed.";
  // One failure was shown in its box; after a Cancel the user knows.
  if (done.fileErrors < 2) return {};
  constexpr size_t kShownCauses = 5;
  std::string text =
      std::to_string(done.fileErrors) + " files or folders were not " + (done.moving ? "moved" : "copied");
  // With one cause: "3 files or folders were not copied: <cause>."
  if (done.causes.size() == 1) return text + ": " + done.causes.front().cause + ".";
  text += ":";
  int rest = done.fileErrors;
  // At most five causes are listed. For 7 errors over 6 causes counted 2,1,1,1,1,1, the five
  // listed cover 6, and the last line reads "1: 1 other causes".
  for (size_t i = 0; i < done.causes.size() && i < kShownCauses; ++i) {
    text += "\n" + std::to_string(done.causes[i].count) + ": " + done.causes[i].cause;
    rest -= done.causes[i].count;
  }
  if (done.causes.size() > kShownCauses)
    text += "\n" + std::to_string(rest) + ": " + std::to_string(done.causes.size() - kShownCauses) + " other causes";
  return text;
}

std::string Session::HelpText(UINT id) {
  UINT offset = 0;
  Loaded* l = Owner(id, offset);
  if (!l) return {};
  // The zeroed buffer reads as empty if the handler writes nothing.
  char buf[1024] = {};
  if (FAILED(l->menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, buf, sizeof buf))) return {};
  return buf;
}

// Menus are released before the popup is destroyed and the libraries are unloaded, because their
// code lives in those libraries. Calling it again does nothing further; Open and the destructor
// both call it.
void Session::Close() {
  kept_ = 0;
  for (auto& l : loaded_)
    if (l->menu) l->menu->Release(), l->menu = nullptr;
  if (menu_) plat::menu::DestroyMenu(menu_);
  menu_ = 0;
  for (auto& l : loaded_) {
    if (!l->library) continue;
    // A library without DllCanUnloadNow is always unloaded.
    if (!l->canUnload || l->canUnload() == S_OK) dlclose(l->library);
    else ++kept_;  // still in use: it stays loaded until the host ends
  }
  loaded_.clear();
}

// The path is made absolute when it exists; otherwise it goes to dlopen as given. The library is
// closed afterward unless it reports that it is still in use.
bool RegisterLibrary(const std::string& path, bool reg, std::string* error) {
  std::string abs = path;
  std::vector<std::string> resolved;
  if (ResolveNames({path}, resolved, nullptr)) abs = resolved.front();
  void* lib = dlopen(abs.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    if (error) *error = dlerror();
    return false;
  }
  const char* name = reg ? "DllRegisterServer" : "DllUnregisterServer";
  auto fn = reinterpret_cast<DllRegisterServerFn>(dlsym(lib, name));
  auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(lib, "DllCanUnloadNow"));
  bool ok = false;
  if (!fn) {
    if (error) *error = abs + " has no " + name;
  } else {
    HRESULT hr = fn();
    ok = SUCCEEDED(hr);
    if (!ok && error) *error = std::string(name) + " of " + abs + " failed (" + HexResult(hr) + ")";
    // A store that can only be read is the usual cause: said in words.
    if (!ok && error)
      if (const auto why = plat::reg::StoreReadOnly()) *error += ": " + *why;
  }
  if (!canUnload || canUnload() == S_OK) dlclose(lib);
  return ok;
}

}  // namespace shellhost
