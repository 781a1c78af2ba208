#pragma once
// Names made from a target's name: the temporary and work files written
// beside it, and names with an ending of ours. A name the file system took
// (up to its limit, 255 bytes) must never fail for want of room for ours,
// so every such name is made here and cut to fit.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat::io {

// The path of a hidden work file beside target, in target's folder: "."
// + target's own name + suffix, the name cut short (never inside a UTF-8
// character) so that the whole fits the folder's limit on the length of
// a name. suffix is kept whole, so a mkstemp template's "XXXXXX" stays at
// its end.
std::string HiddenNameBeside(const std::string& target, std::string_view suffix);
// The same name, for a target named leaf in the folder open as dirFd (for
// the calls that take a folder's descriptor and a name in it, openat and
// its kin): "." + leaf + suffix, cut to that folder's limit. Only the name
// is returned, no folder.
std::string HiddenNameBeside(int dirFd, std::string_view leaf, std::string_view suffix);

// The longest start of name (never cut inside a UTF-8 character) that
// leaves room for extra more bytes of ours within the limit on the length
// of a name in folder: for a name made from another name.
std::string NameWithRoomFor(const std::string& folder, std::string_view name, size_t extra);

}  // namespace plat::io
