// Feeds arbitrary part files to the joiner. The input is the count of
// parts (first byte, 1 to 4), the sizes of all but the last part (two bytes
// each) and then the parts' bytes back to back. The parts are written as
// arch001.zip, ... in a scratch folder and joined through the last one.
// Every input must end in a joined archive or a message, with no joined
// file left behind after a failure.
#include "testsupport/FuzzScratch.h"
#include "zip/ZipArchiver.h"
#include "ZipArchiverImpl.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t parts = 1 + data[0] % 4;
  size_t at = 1;
  std::vector<size_t> sizes;
  for (size_t i = 0; i + 1 < parts; ++i) {
    if (at + 2 > size) return 0;
    sizes.push_back(static_cast<size_t>(data[at] | data[at + 1] << 8));
    at += 2;
  }
  static const std::string root = testsupport::FuzzScratchDir("fuzzspan");
  fs::remove_all(root + "/in");
  fs::remove_all(root + "/out");
  fs::create_directories(root + "/in");
  fs::create_directories(root + "/out");
  std::string last;
  for (size_t i = 0; i < parts; ++i) {
    const size_t n = i + 1 < parts ? std::min(sizes[i], size - at) : size - at;
    last = root + "/in/arch00" + std::to_string(i + 1) + ".zip";
    std::ofstream(last, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(n));
    at += n;
  }
  zip::TZipArchiver z;
  z.Unattended = true;
  std::string out = root + "/out/";
  const int r = zip::Internals(z).ReadSpan(last, out);
  if (r != 0 && (!out.empty() || !fs::is_empty(root + "/out"))) std::abort();
  if (r == 0 && !fs::exists(out)) std::abort();
  if (zip::Internals(z).InHandle.IsOpen() || zip::Internals(z).OutHandle.IsOpen()) std::abort();
  return 0;
}
