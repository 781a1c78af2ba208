// Imports arbitrary bytes as a dBase III table into a new catalog: no
// crash, no hang, and nothing written anywhere but the catalog's own two
// files in the folder the import was given.
#include "dbase/DBFENGTesting.h"
#include "dbase/QIVDB3.h"
#include "storage/CatalogFiles.h"

#include "platform/ScriptedUi.h"
#include "testsupport/FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Collects the entry names of a folder, leaving out "." and "..", so the checks below can compare
// a folder's contents as sets; a folder that cannot be opened gives an empty set.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = testsupport::FuzzScratchDir("db3fuzz");
  static const std::string table = root + "/IN.DBF";
  static const std::string target = root + "/target";
  // Built once per process: the lambda also stubs the lock pause and the clock and creates the
  // target folder before the first input runs.
  static plat::ScriptedUi ui = [] {
    DBFENG::DbEnv().lockPause = [](int) {};
    DBFENG::DbEnv().clock = [] { return DBFENG::DbDateTime{2001, 2, 3, 4, 5, 6}; };
    mkdir(target.c_str(), 0700);
    plat::ScriptedUi u;
    // Default answers let any dialog the import raises go on without input, and unexpected prompts
    // are dropped instead of stopping the run.
    u.answerDefaults = true;
    u.onUnexpected = [](const std::string&) {};
    return u;
  }();
  plat::UiGuard guard(ui);
  ui.ClearTranscript();

  FILE* f = std::fopen(table.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  plat::FileTable files;
  qiv::CatalogState st{files};
  st.Paths.CatalogDir = root;
  st.Paths.ProgramDir = root;
  qiv::Db3Import(st, table, "FUZZ", target);
  // Every file the import left open is closed before the folder checks.
  files.CloseAll();

  // Anything in the target besides the catalog's two files, any change to the scratch folder's own
  // entries, or a UI left busy aborts the run.
  const std::set<std::string> made = Names(target);
  for (const auto& n : made)
    if (n != "FUZZ.DAT" && n != "FUZZ.SET") std::abort();
  if (Names(root) != std::set<std::string>{"IN.DBF", "target"}) std::abort();
  if (ui.IsBusy()) std::abort();
  // The catalog files and the input are removed so the next input starts from the same two
  // entries.
  unlink((target + "/FUZZ.DAT").c_str());
  unlink((target + "/FUZZ.SET").c_str());
  unlink(table.c_str());
  return 0;
}
