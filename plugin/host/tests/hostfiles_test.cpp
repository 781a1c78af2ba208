// The files the host is given, looked at before it reads or loads them.
#include "HostFiles.h"

#include "platform/FileIoTesting.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

using namespace glimra::host;

namespace {

std::string Self() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// The first n bytes of this test program, a library-like ELF file of this
// machine, as a copy cut short at n.
std::string Cut(size_t n) {
  const std::string all = testsupport::ReadFile(Self());
  return all.substr(0, n);
}

template <class T>
std::string Bytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// A 64-bit header of one program header, then that header, then the
// segment's bytes; each field given, so a test can move one past the end.
std::string Elf64(uint64_t phoff, uint16_t phentsize, uint64_t segOffset, uint64_t segSize) {
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_ehsize = sizeof eh;
  eh.e_phoff = phoff;
  eh.e_phentsize = phentsize;
  eh.e_phnum = 1;
  Elf64_Phdr ph{};
  ph.p_type = PT_LOAD;
  ph.p_offset = segOffset;
  ph.p_filesz = segSize;
  ph.p_memsz = segSize;
  return Bytes(eh) + Bytes(ph) + std::string(16, 'x');
}

std::string Elf32(uint32_t segOffset, uint32_t segSize) {
  Elf32_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS32;
  eh.e_phoff = sizeof eh;
  eh.e_phentsize = sizeof(Elf32_Phdr);
  eh.e_phnum = 1;
  Elf32_Phdr ph{};
  ph.p_type = PT_LOAD;
  ph.p_offset = segOffset;
  ph.p_filesz = segSize;
  return Bytes(eh) + Bytes(ph) + std::string(16, 'x');
}

constexpr uint64_t kHeaders = sizeof(Elf64_Ehdr) + sizeof(Elf64_Phdr);  // 120: where the segment starts

}  // namespace

TEST(HostFiles, APluginIsLookedAtBeforeTheLoaderHasIt) {
  testsupport::TempDir dir("hostfiles");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  Elf64_Ehdr self{};
  std::memcpy(&self, Cut(sizeof self).data(), sizeof self);
  const uint64_t selfHeaders = self.e_phoff + uint64_t(self.e_phnum) * self.e_phentsize;
  const uint64_t selfSize = testsupport::ReadFile(Self()).size();
  // Where the last segment ends: what follows (debug data, section
  // headers) the loader never reads.
  uint64_t segmentsEnd = 0;
  {
    const std::string all = testsupport::ReadFile(Self());
    for (uint16_t i = 0; i < self.e_phnum; ++i) {
      Elf64_Phdr ph{};
      std::memcpy(&ph, all.data() + self.e_phoff + i * sizeof ph, sizeof ph);
      segmentsEnd = std::max<uint64_t>(segmentsEnd, ph.p_offset + ph.p_filesz);
    }
  }
  ASSERT_GT(segmentsEnd, selfHeaders);
  const struct {
    const char* what;
    std::string content;  // written to the file when `file` is empty
    std::string file;     // an existing path instead
    const char* said;     // in the reason; "" for a file the loader may have
  } cases[] = {
      {"an empty path", "", "-", "No such file or directory"},
      {"a missing file", "", dir / "none.so", "No such file or directory"},
      {"a folder", "", dir / "folder", "it is a folder"},
      {"a FIFO", "", dir / "fifo", "not a regular file"},
      {"an empty file", "", "", "no ELF header"},
      {"three bytes of the magic",
       "\x7f"
       "EL",
       "", "no ELF header"},
      {"text", "not a library\n", "", "no ELF header"},
      {"the magic and a class, nothing more", Cut(EI_NIDENT), "", "shorter than an ELF header"},
      {"a header one byte short", Cut(sizeof(Elf64_Ehdr) - 1), "", "shorter than an ELF header"},
      {"the header alone", Cut(sizeof(Elf64_Ehdr)), "", "program headers lie past"},
      {"the program headers one byte short", Cut(selfHeaders - 1), "", "program headers lie past"},
      {"the program headers, no segment", Cut(selfHeaders), "", "a segment lies past"},
      {"cut inside its segments", Cut(segmentsEnd / 2), "", "a segment lies past"},
      {"the last segment one byte short", Cut(segmentsEnd - 1), "", "a segment lies past"},
      {"cut after its segments", Cut(segmentsEnd), "", ""},
      {"whole", Cut(selfSize), "", ""},
      {"a table offset that wraps around", Elf64(~uint64_t(0) - 8, sizeof(Elf64_Phdr), kHeaders, 16), "",
       "program headers lie past"},
      {"program headers of another size", Elf64(sizeof(Elf64_Ehdr), 48, kHeaders, 16), "", "no program headers"},
      {"a segment that ends at the end", Elf64(sizeof(Elf64_Ehdr), sizeof(Elf64_Phdr), kHeaders, 16), "", ""},
      {"a segment one byte longer", Elf64(sizeof(Elf64_Ehdr), sizeof(Elf64_Phdr), kHeaders, 17), "",
       "a segment lies past"},
      {"a segment offset that wraps around", Elf64(sizeof(Elf64_Ehdr), sizeof(Elf64_Phdr), ~uint64_t(0) - 4, 16), "",
       "a segment lies past"},
      {"a 32-bit library", Elf32(sizeof(Elf32_Ehdr) + sizeof(Elf32_Phdr), 16), "", ""},
      {"a 32-bit library cut short", Elf32(sizeof(Elf32_Ehdr) + sizeof(Elf32_Phdr), 17), "", "a segment lies past"},
      {"an unknown class", std::string(ELFMAG) + '\x07' + std::string(64, '\0'), "", "unknown ELF class"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string path = c.file == "-" ? "" : c.file;
    if (c.file.empty()) {
      path = dir / ("lib" + std::to_string(n++) + ".so");
      testsupport::WriteFile(path, c.content);
    }
    const std::string why = PluginProblem(path);
    if (*c.said == '\0') EXPECT_EQ(why, "") << c.what;
    else EXPECT_NE(why.find(c.said), std::string::npos) << c.what << ": " << why;
  }
}

TEST(HostFiles, AScriptIsReadWholeOrRefusedWithTheReason) {
  testsupport::TempDir dir("hostfiles");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 % 251);
  testsupport::WriteFile(dir / "big.txt", big);
  std::string text, why;
  ASSERT_TRUE(ReadScript(dir / "big.txt", text, why)) << why;
  EXPECT_EQ(text, big);

  const struct {
    std::string path;
    const char* said;
  } refused[] = {
      {"", "No such file or directory"},
      {dir / "none.txt", "No such file or directory"},
      {dir / "folder", "it is a folder"},
      {dir / "fifo", "it is not a regular file"},
  };
  for (const auto& c : refused) {
    why.clear();
    EXPECT_FALSE(ReadScript(c.path, text, why)) << c.path;
    EXPECT_NE(why.find(c.said), std::string::npos) << c.path << ": " << why;
  }
}

