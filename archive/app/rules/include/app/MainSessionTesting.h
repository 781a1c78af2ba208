#pragma once
// Test hook of the main window's session: the component itself, for a test
// that sets an archive up or acts as another user of it without a command.
#include "app/MainSession.h"

namespace arvok {

struct MainSessionTesting {
  static zip::TZipArchiver& Zip(MainSession& s) { return s.zip_; }
};

}  // namespace arvok
