// Lists an archive through the component the way "unzip -Z1" does: one
// entry name per line on standard output. The peak memory of the process
// goes to standard error as "peak_rss_kb N".
#include "zip/ZipArchiver.h"

#include <sys/resource.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_zip_list ARCHIVE\n");
    return 2;
  }
  zip::TZipArchiver z;
  z.Unattended = true;
  z.SetZipFilename(argv[1]);
  std::string out;
  out.reserve(static_cast<size_t>(z.Count()) * 24);
  for (const zip::ZipDirEntry& e : z.DirEntries) {
    out += e.FileName;
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  std::fprintf(stderr, "peak_rss_kb %ld\n", ru.ru_maxrss);
  return z.ZipFilename().empty() ? 1 : 0;
}
