// Replays every kept input of a fuzz target (its corpus and its findings)
// through the target's entry function, as a normal test: a finding that
// once crashed stays fixed in every build, not only in the fuzz build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::string> KeptInputs() {
  std::vector<std::string> files;
  std::stringstream dirs(FUZZ_REPLAY_DIRS);
  std::string dir;
  while (std::getline(dirs, dir, ';')) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
      if (e.is_regular_file()) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzReplay, EveryKeptInput) {
  if (LLVMFuzzerInitialize) {
    int argc = 1;
    static char name[] = "replay";
    static char* args[] = {name, nullptr};
    char** argv = args;
    LLVMFuzzerInitialize(&argc, &argv);
  }
  const std::vector<std::string> files = KeptInputs();
  EXPECT_FALSE(files.empty()) << "no inputs in " << FUZZ_REPLAY_DIRS;
  for (const std::string& f : files) {
    // Named first, so a crash shows which input it was.
    std::fprintf(stderr, "replay %s\n", f.c_str());
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // libFuzzer never passes a null pointer, not even for no bytes.
    static const uint8_t none = 0;
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size()), 0) << f;
  }
}

}  // namespace
