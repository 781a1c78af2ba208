#pragma once
// Shared fixture of the storage tests: a fresh state, a scratch folder and
// the scripted UI services (an unexpected box fails the test).
#include "storage/CatalogState.h"

#include "platform/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace qivtest {

inline std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/qivstoreXXXXXX";
  return mkdtemp(t.data()) ? t : std::string();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool Exists(const std::string& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0;
}

inline std::string Int16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

inline std::string Pad(const std::string& s, size_t n, char fill = ' ') {
  std::string out = s.substr(0, n);
  out.resize(n, fill);
  return out;
}

struct StorageTest : ::testing::Test {
  plat::FileTable files;
  qiv::CatalogState st{files};
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  std::string dir;

  StorageTest() {
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
    dir = MakeTempDir();
    st.CatalogDir = dir;
    st.ProgramDir = dir;
  }
  ~StorageTest() override {
    files.CloseAll();
    EXPECT_TRUE(ui.QueueEmpty());
    std::system(("chmod -R u+w '" + dir + "' && rm -rf '" + dir + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

}  // namespace qivtest
