#pragma once
// The shell's side of a context menu: finds the handlers registered for the
// selection, loads their libraries, hands them the selection, lets them
// fill one menu, carries a picked item to its handler, and releases and
// unloads everything at the end. Qt-free.
#include "platform/Com.h"
#include "platform/Menu.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shellhost {

struct HandlerInfo {
  std::string keyName;  // the subkey under ContextMenuHandlers
  plat::com::CLSID clsid;
  std::string library;  // InprocServer32: an absolute path to a regular file
};

// The handlers for a file ("*") or a folder ("Folder"). A handler whose
// class is not approved, or whose library is not an absolute path to a
// regular file, is left out.
std::vector<HandlerInfo> FindHandlers(bool folder);

// Absolute, lexically normal paths; links are not resolved. false (with
// the name in *error) when a name does not exist.
bool ResolveNames(const std::vector<std::string>& names, std::vector<std::string>& out, std::string* error);

// The first identifier the host hands out; offsets count from it.
inline constexpr plat::com::UINT kFirstId = 1;
inline constexpr plat::com::UINT kLastId = 0x7FFF;

// Of the names given, the paths of those that exist (as ResolveNames makes
// them) go to paths; the others come back, control characters written as
// \xHH, in the order given.
std::vector<std::string> SplitMissing(const std::vector<std::string>& names, std::vector<std::string>& paths);
// The line above the list of names that cannot be found.
std::string MissingHeading(size_t count);

// A pick carried out: the handler's answer and the error boxes the file
// operation showed meanwhile (a handler answers S_OK whatever its copy or
// move did).
struct FailureCause {
  std::string cause;  // "Read-only file system", "the source and the target are the same"
  int count = 0;
};
struct InvokeOutcome {
  plat::com::HRESULT hr = plat::com::S_OK;
  int fileErrors = 0;                // failures of the file operation (those after Skip All too)
  bool cancelled = false;            // the user cancelled the file operation
  bool moving = false;               // the failures were a move's
  std::vector<FailureCause> causes;  // why they failed, in the order first met
  // What else the handler answers S_OK over: the texts of the error boxes
  // it showed itself (a folder that is gone or cannot be reached, a
  // program that would not start), and the folders the desktop did not
  // open for it (it shows nothing then).
  std::vector<std::string> handlerErrors;
  std::vector<std::string> unopened;
};

// How the host ends after a pick, started either way: 0 done, 1 failed
// (a file not copied or moved, an error box of the handler's, a folder not
// opened included), 3 cancelled by the user; with the line for standard
// error ("" when all went well).
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusCancelled = 3;
struct InvokeEnd {
  int status = 0;
  std::string line;
};
InvokeEnd EndOf(const InvokeOutcome& done);
// The box that ends a pick with a failure the user has not seen in a box:
// for a copy or move with more than one failure, how many files were not
// copied or moved, and why; for a folder the desktop did not open, which.
// "" when none is due (no failure, a single one the user has seen in its
// box, a failure the handler showed itself, or a cancelled operation).
std::string FailureSummary(const InvokeOutcome& done);

class Session {
public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Builds the menu for the resolved selection. The number of handlers
  // that added items (0: nothing to show).
  int Open(const std::vector<std::string>& paths);
  plat::menu::HMENU Menu() const { return menu_; }

  // id is the host's identifier of the picked item.
  plat::com::HRESULT Invoke(plat::com::UINT id, plat::com::HWND owner = 0);
  InvokeOutcome InvokeAndCount(plat::com::UINT id, plat::com::HWND owner = 0);
  std::string HelpText(plat::com::UINT id);
  // Releases the handlers; unloads each library that agrees to it.
  void Close();
  // Libraries that refused to unload at the last Close.
  int KeptLoaded() const { return kept_; }

private:
  struct Loaded;
  Loaded* Owner(plat::com::UINT id, plat::com::UINT& offset);
  std::vector<std::unique_ptr<Loaded>> loaded_;
  plat::menu::HMENU menu_ = 0;
  int kept_ = 0;
};

// Calls DllRegisterServer or DllUnregisterServer of the library at path.
// false with a readable reason when it cannot load or reports a failure.
bool RegisterLibrary(const std::string& path, bool reg, std::string* error);

}  // namespace shellhost
