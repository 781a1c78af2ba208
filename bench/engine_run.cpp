// Drives the two engine libraries from the command line, for timing:
//   engine_run add ARCHIVE LEVEL SPEC...   (recursing, with folder names)
//   engine_run extract ARCHIVE             (into the current folder, overwriting)
//   engine_run test ARCHIVE
// Prints the files processed, any error messages, and the peak memory.
#include "engines/EngineAbi.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Prints only message records that carry an error code. Every record gets 0 back.
static int32_t Callback(EngineCallbackRecord* r) {
  if (r->ActionCode == ENG_ACT_MESSAGE && r->ErrorCode != ENG_OK)
    std::fprintf(stderr, "engine: %d %s\n", r->ErrorCode, r->MessageText);
  return 0;
}

// Loads the engine library from the folder of the running executable, found through
// /proc/self/exe. readlink does not terminate the text, so only n bytes are taken. When readlink
// fails, dir is "." with no slash, and substr keeps it whole. RTLD_NOW resolves every symbol at
// load, so a missing one fails here and exits with 2.
static void* Load(const char* name) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string(".");
  dir = dir.substr(0, dir.rfind('/'));
  void* h = dlopen((dir + "/" + name).c_str(), RTLD_NOW);
  if (!h) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::exit(2);
  }
  return h;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: engine_run add|update LEVEL|delete|extract|test ARCHIVE [LEVEL SPEC...]\n");
    return 2;
  }
  std::string verb = argv[1];
  int result = 0;
  // delete needs at least one spec after the archive, while add and update also need LEVEL. So
  // "add ARCHIVE 6" with no spec falls through to "unknown verb".
  const bool deleting = verb == "delete" && argc >= 4;
  if (((verb == "add" || verb == "update") && argc >= 5) || deleting) {
    auto exec = reinterpret_cast<ZipEngExecFn>(dlsym(Load(ZIPENG_LIBRARY_NAME), "ZipEngExec"));
    ZipRequest r;
    // Zeroing the whole request leaves every flag that is not set below off.
    std::memset(&r, 0, sizeof r);
    r.h.Version = ZIP_REQUEST_VERSION;
    r.h.Callback = Callback;
    r.h.AlwaysOnFlag = -1;
    r.h.NoDirEntriesFlag = -1;
    r.h.ArchiveName = argv[2];
    // first indexes the first spec: 3 for delete, which has no LEVEL, and 4 for add and update.
    const int first = deleting ? 3 : 4;
    if (deleting) {
      r.h.DeleteFlag = -1;
    } else {
      r.h.AddModeFlag = -1;
      r.h.RecurseFlag = 0xFFFF;
      r.h.Level = std::atoi(argv[3]);
      if (verb == "update") r.h.UpdateFlag = -1;
    }
    std::vector<ZipFileSpec> specs(size_t(argc - first));
    for (int i = first; i < argc; ++i) specs[size_t(i - first)].FileSpec = argv[i];
    r.h.SpecCount = argc - first;
    r.FileSpecs = specs.data();
    r.Marker = ENGINE_REQUEST_MARKER;
    result = exec(&r);
  } else if (verb == "extract" || verb == "test") {
    auto exec = reinterpret_cast<UnzEngExecFn>(dlsym(Load(UNZENG_LIBRARY_NAME), "UnzEngExec"));
    UnzipRequest r;
    std::memset(&r, 0, sizeof r);
    r.h.Version = UNZIP_REQUEST_VERSION;
    r.h.Callback = Callback;
    r.h.AlwaysOnFlag = -1;
    r.h.TestFlag = verb == "test" ? -1 : 0;
    r.h.DirNamesFlag = -1;
    r.h.OverwriteFlag = -1;
    r.h.ArchiveName = argv[2];
    r.Marker = ENGINE_REQUEST_MARKER;
    result = exec(&r);
  } else {
    std::fprintf(stderr, "unknown verb %s\n", verb.c_str());
    return 2;
  }
  // ru_maxrss is the peak resident size, which Linux gives in kilobytes. The exit status is 0 only
  // when the engine reports at least one file processed.
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%d files, peak %ld KiB\n", result, ru.ru_maxrss);
  return result > 0 ? 0 : 1;
}
