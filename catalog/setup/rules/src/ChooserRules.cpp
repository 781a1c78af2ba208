/*
 * Hands the caller the platform's list of drive roots as they come.
 */
#include "setup/ChooserRules.h"

#include "platform/Volumes.h"

namespace qiv {

std::vector<std::string> DriveList() { return plat::ListDriveRoots(); }

}  // namespace qiv
