/*
 * Holds the process-wide option values, with every flag true by default; Reset restores the empty
 * caption and all four flags.
 */
#include "folderlist/Globals.h"

namespace Globals {

std::string MenuCaption;
bool MoveByDefault = true;
bool ConfirmDelete = true;
bool ConfirmGroupDelete = true;
bool ValidateFolders = true;

void Reset() {
  MenuCaption.clear();
  MoveByDefault = ConfirmDelete = ConfirmGroupDelete = ValidateFolders = true;
}

}  // namespace Globals
