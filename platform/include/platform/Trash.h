#pragma once
// The desktop's wastebasket: the freedesktop Trash. A trashed file goes to
// files/ of a trash folder with a matching info/NAME.trashinfo that records
// where it came from and when, so a file manager can restore it.
//
// The home trash ($XDG_DATA_HOME/Trash, ~/.local/share/Trash when unset)
// takes files of its own file system; a file on another file system goes
// to that file system's top-folder trash (.Trash/UID when an administrator
// made a safe one, else .Trash-UID), because a trash never copies across
// devices. When no trash can take the file, it stays where it is and the
// caller hears why: a failing trash is never turned into a delete.
#include <string>

namespace plat {

struct TrashResult {
  int error = 0;          // 0 done, else an errno value
  std::string trashedAs;  // path of the file inside the trash
  std::string infoFile;   // path of its .trashinfo
  std::string message;    // readable reason when error != 0
};

// Moves path (a file, a symbolic link or a folder) to the trash.
TrashResult MoveToTrash(const std::string& path);

// The home trash folder ($XDG_DATA_HOME/Trash or ~/.local/share/Trash).
std::string HomeTrashDir();

// Percent-encodes a path for the Path= key of a .trashinfo ("/" and the
// unreserved characters stay).
std::string TrashInfoPathEncode(const std::string& path);

}  // namespace plat
