// Another program on the same store, for the tests that need a process of
// its own (a fork would share this process's view of its locks).
//   write KEY NAME VALUE...   writes string values (NAME VALUE pairs)
//   check KEY NAME VALUE...   ends with 1 when a value differs or is missing
//                             (a VALUE "dword:N" is the DWORD N)
#include "platform/Registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace plat::reg;

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 3) % 2 != 0) return 2;
  const bool write = std::strcmp(argv[1], "write") == 0;
  if (!write && std::strcmp(argv[1], "check") != 0) return 2;
  Key k = Key::Open(Hive::CurrentUser, argv[2], write);
  int rc = 0;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (write) {
      if (!k.WriteString(argv[i], argv[i + 1])) {
        std::fprintf(stderr, "registry_child: cannot write %s: %s\n", argv[i], LastError().c_str());
        rc = 1;
      }
    } else if (std::strncmp(argv[i + 1], "dword:", 6) == 0
                   ? k.ReadDword(argv[i]) != uint32_t(std::strtoul(argv[i + 1] + 6, nullptr, 10))
                   : k.ReadString(argv[i]) != std::string(argv[i + 1])) {
      std::fprintf(stderr, "registry_child: %s is not \"%s\"\n", argv[i], argv[i + 1]);
      rc = 1;
    }
  }
  CloseStore();
  return rc;
}
