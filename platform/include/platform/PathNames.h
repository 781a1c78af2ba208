#pragma once
// Parts of a path's name, by its text alone (nothing on disk is looked at).
#include <string>

namespace plat {

// The extension of the last name in path, with its dot (".zip"); "" when
// that name has no dot. A dot in a folder's name does not count.
std::string ExtensionOf(const std::string& path);

}  // namespace plat
