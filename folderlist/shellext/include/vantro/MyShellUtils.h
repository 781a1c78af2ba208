#pragma once
// Shell folder paths and the shell's file operation.
#include "platform/Com.h"

#include <cstdint>
#include <string>

// Special folder identifiers with their old numbers.
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_PROFILE = 0x0028;

// The file-system path of the current user's special folder (the XDG user
// folders); empty when it has none.
std::string GetSpecialFolderPath(int csidl);

// Why a folder could not be looked at, as the end of a sentence: its path
// is too long for the system, or the system's reason; "" when it could be
// (whether or not it is there).
std::string FolderUnreachableCause(const std::string& folder);

// Runs the file operation (FO_MOVE or FO_COPY) on source, a list of names
// each closed by a NUL and the list by a further NUL, into the first name of
// target (same form). true when everything was done. A target that cannot
// be looked at fails as the operation's own failures do, with its cause.
bool ShellFileOperation(plat::com::HWND owner, uint32_t operation, const std::string& source, const std::string& target,
                        uint32_t flags);
