// Splits an archive into part files with WriteSpan, or joins a set with
// ReadSpan, once; bench/zip_span_bench.sh times it against split, cat and
// zip.
//   bench_zip_span write ARCHIVE TARGET SIZE
//   bench_zip_span read LASTPART OUTFILE
#include "zip/ZipArchiver.h"
#include "ZipArchiverImpl.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: bench_zip_span write ARCHIVE TARGET SIZE | read LASTPART OUTFILE\n";
    return 2;
  }
  zip::TZipArchiver z;
  z.Unattended = true;
  z.MinFreeVolumeSize = 1;
  z.HowToDelete = zip::DeleteOpts::htdFinal;
  const std::string verb = argv[1];
  int r;
  if (verb == "write" && argc == 5) {
    z.MaxVolumeSize = std::atoll(argv[4]);
    r = zip::Internals(z).WriteSpan(argv[2], argv[3]);
  } else if (verb == "read" && argc == 4) {
    std::string out = argv[3];
    r = zip::Internals(z).ReadSpan(argv[2], out);
  } else {
    return 2;
  }
  if (r != 0) std::cerr << z.LastMessage << "\n";
  return r == 0 ? 0 : 1;
}
