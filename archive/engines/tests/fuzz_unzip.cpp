// Arbitrary bytes as an archive: extract and test must neither crash, hang
// nor write outside their folder.
#include "testsupport/FuzzScratch.h"
#include "engines/EngineAbi.h"
#include "engines/Engines.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Accepts and drops every report, returning true so runs are never stopped.
class Quiet : public eng::Reporter {
public:
  bool Report(int, int, int64_t, std::string_view) override { return true; }
};

// lstat means a symlink is unlinked, never followed into what it names.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* de = readdir(d)) {
        std::string n = de->d_name;
        if (n != "." && n != "..") RemoveTree(path + "/" + n);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

size_t CountEntries(const std::string& dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* de = readdir(d)) {
      std::string s = de->d_name;
      if (s != "." && s != "..") ++n;
    }
    closedir(d);
  }
  return n;
}

std::string Root() {
  // Static, so the scratch folder is made once per process and reused by every input.
  static const std::string root = testsupport::FuzzScratchDir("engfuzz");
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string root = Root();
  std::string archive = root + "/in.zip";
  FILE* f = fopen(archive.c_str(), "wb");
  // abort turns a setup failure into a reported crash instead of a silent pass.
  if (!f) abort();
  fwrite(data, 1, size, f);
  fclose(f);
  // Extraction runs two levels below the root, so an entry that climbs out lands in the root or in
  // a, where the counts below catch it.
  std::string base = root + "/a/b";
  mkdir((root + "/a").c_str(), 0777);
  mkdir(base.c_str(), 0777);
  char old[4096];
  if (!getcwd(old, sizeof old)) abort();
  if (chdir(base.c_str()) != 0) abort();
  Quiet q;
  // Pass 0 tests, pass 1 extracts with folder names, pass 2 extracts without them.
  for (int pass = 0; pass < 3; ++pass) {
    eng::UnzipOptions o;
    o.archive = archive;
    o.test = pass == 0;
    o.dirNames = pass != 2;
    o.overwrite = true;
    o.password = "pw";
    o.threads = 2;
    eng::RunUnzip(o, q);
  }
  // The old directory is restored before checking, since the counts use absolute paths.
  if (chdir(old) != 0) abort();
  // Only in.zip and a/ may exist in the root, only b in a.
  if (CountEntries(root) != 2 || CountEntries(root + "/a") != 1) abort();
  // Only a is removed. The next input overwrites in.zip.
  RemoveTree(root + "/a");
  return 0;
}
