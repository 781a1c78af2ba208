#pragma once
// What tests look at inside the context menu handler (VantroUnit.h): only
// tests and test tools include this.
#include "vantro/VantroUnit.h"

#include <string>
#include <vector>

namespace vantro {

struct TContextMenuTesting {
  // The commands the last menu was built from, in menu order.
  static const std::vector<TMenuEntry>& CommandTable(const TContextMenu& m) { return m.table_; }
  // The files the handler was initialised with.
  static const std::vector<std::string>& SelectedFiles(const TContextMenu& m) { return m.files_; }
  static bool MoveByDefault(const TContextMenu& m) { return m.moveByDefault_; }
};

}  // namespace vantro
