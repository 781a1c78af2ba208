#pragma once
// Shared fixture of the storage tests: a fresh state, a scratch folder and
// the scripted UI services (an unexpected box fails the test).
#include "storage/CatalogState.h"

#include "platform/ScriptedUi.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace qivtest {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

inline std::string Int16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

inline std::string Pad(const std::string& s, size_t n, char fill = ' ') {
  std::string out = s.substr(0, n);
  out.resize(n, fill);
  return out;
}

struct StorageTest : ::testing::Test, testsupport::ScriptedUiScope {
  plat::FileTable files;
  qiv::CatalogState st{files};
  testsupport::TempDir scratch{"qivstore"};
  std::string dir;

  StorageTest() {
    dir = scratch.path();
    st.Paths.CatalogDir = dir;
    st.Paths.ProgramDir = dir;
  }
  ~StorageTest() override { files.CloseAll(); }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

}  // namespace qivtest
