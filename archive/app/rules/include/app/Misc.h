#pragma once
// The archive manager's small utilities: names and paths, the temporary
// folder, size and ratio texts, the wildcard test, starting programs,
// deleting, the file-association probe, long paths, mailing a file and
// writing shortcuts. None of them shows a box of its own.
#include "platform/Process.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace arvok {

// Creates the folder and every missing parent; throws std::runtime_error
// for an empty path or a folder that cannot be made.
void ForceFolder(const std::string& path);

// 100 when uncompressed is below 1, else (1 - compressed / uncompressed) * 100
// to the nearest whole number, halves to even. Negative when stored larger.
int CompressionRatio(int64_t uncompressed, int64_t compressed);

// The path less its extension (what follows the last "." after the last "/").
std::string RemoveExtension(const std::string& path);

// $TMPDIR when it is an absolute path, else /tmp. No trailing "/".
std::string TempPath();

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

// Shell folders the archive manager asks for.
enum class SpecialFolder { Desktop, DesktopDirectory, Programs, MyComputer, Personal };
std::string SpecialFolderPath(SpecialFolder which);

// Deletes a file or folder silently: to the Trash when toRecycleBin, else
// for good (a link is removed, never its target). 0 when done, else -1 and
// the reason in *error. A failing Trash is an error, never a delete.
int RecycleFile(const std::string& path, bool toRecycleBin, std::string* error = nullptr);

// Name parts: "/" and "\" both separate.
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);
// Entry name in lower case (A to Z only); "\" becomes "/".
std::string NormalizeEntryName(const std::string& name);
// Lower case (A to Z only) with the first character upper-cased.
std::string CapitalizeName(const std::string& text);
std::string LowerAscii(std::string text);

// Number formatting of the user's locale (the program sets it from the
// desktop at start; en_US until then).
struct NumberFormat {
  std::string thousandsSeparator = ",";
  std::string decimalPoint = ".";
};
void SetNumberFormat(const NumberFormat& format);
const NumberFormat& CurrentNumberFormat();
// An integer with thousands separators ("1,023").
std::string FormatThousands(int64_t value);

// "512 bytes", "1.50 KB", "12.00 MB", "0 KB".
std::string SizeText(int64_t size, bool bytesAllowed);

// Wildcard test, case-insensitive; "*" any run, "?" one character.
bool MatchesMask(const std::string& name, const std::string& mask);

// A command line cut into words: blanks separate, double quotes group,
// \" is a quote. No shell, no globbing, no expansion.
std::vector<std::string> SplitCommand(const std::string& text);

// Starts a command line (see SplitCommand): a text that names an existing
// executable as a whole is the program; else its first word, looked up on
// PATH. An invalid handle and the reason in *error when it cannot start.
plat::ProcessHandle StartProcess(const std::string& commandLine, std::string* error = nullptr);
plat::ProcessHandle StartProgram(const std::string& program, const std::string& arguments,
                                 std::string* error = nullptr);

// The absolute path with "." and ".." resolved; every component must exist.
// Throws LongPathError "Path %s does not exist!" otherwise.
class LongPathError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
std::string ExpandLongPath(const std::string& path);

// Opens a new mail with the file attached (xdg-email). False when the mail
// program is missing, cannot start or fails.
bool MailFile(const std::string& path);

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
