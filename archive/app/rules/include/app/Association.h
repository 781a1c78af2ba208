#pragma once
// The ZIP file type's association with the archive manager and the
// registration of its context-menu handler, both kept in the registry
// store, with the previous file type backed up so that it can be given
// back. Each procedure is one registry transaction: a refused write leaves
// nothing half-written and the reason in *error.
//
// The desktop's own association (a .desktop file and the default
// application of application/zip) follows only when the environment asks
// for it (ARVOK_DESKTOP_ASSOCIATION=1) and the caller lets it (desktop).
#include <string>

namespace arvok {

inline constexpr const char* kArvokVersion = "2.60.R2";
inline constexpr const char* kContextMenuClsid = "{98098B30-21C2-11D2-9D1D-64DD03C10000}";
inline constexpr const char* kDesktopAssociationEnv = "ARVOK_DESKTOP_ASSOCIATION";
inline constexpr const char* kDesktopEntryName = "arvok.desktop";

// The program the association names; "" (the default) is this process's
// executable.
void SetAssociationProgram(const std::string& path);
std::string AssociationProgram();
// The program's folder with a trailing "/".
std::string AssociationProgramFolder();

// Also resets the registration (store only) when the recorded version differs.
bool IsAssociated();
bool Associate(bool desktop = true, std::string* error = nullptr);
bool RestoreAssociation(bool desktop = true, std::string* error = nullptr);
bool IsContextMenuRegistered();
bool RegisterContextMenu(std::string* error = nullptr);
bool UnregisterContextMenu(std::string* error = nullptr);
bool ResetRegistration(bool desktop = true, std::string* error = nullptr);
// Refreshes the desktop's database of applications (adapter on only).
void NotifyShellOfChanges();

// ---- The desktop adapter ----
bool DesktopAssociationEnabled();
// $XDG_DATA_HOME/applications (~/.local/share/applications).
std::string DesktopApplicationsFolder();
std::string DesktopEntryText(const std::string& program);

// The calls the Customize dialog and the first activation make; tests put
// a recording object in their place.
class AssociationOps {
public:
  virtual ~AssociationOps() = default;
  virtual bool IsAssociated() { return arvok::IsAssociated(); }
  virtual bool Associate(std::string* error) { return arvok::Associate(true, error); }
  virtual bool RestoreAssociation(std::string* error) { return arvok::RestoreAssociation(true, error); }
  virtual bool IsContextMenuRegistered() { return arvok::IsContextMenuRegistered(); }
  virtual bool RegisterContextMenu(std::string* error) { return arvok::RegisterContextMenu(error); }
  virtual bool UnregisterContextMenu(std::string* error) { return arvok::UnregisterContextMenu(error); }
};

}  // namespace arvok
