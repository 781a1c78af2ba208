// qivdbf: the dBase III engine from the command line.
//   qivdbf info FILE               header and fields
//   qivdbf dump FILE               one line per record: flag, TAB, fields
//   qivdbf create FILE FIELDS CSV  a new table from NAME:C:20,AMOUNT:N:8:2
//                                  and the rows of CSV ("-" reads stdin)
// Texts pass through as the engine holds them (ANSI bytes).
#include "dbase/DBFENG.h"
#include "dbase/DBFENGTesting.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace DBFENG;

namespace {

// Turns an engine error number into its text and prints the path, which may carry a " record N" or
// " line N" suffix, on one line and the text on the next; exit status 1.
int Fail(int16_t err, const std::string& path) {
  std::string text;
  DbErrorText(err, text);
  std::fprintf(stderr, "qivdbf: %s\n%s\n", path.c_str(), text.c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: qivdbf info FILE\n"
               "       qivdbf dump FILE\n"
               "       qivdbf create FILE FIELDS CSV   (FIELDS: NAME:C:20,AMOUNT:N:8:2,...; CSV \"-\" = stdin)\n");
  // Status 2 tells a wrong command line apart from the engine failures, which return 1.
  return 2;
}

int Info(std::string path) {
  int16_t h = 0, err = 0, type = 0;
  DbOpen(h, err, path, type, 12);
  if (err) return Fail(err, path);
  int16_t memo, fields, reclen;
  int32_t count;
  std::string updated;
  DbTableInfo(h, err, type, memo, count, fields, reclen, updated);
  if (err) return Fail(err, path);
  // The version and the header length are read from the engine's table slot, since DbTableInfo
  // returns neither of them.
  const TableSlot& s = DbState().TableSlots[size_t(h)];
  std::printf("file %s\nversion %d\ntype %d\nupdated %s\nrecords %d\nheader %d\nrecord %d\nfields %d\n", path.c_str(),
              s.Version, type, updated.c_str(), int(count), int(s.HeaderLength), int(reclen), int(fields));
  // Fields are numbered from 1 up to the field count; each line gives number, name, type, width
  // and decimals.
  for (int16_t i = 1; i <= fields; ++i) {
    int16_t no = i, width, decimals;
    std::string name, t;
    DbFieldInfo(h, err, no, name, t, width, decimals);
    if (err) return Fail(err, path);
    std::printf("%d %s %s %d %d\n", int(i), name.c_str(), t.c_str(), int(width), int(decimals));
  }
  DbClose(h, err, 2);
  return 0;
}

int Dump(std::string path) {
  int16_t h = 0, err = 0, type = 0;
  DbOpen(h, err, path, type, 12);
  if (err) return Fail(err, path);
  int16_t memo, fields, reclen;
  int32_t count;
  std::string updated;
  DbTableInfo(h, err, type, memo, count, fields, reclen, updated);
  if (err) return Fail(err, path);
  std::vector<std::string> texts;
  std::string line;
  for (int32_t r = 1; r <= count; ++r) {
    int32_t recno = r;
    int16_t n = 0;
    DbReadFields(h, err, n, texts, recno);
    if (err) {
      // Records already written go out before the message, so on a shared terminal the failure
      // follows the last good line.
      std::fflush(stdout);
      return Fail(err, path + " record " + std::to_string(r));
    }
    // texts[0] holds the record's flag: its first byte, or a space when it is empty. E.g. {"*",
    // "ANNA", "12.50"} with n = 2 gives "*\tANNA\t12.50".
    line.assign(1, texts[0].empty() ? ' ' : texts[0][0]);
    for (int16_t i = 1; i <= n; ++i) {
      line += '\t';
      line += texts[size_t(i)];
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  DbClose(h, err, 2);
  return 0;
}

// Empty parts between separators are kept ("a,,b" gives three), but a trailing separator adds no
// empty part ("a," gives one) and "" gives none.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  return out;
}

// One CSV record; quoted fields may hold separators, doubled quotes and
// line breaks. false at the end of the input.
bool CsvRow(std::istream& in, std::vector<std::string>& row) {
  row.clear();
  std::string field;
  bool quoted = false, any = false;
  int c;
  while ((c = in.get()) != EOF) {
    any = true;
    if (quoted) {
      if (c == '"') {
        // Inside quotes a doubled quote stands for one quote; a single one closes the quoting.
        if (in.peek() == '"') {
          field += '"';
          in.get();
        } else quoted = false;
      } else {
        field += char(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      break;
    } else if (c != '\r') {
      field += char(c);
    }
  }
  // Only input with nothing left yields false; a blank line is a row of one empty field. E.g.
  // a,"b,""c""" gives {a, b,"c"}.
  if (!any) return false;
  row.push_back(field);
  return true;
}

int Create(std::string path, const std::string& spec, const std::string& csv) {
  // Row 0 is kept for the field count, set once all fields are in. "AMOUNT:N:8:2" becomes {"",
  // "2", "8", "N", "AMOUNT", ""}; with no fourth part the decimals are "0".
  FieldList fl(1);
  for (const auto& item : Split(spec, ',')) {
    auto parts = Split(item, ':');
    if (parts.size() < 3 || parts.size() > 4) {
      std::fprintf(stderr, "qivdbf: bad field \"%s\" (NAME:TYPE:WIDTH[:DECIMALS])\n", item.c_str());
      return 2;
    }
    fl.push_back({"", parts.size() == 4 ? parts[3] : "0", parts[2], parts[1], parts[0], ""});
  }
  fl[0][0] = std::to_string(fl.size() - 1);
  std::ifstream file;
  std::istream* in = &std::cin;
  if (csv != "-") {
    file.open(csv, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "qivdbf: cannot read %s\n", csv.c_str());
      return 1;
    }
    in = &file;
  }
  int16_t h = 0, err = 0;
  DbCreate(path, h, fl, 6, err);
  if (err) return Fail(err, path);
  std::vector<std::string> row, fields;
  int32_t line = 0;
  while (CsvRow(*in, row)) {
    ++line;
    // Element 0 stays empty so the row's values sit at 1 and up; count is always the table's field
    // count, not the row's length.
    fields.assign(1, "");
    fields.insert(fields.end(), row.begin(), row.end());
    int16_t count = int16_t(fl.size() - 1);
    int32_t recno = 0;
    DbAppend(h, err, count, fields, recno);
    if (err) {
      int16_t e2 = 0;
      // A separate error variable keeps the append's error for the message; line counts CSV
      // records, so a quoted line break does not advance it.
      DbClose(h, e2, 0);
      return Fail(err, csv + " line " + std::to_string(line));
    }
  }
  DbClose(h, err, 0);
  if (err) return Fail(err, path);
  std::printf("%s\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "info") return Info(a[1]);
  if (a.size() == 2 && a[0] == "dump") return Dump(a[1]);
  // Only these exact argument counts are taken; anything else prints the usage and exits with 2.
  if (a.size() == 4 && a[0] == "create") return Create(a[1], a[2], a[3]);
  return Usage();
}
