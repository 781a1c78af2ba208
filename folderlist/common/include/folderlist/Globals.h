#pragma once
// The option variables of the configuration program, process-wide. The
// configuration program's load fills them and its save writes them; the
// shell extension is built with this unit but reads the options from the
// registry at every menu build instead.
#include <string>

namespace Globals {

extern std::string MenuCaption;   // empty until the load sets it
extern bool MoveByDefault;
extern bool ConfirmDelete;
extern bool ConfirmGroupDelete;
extern bool ValidateFolders;

// Back to the initial values (empty caption, every option on).
void Reset();

}  // namespace Globals
