// The registry file is the user's own, but anything may have written it:
// the store and the folder-list readers must turn a damaged or hostile file
// into failures and defaults, never a crash or an endless walk.
#include "folderlist/FolderListTree.h"
#include "platform/Registry.h"
#include "testsupport/FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace plat::reg;

namespace {

std::string g_file;

// Bounded in depth as well as in keys: a store may hold any shape.
void Walk(const Key& key, int depth, size_t& budget) {
  if (depth > kMaxDepth) return;
  for (const auto& v : key.ValueNames()) {
    if (budget-- == 0) return;
    key.ReadRaw(v);
    key.ReadString(v);
    key.ReadDword(v);
  }
  for (const auto& name : key.SubKeyNames()) {
    if (budget-- == 0) return;
    if (Key sub = key.OpenSubKey(name)) Walk(sub, depth + 1, budget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_file = testsupport::FuzzScratchDir("regfuzz") + "/registry.db";
  atexit([] { CloseStore(); });  // registered last, so it runs before the folder goes
  setenv(kStoreEnv, g_file.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CloseStore();
  for (const char* suffix : {"", "-wal", "-shm"}) unlink((g_file + suffix).c_str());
  if (FILE* f = fopen(g_file.c_str(), "wb")) {
    fwrite(data, 1, size, f);
    fclose(f);
  }
  size_t budget = 20000;
  for (Hive h : {Hive::ClassesRoot, Hive::CurrentUser, Hive::LocalMachine, Hive::Users})
    Walk(Key::Open(h, ""), 0, budget);

  folderlist::FolderListTree tree;
  auto loaded = tree.LoadSettings();
  if (loaded.options.menuCaption.empty()) abort();
  folderlist::ReadMenuOptions();
  folderlist::ReadMenuStatistics();
  tree.SaveSettings(loaded.options, loaded.folders);
  folderlist::AddFolderToGroup("Work", "/w");
  DeleteKeyTree(Hive::CurrentUser, "SOFTWARE");
  CloseStore();
  return 0;
}
