/*
 * Inspects the files the host is handed before it reads or loads them. OpenFile admits only
 * regular files and turns a failure into a readable reason. PluginProblem then checks an ELF
 * header and every program header and segment against the file size, using positioned reads, and
 * ReadScript reads a script to its end. Closer ties each descriptor to the scope that opened it,
 * so every return path closes it.
 */
#include "HostFiles.h"

#include "glimra/Glimra.h"
#include "platform/FileIo.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

namespace glimra::host {
namespace {

// Opens path only when it is a regular file; -1 with the reason otherwise.
int OpenFile(const std::string& path, std::string& why) {
  if (path.empty()) {
    // An empty path is refused here with the same text as a missing file.
    why = std::strerror(ENOENT);  // an empty name names nothing
    return -1;
  }
  const int fd = plat::io::OpenRegular(path, O_RDONLY);
  if (fd >= 0) return fd;
  // The errno left by OpenRegular picks the reason: EISDIR and ENXIO get their own words, anything
  // else its system text.
  if (errno == EISDIR) why = "it is a folder";
  else if (errno == ENXIO) why = "it is not a regular file";
  else why = std::strerror(errno);
  return -1;
}

struct Closer {
  int fd;
  ~Closer() { ::close(fd); }
};

// "" when all n bytes at off were read, else why not.
std::string ReadAll(int fd, void* buf, size_t n, uint64_t off) {
  // A short read counts as a file cut short, not as a read error.
  const ssize_t got = plat::io::ReadAt(fd, buf, n, int64_t(off));
  if (got < 0) return std::string("it cannot be read: ") + std::strerror(errno);
  return size_t(got) == n ? std::string() : "it is cut short";
}

// The header and every program header of one ELF class, against the size.
template <class Ehdr, class Phdr>
std::string CheckElf(int fd, uint64_t size) {
  Ehdr eh{};
  if (size < sizeof eh) return "it is too short to be a library (shorter than an ELF header)";
  if (std::string why = ReadAll(fd, &eh, sizeof eh, 0); !why.empty()) return why;
  // The entry size must equal sizeof(Phdr), since the table is read straight into a vector of
  // Phdr.
  if (eh.e_phnum == 0 || eh.e_phentsize != sizeof(Phdr))
    return "it is not a library (its ELF header has no program headers)";
  const uint64_t table = uint64_t(eh.e_phnum) * sizeof(Phdr);
  // Checking e_phoff against size first keeps size - e_phoff from wrapping. For example, with size
  // 1000, offset 64 and 10 entries of 56 bytes, the table is 560 bytes, which is within 936, so it
  // passes.
  if (eh.e_phoff > size || table > size - eh.e_phoff)
    return "it is cut short: its program headers lie past the file's end";
  std::vector<Phdr> ph(eh.e_phnum);
  if (std::string why = ReadAll(fd, ph.data(), table, eh.e_phoff); !why.empty()) return why;
  for (const Phdr& p : ph)
    if (p.p_filesz > size || p.p_offset > size - p.p_filesz)
      return "it is cut short: a segment lies past the file's end";
  return {};
}

std::string CheckLibrary(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  const uint64_t size = uint64_t(st.st_size);
  unsigned char ident[EI_NIDENT] = {};
  if (size < SELFMAG) return "it is not a library (no ELF header)";
  // A file shorter than EI_NIDENT is read only as far as it goes, and the rest of ident stays
  // zero.
  if (std::string why = ReadAll(fd, ident, size < EI_NIDENT ? size : EI_NIDENT, 0); !why.empty()) return why;
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return "it is not a library (no ELF header)";
  if (ident[EI_CLASS] == ELFCLASS64) return CheckElf<Elf64_Ehdr, Elf64_Phdr>(fd, size);
  if (ident[EI_CLASS] == ELFCLASS32) return CheckElf<Elf32_Ehdr, Elf32_Phdr>(fd, size);
  return "it is not a library (an unknown ELF class)";
}

}  // namespace

std::string PluginProblem(const std::string& path) {
  std::string why;
  const int fd = OpenFile(path, why);
  if (fd < 0) return why;
  Closer closer{fd};
  return CheckLibrary(fd);
}

std::string ExportsProblem(const std::function<void*(const char* name)>& lookup) {
  // Finding one export is enough. The error names the count of kExports and its first two entries.
  for (const glimra::ExportInfo& e : glimra::kExports)
    if (lookup(e.name)) return {};
  return "it is not the window plug-in: it has none of the plug-in's " + std::to_string(std::size(glimra::kExports)) +
         " exports (" + glimra::kExports[0].name + ", " + glimra::kExports[1].name + ", ...)";
}

bool ReadScript(const std::string& path, std::string& text, std::string& error) {
  const int fd = OpenFile(path, error);
  if (fd < 0) return false;
  Closer closer{fd};
  text.clear();
  char buf[65536];
  // Reads in 64 KiB pieces until end of file; on a read error, text keeps what was appended so
  // far.
  for (;;) {
    const ssize_t n = plat::io::Read(fd, buf, sizeof buf);
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    text.append(buf, size_t(n));
  }
}

}  // namespace glimra::host
