#pragma once
// What the desktop does for the archive manager: the file-association
// probe, the Trash, mailing a file and shortcuts. None of these shows a box.
#include <cstdint>
#include <functional>
#include <string>

namespace arvok {

// True when the desktop knows a program for a file of that name: an
// executable file, a folder, or a MIME type (by the name's extension) with
// a default application. Both look-ups can be replaced (tests).
bool HasAssociation(const std::string& fileName);
struct AssociationHooks {
  // MIME type of a name by its extension ("" when unknown).
  std::function<std::string(const std::string& name)> mimeForName;
  // The default application of a MIME type ("" when none).
  std::function<std::string(const std::string& mime)> defaultAppForMime;
};
void SetAssociationHooks(AssociationHooks hooks);  // empty members: the built-in ones
void ClearAssociationCache();

// Deletes a file or folder silently: to the Trash when toRecycleBin, else
// for good (a link is removed, never its target). 0 when done, else -1 and
// the reason in *error. A failing Trash is an error, never a delete.
int RecycleFile(const std::string& path, bool toRecycleBin, std::string* error = nullptr);

// Opens a new mail with the file attached (xdg-email). False when the mail
// program is missing, cannot start or fails, with the reason in *why.
bool MailFile(const std::string& path, std::string* why = nullptr);

// A desktop shortcut (a .desktop file; ".lnk" names become ".desktop").
struct TLinkInfo {
  std::string Path, Target, WorkingDir, Description, Arguments, IconLocation;
  int16_t IconNumber = 0, ShowCmd = 1, HotKey = 0;
};
bool CreateShortcut(const TLinkInfo& info, std::string* error = nullptr);
class TShellLink {
public:
  std::string Path, Target, WorkingDir, Description, Arguments, IconLocation;
  int16_t HotKey = 0, ShowCmd = 1, IconNumber = 0;
  bool Save(std::string* error = nullptr) const;
};
// Quotes one argument of an Exec line by the Desktop Entry rules.
std::string DesktopExecQuote(const std::string& arg);

}  // namespace arvok
