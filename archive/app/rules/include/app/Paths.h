#pragma once
// Names, folders and paths: the parts of a path, the temporary and shell
// folders, making folders and resolving long paths.
#include <stdexcept>
#include <string>

namespace arvok {

// Creates the folder and every missing parent; throws std::runtime_error
// for an empty path or a folder that cannot be made ("Unable to create
// directory PATH:" and the system's reason on the next line).
void ForceFolder(const std::string& path);

// The path less its extension (what follows the last "." after the last "/").
std::string RemoveExtension(const std::string& path);

// $TMPDIR when it is an absolute path, else /tmp. No trailing "/".
std::string TempPath();

// Shell folders the archive manager asks for.
enum class SpecialFolder { Desktop, DesktopDirectory, Programs, MyComputer, Personal };
std::string SpecialFolderPath(SpecialFolder which);

// Name parts: "/" and "\" both separate.
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);
// Entry name in lower case (A to Z only); "\" becomes "/".
std::string NormalizeEntryName(const std::string& name);
// Lower case (A to Z only) with the first character upper-cased.
std::string CapitalizeName(const std::string& text);
std::string LowerAscii(std::string text);

// The absolute path with "." and ".." resolved; every component must exist.
// Throws LongPathError "Path %s does not exist!" otherwise.
class LongPathError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
std::string ExpandLongPath(const std::string& path);

}  // namespace arvok
