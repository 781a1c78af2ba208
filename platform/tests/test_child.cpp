// A child for the process tests. "dump FILE args..." writes its folder and
// arguments to FILE, each ended by a NUL byte. "exit N" ends with status N.
// "await FILE" waits until FILE exists, then ends with status 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "dump") == 0) {
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 10;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 11;
    std::fwrite(cwd, 1, std::strlen(cwd) + 1, f);
    for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
    return std::fclose(f) == 0 ? 0 : 12;
  }
  if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "await") == 0) {
    for (int i = 0; i < 20000; ++i) {
      if (access(argv[2], F_OK) == 0) return 0;
      timespec ts{0, 1000 * 1000};
      nanosleep(&ts, nullptr);
    }
    return 13;
  }
  return 2;
}
