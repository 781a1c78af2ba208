// Opens arbitrary bytes as a table and reads everything the engine offers.
#include "dbase/DBFENG.h"
#include "dbase/DBFENGTesting.h"
#include "testsupport/FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace DBFENG;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once per process; each input overwrites the same file and unlinks it at the end.
  static const std::string path = testsupport::FuzzScratchDir("dbfuzz") + "/DBFUZZ.DBF";
  static bool init = [] {
    // A no-op lock pause keeps any lock retry from sleeping, and the fixed clock makes each run
    // repeat.
    DbEnv().lockPause = [](int) {};
    DbEnv().clock = [] { return DbDateTime{2001, 2, 3, 4, 5, 6}; };
    return true;
  }();
  (void)init;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  for (int16_t mode : {12, 15}) {  // open read-only; header only
    std::string p = path;
    int16_t h = 0, err = 0, type = 0;
    DbOpen(h, err, p, type, mode);
    // A table refused in one mode is still tried in the next.
    if (err) continue;
    int16_t t, memo, fields, reclen;
    int32_t count;
    std::string updated;
    DbTableInfo(h, err, t, memo, count, fields, reclen, updated);
    // Field 0 with the name "A" asks for a lookup by name; the caps on fields and records keep a
    // header that claims huge counts from making one input run for long.
    for (int16_t i = 0; i <= fields && i < 300; ++i) {
      int16_t no = i, w, d;
      std::string name = i == 0 ? "A" : "", ty;
      DbFieldInfo(h, err, no, name, ty, w, d);
    }
    std::vector<std::string> texts;
    for (int32_t r = 1; r <= count && r <= 200; ++r) {
      int32_t recno = r;
      int16_t n = 0;
      DbReadFields(h, err, n, texts, recno);
    }
    // A record number of -1 asks for the record before the current one.
    int32_t recno = -1;
    std::string rec;
    DbGetRecord(h, err, recno, rec);
    // Mode 2 closes without writing the header.
    DbClose(h, err, 2);
  }
  unlink(path.c_str());
  return 0;
}
