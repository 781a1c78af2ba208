#pragma once
// A benchmark's scratch folder: a new folder made under the folder given
// (or $TMPDIR, /tmp when unset), removed with everything in it when the
// program ends, also through exit() after a failure. Only the folder made
// here is ever removed, never the one given. BENCH_KEEP=1 keeps it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

inline const std::string& ScratchDir(const char* under = nullptr, const char* prefix = "bench") {
  static std::string dir;
  if (!dir.empty()) return dir;
  std::string base = under && *under ? under : "";
  if (base.empty()) {
    const char* t = std::getenv("TMPDIR");
    base = t && *t ? t : "/tmp";
  }
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  std::string tmpl = base + "/" + prefix + ".XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::perror(tmpl.c_str());
    std::exit(1);
  }
  dir = tmpl;
  std::atexit([] {
    if (const char* keep = std::getenv("BENCH_KEEP"); keep && *keep == '1') {
      std::fprintf(stderr, "kept %s\n", dir.c_str());
      return;
    }
    std::error_code e;
    std::filesystem::remove_all(dir, e);
  });
  return dir;
}

}  // namespace bench
