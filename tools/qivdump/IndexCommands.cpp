#include "Failure.h"
#include "IndexCommands.h"
#include "LineArgs.h"

#include "storage/CatalogFiles.h"
#include "storage/CatalogLock.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/IndexOwners.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include "qivlib/KeyIndex.h"

#include "platform/FileNumbers.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <unistd.h>

using namespace qiv;

namespace qivdump {

namespace {

// Opens NAME's catalog with its settings; false after a message.
bool Open(CatalogState& st, const std::string& dir, const std::string& name) {
  st.Paths.CatalogDir = dir;
  const int16_t no = OpenCatalog(st, dir, name);
  if (no == 0) {
    Fail("cannot open catalog " + JoinPath(dir, name));
    return false;
  }
  st.Catalog.CatalogName = name;
  st.Catalog.CatalogFileNo = no;
  ReadCatalogSettings(st, JoinPath(dir, name));
  return true;
}

// Key bytes as shown: UTF-8, control bytes, TAB and "\" escaped. The
// shown form of each byte is worked out once; a walk of a large index
// prints millions of keys.
class KeyShower {
public:
  KeyShower() {
    for (int c = 0; c < 256; ++c) {
      std::string& out = forms_[size_t(c)];
      if (c == '\\') {
        out = "\\\\";
      } else if (c < 0x20 || c == 0x7F || plat::AnsiToUnicode(uint8_t(c)) == 0xFFFD) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out = hex;
      } else {
        out = plat::AnsiToUtf8(std::string(1, char(c)));
      }
    }
  }
  void Append(std::string& out, const std::string& key) const {
    for (unsigned char c : key) out += forms_[c];
  }

private:
  std::string forms_[256];
};

// Every keyed line's index built anew from the active entries.
int Reindex(const std::string& dir, const std::string& name) {
  CatalogState st;
  if (!Open(st, dir, name)) return 1;
  if (st.Catalog.CatalogReadOnly == -1) return Fail("the catalog is read-only");
  // No save may change entries or keys while the indexes are rebuilt; one
  // cut short leaves the mark, so the next open builds them again.
  std::optional<CatalogChange> change(std::in_place, st, MarkedChange::Save);
  if (!change->Held()) return Fail("cannot lock the catalog: " + plat::RuntimeErrorText(change->Error()));
  IndexTable slots;
  const int16_t made = CreateAllIndexes(*change, st, slots, st.Catalog.LineDefs, st.Catalog.CurrentHeader);
  if (made) {
    EntryScanner scan(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo);
    EntryRecord e;
    const int64_t count = HeldEntries(st.Catalog.CurrentHeader, st.Files->Lof(st.Catalog.CatalogFileNo));
    for (int64_t n = 1; n <= count; ++n)
      if (scan.Read(e, n) && e.Status != kStatusDeleted) AddEntryKeys(*change, st, slots, e.Lines, float(n));
  }
  CloseAllIndexes(st.Indexes, slots);
  const bool whole = change->End();
  const std::string markProblem = change->MarkProblem();
  change.reset();
  st.Files->CloseAll();
  if (whole) return 0;
  return Fail("cannot write the indexes; " + KeysLeft(markProblem, dir, name));
}

int Keys(const std::string& dir, const std::string& name, const std::string& lineArg) {
  int16_t line;
  if (!ParseLineNumber(lineArg, line)) return Fail(BadLine(lineArg));
  const std::string path = JoinPath(dir, IndexFileName(line, name));
  if (const std::string other = OtherOwnerOfIndex(dir, line, name); !other.empty())
    return Fail(OtherCatalogsIndexText(path, name, other));
  int16_t h;
  const int16_t rc = qivlib::OpenNDX(h, path, qivlib::kOpenExisting);
  if (rc == qivlib::IDX_FILE_MISSING) return Fail("no index " + path);
  if (rc != qivlib::IDX_OK) return Fail("cannot open index " + path + " (" + std::to_string(rc) + ")");
  const KeyShower shower;
  std::string out, key;
  char number[16];
  int32_t e;
  int16_t r = qivlib::GetFirst(h, e);
  bool written = true;
  for (; r == qivlib::IDX_OK && written; r = qivlib::GetNext(h, e)) {
    qivlib::GetCurrentKey(h, key, e);
    shower.Append(out, key);
    out += '\t';
    out.append(number, size_t(std::snprintf(number, sizeof number, "%d\n", int(e))));
    if (out.size() >= (1u << 16)) {
      written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
      out.clear();
    }
  }
  qivlib::CloseNDX(h);
  if (written) written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
  if (!written) return Fail(std::string("cannot write the keys: ") + std::strerror(errno));
  if (r != qivlib::IDX_NOT_FOUND) return Fail("damaged index " + path);
  return 0;
}

// The line's index for a line that becomes keyed and has none: built
// before the settings say keyed, so that they never name a line without
// its keys. False after a message (a half-made file is removed).
bool BuildNewIndex(CatalogChange& change, CatalogState& st, const std::string& dir, const std::string& name,
                   int16_t line, bool& made) {
  made = false;
  const std::string index = JoinPath(dir, IndexFileName(line, name));
  if (!IsKeyedLine(st.Catalog.LineDefs[size_t(line)].LineType) || FileExists(index)) return true;
  made = true;
  if (BuildLineIndex(change, st, line, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo, name)) return true;
  ::unlink(index.c_str());
  made = false;
  Fail("cannot build the index of line " + std::to_string(line) + "; the line type is unchanged");
  return false;
}

// Sets a line's type as the catalog edit does: a line that becomes keyed
// gets its index built, a line that stops being keyed loses it. The index
// is built before the settings are written and removed only after, and
// settings that cannot be written whole are put back, so settings and
// indexes agree after any failure.
int Type(const std::string& dir, const std::string& name, const std::string& lineArg, const std::string& typeArg) {
  int16_t line;
  if (!ParseLineNumber(lineArg, line)) return Fail(BadLine(lineArg));
  if (typeArg.size() != 1 || typeArg[0] < '2' || typeArg[0] > '5') return Fail("bad type: " + typeArg);
  CatalogState st;
  if (!Open(st, dir, name)) return 1;
  if (st.Catalog.CatalogReadOnly == -1) return Fail("the catalog is read-only");
  // The index and the settings put back on a failure make their own undo:
  // the change holds the lock and guards the index build.
  CatalogChange change(st, MarkedChange::Unmarked);
  if (!change.Held()) return Fail("cannot lock the catalog: " + plat::RuntimeErrorText(change.Error()));
  // The definition as the file holds it under the lock: another program
  // may have changed it since the open.
  ReadCatalogDefinition(st, dir, name, st.Catalog.LineDefs, st.Catalog.CurrentHeader);
  if (const std::string unused = UnusedLine(st.Catalog.CurrentHeader, line); !unused.empty()) return Fail(unused);
  const LineDefTable before = st.Catalog.LineDefs;
  st.Catalog.LineDefs[size_t(line)].LineType = int16_t(typeArg[0] - '0');
  bool made = false;
  if (!BuildNewIndex(change, st, dir, name, line, made)) return 1;
  if (const int err = WriteCatalogDefinition(change, st, JoinPath(dir, name), st.Catalog.LineDefs)) {
    // The old definition back; the index follows what the file then says.
    WriteCatalogDefinition(change, st, JoinPath(dir, name), before);
    LineDefTable onFile;
    CatalogHeader header;
    ReadCatalogDefinition(st, dir, name, onFile, header);
    if (!IsKeyedLine(onFile[size_t(line)].LineType)) DeleteIndexFile(st.Paths, line, name);
    return Fail("cannot write the catalog's settings: " + plat::RuntimeErrorText(err));
  }
  if (!IsKeyedLine(st.Catalog.LineDefs[size_t(line)].LineType)) DeleteIndexFile(st.Paths, line, name);
  return 0;
}

}  // namespace

void IndexUsage(std::ostream& out) {
  out << "       qivdump reindex DIR NAME\n"
         "       qivdump keys DIR NAME LINE\n"
         "       qivdump type DIR NAME LINE 2|3|4|5\n";
}

int RunIndexCommand(const std::vector<std::string>& a) {
  if (a.size() == 3 && a[0] == "reindex") return Reindex(a[1], a[2]);
  if (a.size() == 4 && a[0] == "keys") return Keys(a[1], a[2], a[3]);
  if (a.size() == 5 && a[0] == "type") return Type(a[1], a[2], a[3], a[4]);
  return -1;
}

}  // namespace qivdump
