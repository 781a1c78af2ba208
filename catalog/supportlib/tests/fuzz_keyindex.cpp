// Opens arbitrary bytes as a key index and walks, searches and changes it.
// The first input byte chooses whether the checksums are recomputed first,
// so the checks behind them are reached too.
#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"
#include "testsupport/FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace qivlib;

namespace {

std::string TempPath() {
  static const std::string path = testsupport::FuzzScratchDir("fuzz_keyindex") + "/fuzz.wdx";
  return path;
}

void Exercise(int16_t h) {
  int32_t e = 0;
  int steps = 0;
  for (int16_t rc = GetFirst(h, e); rc == IDX_OK && steps < 5000; rc = GetNext(h, e)) ++steps;
  for (int16_t rc = GetPrev(h, e); rc == IDX_OK && steps < 10000; rc = GetPrev(h, e)) ++steps;
  GetKey(h, "M", e);
  GetKey(h, "", e);
  SeekPosition(h, 3, "A");
  std::string k;
  GetCurrentKey(h, k, e);
  AddKey(h, "FUZZ", 1);
  DeleteKey(h, k, e);
  GetNext(h, e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string image(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) indextest::ResealIndexImage(image);
  std::string path = TempPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);
  int16_t h;
  if (OpenNDX(h, path, kOpenExisting) == IDX_OK) {
    Exercise(h);
    CloseNDX(h);
    // What the commit wrote must open again.
    if (OpenNDX(h, path, kOpenExisting) == IDX_OK) {
      Exercise(h);
      CloseNDX(h);
    }
  }
  return 0;
}
