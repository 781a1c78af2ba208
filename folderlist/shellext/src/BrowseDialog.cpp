#include "vantro/BrowseDialog.h"

namespace vantro {

// Waits for the platform's folder dialog with a check box.
BrowseResult BrowseForFolder(const std::string&, plat::com::HWND) { return {}; }

}  // namespace vantro
