// ziplist [--codepage auto|none|oem] ARCHIVE
//
// Sets ZipFilename on an unattended component and prints one line per
// entry, TAB-separated: name, method, CRC (8 hex digits), compressed size,
// uncompressed size, DOS date-time (8 hex digits, date in the high half),
// version made by, external attributes (8 hex digits), local-header offset.
// Then "comment", "ZipDataOffset" and "IsSpanned" lines, and one
// "message<TAB>number<TAB>text" line per message in the order reported.
// Tabs, line breaks and backslashes in texts are written as \t, \n, \\;
// any other control byte (NUL and ESC included) as \xHH.
// Exit status: 0 listed, 1 not listed (missing or refused, or the list
// could not be written out), 2 usage. A missing or unreadable archive is
// named with the cause on stderr, and nothing is listed; an archive the
// component refuses (a small file that is no archive among them) is named
// with the component's message on stderr as well, and so is an empty file.
#include "ArchivePath.h"
#include "platform/FileIo.h"
#include "platform/TextCore.h"
#include "zip/ZipArchiver.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
          out += plat::text::EscapeControls(std::string_view(&c, 1));
        else out += c;
    }
  }
  return out;
}

// The archive must be there and be a file that can be read: else the path
// and the cause, and no list.
bool ArchiveReadable(const std::string& path) {
  const std::string why = tools::ArchiveUnreadableReason(path);
  if (why.empty()) return true;
  std::fprintf(stderr, "ziplist: cannot read the archive %s: %s\n", plat::text::EscapeControls(path).c_str(),
               why.c_str());
  return false;
}

// Lists path. False when the component refused it, or it is an empty file
// (a new archive to the component, whose writers take the name so, but no
// archive to list): either is named on standard error, and the list still
// shows every message in its place.
bool ListedArchive(zip::TZipArchiver& z, const std::string& path) {
  bool refused = !tools::ListedOrSaid(z, path, "ziplist");
  struct stat st {};
  if (!refused && ::stat(path.c_str(), &st) == 0 && st.st_size == 0) {
    std::fprintf(stderr, "ziplist: the archive %s is an empty file: no archive has been written to it\n",
                 plat::text::EscapeControls(path).c_str());
    refused = true;
  }
  return !refused;
}

// The entries, the state and the messages on standard output; false when
// they could not all be written. The lines go out in pieces: a long list is
// never held twice.
bool WriteList(const zip::TZipArchiver& z, const std::vector<std::pair<int, std::string>>& messages) {
  std::string out;
  bool written = true;
  auto flush = [&] {
    if (written && !out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) written = false;
    out.clear();
  };
  char buf[160];
  for (int i = 0; i < z.Count(); ++i) {
    const zip::ZipDirEntry& e = z.DirEntries[static_cast<size_t>(i)];
    out += Escape(e.FileName);
    std::snprintf(buf, sizeof buf, "\t%u\t%08x\t%u\t%u\t%08x\t%u\t%08x\t%u\n", e.CompressionMethod, e.Crc32,
                  e.CompressedSize, e.UncompressedSize, e.DateTime, e.VersionMadeBy, e.ExternalAttributes,
                  e.LocalHeaderOffset);
    out += buf;
    if (out.size() >= 64 * 1024) flush();
  }
  out += "comment\t" + Escape(z.ZipComment) + "\n";
  std::snprintf(buf, sizeof buf, "ZipDataOffset\t%" PRId64 "\nIsSpanned\t%d\n", z.ZipDataOffset, z.IsSpanned ? 1 : 0);
  out += buf;
  for (const auto& m : messages) out += "message\t" + std::to_string(m.first) + "\t" + Escape(m.second) + "\n";
  flush();
  return written && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int Usage() {
  std::fprintf(stderr, "usage: ziplist [--codepage auto|none|oem] ARCHIVE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zip::CodePageOpts cp = zip::CodePageOpts::cpAuto;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--codepage") == 0 && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v == "auto") cp = zip::CodePageOpts::cpAuto;
      else if (v == "none") cp = zip::CodePageOpts::cpNone;
      else if (v == "oem") cp = zip::CodePageOpts::cpOEM;
      else return Usage();
    } else if (path.empty()) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path.empty()) return Usage();
  if (!ArchiveReadable(path)) return 1;

  zip::TZipArchiver z;
  z.Unattended = true;
  z.CodePage = cp;
  std::vector<std::pair<int, std::string>> messages;
  z.OnMessage = [&](zip::TZipArchiver& s, int, const std::string& text) { messages.emplace_back(s.LastErrCode, text); };
  const bool refused = !ListedArchive(z, path);
  if (!WriteList(z, messages)) {
    std::fprintf(stderr, "ziplist: cannot write the list: %s\n", std::strerror(errno));
    return 1;
  }
  return !refused && plat::io::Exists(path) ? 0 : 1;
}