// A read that fails anywhere, as on a failing disk, is a refusal that says
// why, never a file taken as good or a script taken as whole.
TEST(HostFiles, AFailedReadIsARefusalWithItsCause) {
  namespace fault = plat::io::fault;
  testsupport::TempDir dir("hostfiles");
  const std::string library = dir / "lib.so", script = dir / "script.txt";
  testsupport::WriteFile(library, testsupport::ReadFile(Self()));
  testsupport::WriteFile(script, std::string(150000, 'q'));
  std::string text, why;
  int64_t libraryReads = 0, scriptReads = 0;
  {
    fault::ScopedFaults faults;
    ASSERT_EQ(PluginProblem(library), "");
    libraryReads = fault::CallCount(fault::Op::Read);
    fault::ClearFaults();
    ASSERT_TRUE(ReadScript(script, text, why)) << why;
    scriptReads = fault::CallCount(fault::Op::Read);
  }
  ASSERT_GE(libraryReads, 3);  // the first bytes, the header, the program headers
  ASSERT_GE(scriptReads, 3);
  for (int64_t n = 1; n <= libraryReads; ++n) {
    fault::ScopedFaults faults;
    fault::FailNthCall(n, EIO, false, fault::Op::Read);
    EXPECT_EQ(PluginProblem(library), "it cannot be read: Input/output error") << n;
  }
  for (int64_t n = 1; n <= scriptReads; ++n) {
    fault::ScopedFaults faults;
    fault::FailNthCall(n, EIO, false, fault::Op::Read);
    why.clear();
    EXPECT_FALSE(ReadScript(script, text, why)) << n;
    EXPECT_EQ(why, "Input/output error") << n;
  }
}

// A library that loads is the plug-in when it has any of the plug-in's
// exports (an older plug-in may lack some); one with none of them, or this
// program's own (which has none), is refused by what it lacks.
TEST(HostFiles, ALibraryWithNoneOfThePluginsExportsIsNotThePlugin) {
  const std::string refused =
      "it is not the window plug-in: it has none of the plug-in's 19 exports (Copyright, DateFormat, ...)";
  int anything = 0;
  for (const char* only : {"Copyright", "GetInfo", "UpdateTrayIconTooltip"}) {
    EXPECT_EQ(ExportsProblem(
                  [&](const char* name) -> void* { return std::strcmp(name, only) == 0 ? &anything : nullptr; }),
              "")
        << only;
  }
  EXPECT_EQ(ExportsProblem([](const char*) -> void* { return nullptr; }), refused);
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(ExportsProblem([self](const char* name) { return dlsym(self, name); }), refused);
  dlclose(self);
}
