#pragma once

namespace qiv {
// Makes the pictures of the main window's forms available (once).
void InitMainWindowResources();
}  // namespace qiv
