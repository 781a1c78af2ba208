#include "storage/AuxFiles.h"

#include "TestSupport.h"

#include "platform/FileIoTesting.h"
#include "testsupport/Mounts.h"
#include "storage/Startup.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <limits>

using namespace qiv;
using namespace qivtest;

namespace {
struct AuxFilesTest : StorageTest {
  AuxFilesTest() { st.Catalog.CatalogName = "BOOKS"; }
};
}  // namespace

TEST_F(AuxFilesTest, MemoRecords) {
  const std::string first = "First memo";
  const std::string third = "Line one\r\nLine two";
  WriteFile(Path("BOOKS.MEM"), Pad(first, 1420) + std::string(1420, ' ') + Pad(third, 1420));
  EXPECT_EQ(ReadMemo(st, 1), first);
  EXPECT_EQ(ReadMemo(st, 2), "");
  EXPECT_EQ(ReadMemo(st, 3), third);
  EXPECT_EQ(ReadMemo(st, 9), "");  // beyond the end of the file
  EXPECT_EQ(ReadMemo(st, 2.6f), third);

  // Memo 0 never opens the file.
  st.Catalog.CatalogName = "NOMEMO";
  EXPECT_EQ(ReadMemo(st, 0), "");
  EXPECT_EQ(ReadMemo(st, -1), "");
  EXPECT_FALSE(Exists(Path("NOMEMO.MEM")));
}

TEST_F(AuxFilesTest, NewMemosNeverShareARecord) {
  const struct {
    int64_t length;
    float number;
  } cases[] = {{0, 1}, {1420, 2}, {2130, 3}, {2840, 3}, {2841, 4}};
  for (const auto& c : cases) EXPECT_EQ(NewMemoNumber(c.length), c.number) << c.length;

  // A memo file of 2130 bytes: the next memo is record 3 at 2840.
  WriteFile(Path("BOOKS.MEM"), Pad("one", 1420) + Pad("half", 710));
  float memoNo = 0;
  ASSERT_EQ(WriteMemo(st, memoNo, "a new memo"), 0);
  EXPECT_EQ(memoNo, 3.0f);
  const std::string mem = ReadFile(Path("BOOKS.MEM"));
  ASSERT_EQ(mem.size(), 4260u);
  EXPECT_EQ(mem.substr(1420, 4), "half");
  EXPECT_EQ(mem.substr(2840), Pad("a new memo", 1420));
  EXPECT_EQ(ReadMemo(st, 3), "a new memo");

  // An existing memo is rewritten in place.
  ASSERT_EQ(WriteMemo(st, memoNo, "changed"), 0);
  EXPECT_EQ(memoNo, 3.0f);
  EXPECT_EQ(ReadMemo(st, 3), "changed");
  EXPECT_EQ(ReadFile(Path("BOOKS.MEM")).size(), 4260u);
}

// An entry may hold any single as its memo number: one no record can have
// (1.7e38, infinity, not a number, beyond any file) reads as no memo and is
// given a new record when written.
TEST_F(AuxFilesTest, MemoNumbersNoRecordCanHaveGetANewRecord) {
  const float kBad[] = {1.7e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                        2e12f};
  for (const float bad : kBad) {
    int64_t at = -1;
    EXPECT_FALSE(MemoRecordOffset(bad, at)) << bad;
    EXPECT_EQ(ReadMemo(st, bad), "") << bad;
  }
  int64_t at = 0;
  ASSERT_TRUE(MemoRecordOffset(1e12f, at));
  EXPECT_EQ(at, (int64_t(999999995904) - 1) * 1420);  // 1e12 as a single

  WriteFile(Path("BOOKS.MEM"), Pad("one", 1420));
  for (const float bad : kBad) {
    float memoNo = bad;
    ASSERT_EQ(WriteMemo(st, memoNo, "kept"), 0) << bad;
    const float expected = float(ReadFile(Path("BOOKS.MEM")).size() / 1420);
    EXPECT_EQ(memoNo, expected) << bad;
    EXPECT_EQ(ReadMemo(st, memoNo), "kept") << bad;
  }
  EXPECT_EQ(ReadFile(Path("BOOKS.MEM")).size(), 5u * 1420);

  // A damaged entry's number past the file's records (and past the next new
  // one) is damage, not a place to write: the memo gets a new record and the
  // file no hole. The next new number itself and a partial last record are
  // written where they are.
  const struct {
    size_t length;  // of the memo file before
    float number, written;
  } cases[] = {
      {7810, 998899700.0f, 7},
      {7810, 1e9f, 7},
      {7810, 8, 7},
      {7810, 7, 7},
      {7810, 6, 6},
      {7100, 7, 6},
      {7100, 6, 6},
      {0, 2, 1},
      {0, 1, 1},
  };
  for (const auto& c : cases) {
    WriteFile(Path("BOOKS.MEM"), std::string(c.length, 'x'));
    float memoNo = c.number;
    ASSERT_EQ(WriteMemo(st, memoNo, "damaged entry"), 0) << c.number;
    EXPECT_EQ(memoNo, c.written) << c.length << " " << c.number;
    EXPECT_EQ(ReadFile(Path("BOOKS.MEM")).size(), std::max(c.length, size_t(c.written) * 1420)) << c.number;
    EXPECT_EQ(ReadMemo(st, memoNo), "damaged entry") << c.number;
  }
}

TEST_F(AuxFilesTest, AFailedMemoWriteLeavesWholeRecordsOnly) {
  // Every write of a memo failing (once, and for good as on a full disk),
  // for a new record and for one rewritten in place: the file is as before
  // and the memo number as it was given.
  const std::string before = Pad("first", 1420) + Pad("second", 1420);
  for (const float given : {0.0f, 2.0f}) {
    for (const bool persistent : {false, true}) {
      WriteFile(Path("BOOKS.MEM"), before);
      plat::io::fault::ScopedFaults faults;
      plat::io::fault::FailNthCall(1, ENOSPC, persistent, plat::io::fault::Op::Write);
      float memoNo = given;
      EXPECT_EQ(WriteMemo(st, memoNo, "the new text"), plat::rterr::DiskFull) << given;
      EXPECT_EQ(memoNo, given);
      EXPECT_EQ(ReadFile(Path("BOOKS.MEM")), before) << given << persistent;
    }
  }
  // The first memo of a catalog: a failed write leaves no memo file.
  for (const bool persistent : {false, true}) {
    std::remove(Path("BOOKS.MEM").c_str());
    plat::io::fault::ScopedFaults faults;
    plat::io::fault::FailNthCall(1, ENOSPC, persistent, plat::io::fault::Op::Write);
    float memoNo = 0;
    EXPECT_EQ(WriteMemo(st, memoNo, "the first memo"), plat::rterr::DiskFull);
    EXPECT_FALSE(Exists(Path("BOOKS.MEM"))) << persistent;
  }
}

TEST_F(AuxFilesTest, AMemoOnAFullDiskIsCutBackToWholeRecords) {
  // On a real disk that fills up inside the record, part of it is written
  // before the write fails; that part is taken off again.
  testsupport::SmallTmpfs disk(64 * 1024);
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  st.Paths.CatalogDir = disk.path();
  const std::string mem = disk.path() + "/BOOKS.MEM";
  const std::string before = Pad("first", 1420) + Pad("second", 1420);
  WriteFile(mem, before);  // 2840 bytes: the next record crosses into a new page
  ASSERT_TRUE(disk.Fill());
  float memoNo = 0;
  EXPECT_EQ(WriteMemo(st, memoNo, "the third memo"), plat::rterr::DiskFull);
  EXPECT_EQ(memoNo, 0);
  EXPECT_EQ(ReadFile(mem), before);
  // With room again the same memo is stored as record 3.
  disk.Unfill();
  EXPECT_EQ(WriteMemo(st, memoNo, "the third memo"), 0);
  EXPECT_EQ(memoNo, 3);
  EXPECT_EQ(ReadFile(mem), before + Pad("the third memo", 1420));
}

// A report format is replaced whole: a write that fails leaves the old
// format as it was.
TEST_F(AuxFilesTest, AFailedReportFormatWriteKeepsTheOldFormat) {
  ReportColumns cols{};
  for (auto& c : cols) c = ReportColumn{{' ', ' '}, 4, 1, 1, 1, {' ', ' '}};
  ReportColumn options{};
  WriteReportFormat(st.Paths, "KEEP", cols, options);
  const std::string old = ReadFile(Path("KEEP.FMT"));
  ASSERT_EQ(old.size(), 276u);
  cols[0].Width = 9;
  ui.answerDefaults = true;
  namespace fault = plat::io::fault;
  int64_t calls = 0;
  {
    fault::ScopedFaults faults;
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    WriteReportFormat(st.Paths, "KEEP", cols, options);
    calls = fault::CallCount(fault::Op::Write);
  }
  ASSERT_EQ(calls, 2);  // the write and the flush
  WriteFile(Path("KEEP.FMT"), old);
  for (int64_t n = 1; n <= calls; ++n) {
    for (const int err : {EIO, ENOSPC}) {
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(n, err, false, fault::Op::Write);
        WriteReportFormat(st.Paths, "KEEP", cols, options);
      }
      EXPECT_EQ(ReadFile(Path("KEEP.FMT")), old) << n << " " << err;
      // The box knows error 57 (EIO); 61 (ENOSPC) is told with the file.
      ASSERT_EQ(ui.Messages().size(), 1u) << n << " " << err;
      if (err == ENOSPC) {
        EXPECT_EQ(ui.Messages()[0], "Error:  61   Disk full\n" + Path("KEEP.FMT"));
      }
      ui.ClearTranscript();
    }
  }
  WriteReportFormat(st.Paths, "KEEP", cols, options);
  EXPECT_EQ(ReadFile(Path("KEEP.FMT")).substr(2, 2), Int16(9));
}

TEST_F(AuxFilesTest, MacroFile) {
  for (size_t i = 0; i < kMacroCount; ++i) st.Macro.Macros[i] = "m" + std::to_string(i);
  st.Macro.Macros[3] = std::string(64, 'x');
  st.Macro.Macros[4] = "typed blanks   ";
  WriteMacros(st);
  const std::string mcr = ReadFile(Path("BOOKS.MCR"));
  ASSERT_EQ(mcr.size(), 2100u);
  EXPECT_EQ(mcr.substr(0, 70), Pad("m0", 68) + Int16(2));
  EXPECT_EQ(mcr.substr(3 * 70, 70), std::string(64, 'x') + "    " + Int16(2));
  EXPECT_EQ(mcr.substr(29 * 70, 70), Pad("m29", 68) + Int16(2));

  CatalogState fresh(files);
  fresh.Paths.CatalogDir = dir;
  fresh.Catalog.CatalogName = "BOOKS";
  ReadMacros(fresh);
  EXPECT_EQ(fresh.Macro.Macros[0], "m0");
  EXPECT_EQ(fresh.Macro.Macros[3], std::string(64, 'x'));
  EXPECT_EQ(fresh.Macro.Macros[4], "typed blanks");
  EXPECT_EQ(fresh.Macro.Macros[29], "m29");

  // A short file gives empty macros for what it lacks.
  WriteFile(Path("BOOKS.MCR"), mcr.substr(0, 100));
  ReadMacros(fresh);
  EXPECT_EQ(fresh.Macro.Macros[0], "m0");
  EXPECT_EQ(fresh.Macro.Macros[1], "m1");
  EXPECT_EQ(fresh.Macro.Macros[2], "");
}

TEST_F(AuxFilesTest, MacroKeys) {
  InitMacroKeys(st.Macro);
  EXPECT_EQ(st.Macro.MacroDigitKeys[0], 9);
  EXPECT_EQ(st.Macro.MacroDigitKeys[1], 0);
  EXPECT_EQ(st.Macro.MacroDigitKeys[9], 8);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const int expected[] = {10, 11, 12, 13, -1, -1, 14, -1, 15, 16, 17, 18, 19,
                          20, -1, 21, 22, -1, 23, 24, -1, -1, 25, 26, 27, 28};
  for (size_t i = 0; i < 26; ++i) EXPECT_EQ(st.Macro.MacroLetterKeys[i], expected[i]) << letters[i];
}

TEST_F(AuxFilesTest, ReportFormats) {
  ReportColumns cols{};
  for (size_t i = 0; i < kReportColumnCount; ++i)
    cols[i] = ReportColumn{{'a', 'b'}, int16_t(i + 1), 2, 3, 7, {'y', 'z'}};
  cols[0].LinesPerEntry = 3;
  ReportColumn options{{' ', ' '}, 1, 0, 0, 9, {' ', ' '}};
  WriteReportFormat(st.Paths, "LAYOUT", cols, options);
  const std::string fmt = ReadFile(Path("LAYOUT.FMT"));
  ASSERT_EQ(fmt.size(), 276u);
  EXPECT_EQ(fmt.substr(0, 12), std::string("ab") + Int16(1) + Int16(2) + Int16(3) + Int16(3) + "yz");
  for (size_t i = 0; i < kReportColumnCount; ++i) EXPECT_EQ(fmt.substr(i * 12 + 8, 2), Int16(3)) << i;
  EXPECT_EQ(fmt.substr(22 * 12, 12), std::string("  ") + Int16(1) + Int16(0) + Int16(0) + Int16(9) + "  ");

  ReportColumns back{};
  ReportColumn backOptions;
  ASSERT_EQ(ReadReportFormat(*st.Files, st.Paths, "LAYOUT", back, backOptions), -1);
  EXPECT_EQ(back, cols);
  EXPECT_EQ(backOptions, options);

  // A seventh record with 0 lines per entry: refused after six columns.
  std::string bad = fmt;
  bad.replace(6 * 12 + 8, 2, Int16(0));
  WriteFile(Path("BAD.FMT"), bad);
  ReportColumns partial{};
  ReportColumn untouched{{'q', 'q'}, 5, 5, 5, 5, {'q', 'q'}};
  EXPECT_EQ(ReadReportFormat(*st.Files, st.Paths, "BAD", partial, untouched), 0);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(partial[i], cols[i]) << i;
  EXPECT_EQ(partial[7], ReportColumn{});
  EXPECT_EQ(untouched.Width, 5);

  // Missing, empty or short files are refused and change nothing.
  WriteFile(Path("EMPTY.FMT"), "");
  WriteFile(Path("SHORT.FMT"), fmt.substr(0, 30));
  for (const char* name : {"NONE", "EMPTY", "SHORT"}) {
    ReportColumns none{};
    if (std::string(name) != "SHORT") none[0].Width = 77;
    EXPECT_EQ(ReadReportFormat(*st.Files, st.Paths, name, none, untouched), 0) << name;
    if (std::string(name) != "SHORT") {
      EXPECT_EQ(none[0].Width, 77) << name;
    }
  }
  EXPECT_FALSE(Exists(Path("NONE.FMT")));
}

TEST_F(AuxFilesTest, ClampReportWidths) {
  st.Catalog.CurrentHeader.LineLengths[0] = 20;
  st.Catalog.CurrentHeader.LineLengths[1] = 20;
  ReportColumns cols{};
  cols[0].Width = 30;
  cols[1].Width = 10;
  cols[2].Width = 8;    // line 2 is not in use
  cols[21].Width = 99;  // the entry number
  ClampReportWidths(st.Catalog, cols);
  EXPECT_EQ(cols[0].Width, 20);
  EXPECT_EQ(cols[1].Width, 10);
  EXPECT_EQ(cols[2].Width, 0);
  EXPECT_EQ(cols[21].Width, 99);
}

TEST_F(AuxFilesTest, ProgramSettingsTouchOnlyTheirBytes) {
  std::string file(120, '\x5A');
  // Owner text in the OEM page: 0x82 is e-acute (1252: 0xE9); 0xC4 is a box
  // line that 1252 lacks.
  file.replace(42, 40, Pad(std::string("Ren\x82 ") + "\xC4\xC4", 40));
  file.replace(82, 2, Int16(1234));
  file.replace(84, 2, Int16(600));
  WriteFile(Path("BRENLOW.SET"), file);

  ReadProgramSettings(*st.Files, st.Paths, st.Program);
  EXPECT_EQ(st.Program.OwnerText, Pad(std::string("Ren\xE9 ") + "??", 40));
  EXPECT_EQ(st.Program.CarriedValue, 1234);
  EXPECT_EQ(st.Program.SecurityCode, 600);

  st.Program.SecurityCode = 300;
  WriteProgramSettings(st.Paths, st.Program);
  const std::string once = ReadFile(Path("BRENLOW.SET"));
  std::string expected = file;
  expected.replace(84, 2, Int16(300));
  EXPECT_EQ(once, expected);
  WriteProgramSettings(st.Paths, st.Program);
  EXPECT_EQ(ReadFile(Path("BRENLOW.SET")), once);

  // A changed owner text is stored in the OEM page.
  st.Program.OwnerText = "Ren\xE9";
  WriteProgramSettings(st.Paths, st.Program);
  EXPECT_EQ(ReadFile(Path("BRENLOW.SET")).substr(42, 40), Pad("Ren\x82", 40));
}

TEST_F(AuxFilesTest, MissingProgramSettingsAreCreatedEmpty) {
  st.Program.SecurityCode = 77;
  ReadProgramSettings(*st.Files, st.Paths, st.Program);
  EXPECT_TRUE(Exists(Path("BRENLOW.SET")));
  EXPECT_EQ(ReadFile(Path("BRENLOW.SET")), "");
  EXPECT_EQ(st.Program.SecurityCode, 0);
  EXPECT_EQ(st.Program.CarriedValue, 0);
  WriteProgramSettings(st.Paths, st.Program);
  EXPECT_EQ(ReadFile(Path("BRENLOW.SET")).size(), 86u);
}

// A failed write of BRENLOW.SET, at any write call, once or for good,
// leaves the old file whole and no temporary file; a file of mode 444 is
// not replaced, for root too.
TEST_F(AuxFilesTest, AProgramSettingsWriteThatFailsKeepsTheOldFile) {
  const std::string path = Path("BRENLOW.SET");
  const std::string old = std::string(84, 'x') + std::string("\x15\0", 2) + "tail";
  WriteFile(path, old);
  ReadProgramSettings(*st.Files, st.Paths, st.Program);
  st.Program.SecurityCode = 345;
  plat::io::fault::ClearFaults();
  ASSERT_TRUE(WriteProgramSettings(st.Paths, st.Program));
  const int64_t writes = plat::io::fault::CallCount(plat::io::fault::Op::Write);
  std::string expected = old;
  expected.replace(84, 2, std::string("\x59\x01", 2));
  EXPECT_EQ(ReadFile(path), expected);
  // A new owner text goes in whole, from byte 42.
  st.Program.OwnerText = "Zed";
  ASSERT_TRUE(WriteProgramSettings(st.Paths, st.Program));
  EXPECT_EQ(ReadFile(path).substr(40, 6), "xxZed ");
  st.Program.OwnerText = std::string(40, 'x');
  ASSERT_TRUE(WriteProgramSettings(st.Paths, st.Program));
  ASSERT_EQ(ReadFile(path), expected);
  for (bool persistent : {false, true}) {
    for (int64_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE(std::string(persistent ? "for good" : "once") + " at write " + std::to_string(n));
      WriteFile(path, old);
      {
        plat::io::fault::ScopedFaults faults;
        plat::io::fault::FailNthCall(n, ENOSPC, persistent, plat::io::fault::Op::Write);
        EXPECT_FALSE(WriteProgramSettings(st.Paths, st.Program));
        EXPECT_EQ(errno, ENOSPC);
      }
      EXPECT_EQ(ReadFile(path), old);
      size_t files = 0;
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
      EXPECT_EQ(files, 1u) << "no temporary file";
    }
  }
  // The old file cannot be read: nothing is written.
  WriteFile(path, old);
  {
    plat::io::fault::ScopedFaults faults;
    plat::io::fault::FailNthCall(1, EIO, false, plat::io::fault::Op::Read);
    EXPECT_FALSE(WriteProgramSettings(st.Paths, st.Program));
  }
  EXPECT_EQ(ReadFile(path), old);
  ::chmod(path.c_str(), 0444);
  EXPECT_FALSE(WriteProgramSettings(st.Paths, st.Program));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(ReadFile(path), old);
  ::chmod(path.c_str(), 0644);
}

// A plain user's BRENLOW.SET that may be written but not read (mode 0200)
// is not replaced by one that loses its other bytes.
TEST_F(AuxFilesTest, AProgramSettingsFileThatCannotBeReadIsNotReplaced) {
  const std::string path = Path("BRENLOW.SET");
  const std::string old = std::string(84, 'x') + std::string("\x15\0", 2);
  WriteFile(path, old);
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Reached as its working folder: the scratch folders above are root's.
    if (::chdir(dir.c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ProgramPaths paths;
    paths.ProgramDir = ".";
    ProgramSettings p;
    p.SecurityCode = 345;
    ::_exit(WriteProgramSettings(paths, p) ? 1 : errno == EACCES ? 0 : 2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(path), old);
}

TEST_F(AuxFilesTest, ReportFormatPlacesAreClampedOnRead) {
  ReportColumns cols{};
  cols[0] = ReportColumn{{' ', ' '}, -5, 300, -2, 1, {' ', ' '}};
  cols[1] = ReportColumn{{' ', ' '}, 30, -1, 9999, 1, {' ', ' '}};
  cols[2] = ReportColumn{{' ', ' '}, 8, 21, 255, 1, {' ', ' '}};
  WriteReportFormat(st.Paths, "WILD", cols, ReportColumn{});
  ReportColumns back{};
  ReportColumn options;
  ASSERT_EQ(ReadReportFormat(*st.Files, st.Paths, "WILD", back, options), -1);
  EXPECT_EQ(back[0].Width, 0);
  EXPECT_EQ(back[0].Row, 21);
  EXPECT_EQ(back[0].Column, 0);
  EXPECT_EQ(back[1].Row, 0);
  EXPECT_EQ(back[1].Column, 255);
  EXPECT_EQ(back[2], cols[2]);
  st.Catalog.CurrentHeader.LineLengths[1] = 20;
  back[1].Width = -3;
  ClampReportWidths(st.Catalog, back);
  EXPECT_EQ(back[1].Width, 0);
}

// Every file the program writes of its own folder or a catalog's goes by
// the one read-only rule: a file of mode 444 is not replaced, for root
// too, and the writer says so (EACCES).
TEST_F(AuxFilesTest, AFileOfMode444IsNeverReplaced) {
  st.Paths.IniPath = Path("QIV.INI");
  ReportColumns cols{};
  ReportColumn options{};
  ProgramSettings program;
  program.OwnerText = "Someone";
  ui.answerDefaults = true;
  const struct {
    const char* file;
    std::function<bool()> write;
  } writers[] = {
      {"LIST.FMT", [&] { return WriteReportFormat(st.Paths, "LIST", cols, options); }},
      {"QIV.INI", [&] { return WriteProgramIni(st.Paths, "Reports", "ReportDest", "3"); }},
      {"BOOKS.MCR", [&] { return WriteMacros(st); }},
      {"BRENLOW.SET", [&] { return WriteProgramSettings(st.Paths, program); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.file);
    const std::string old(120, 'o');
    WriteFile(Path(w.file), old);
    ASSERT_EQ(::chmod(Path(w.file).c_str(), 0444), 0);
    errno = 0;
    EXPECT_FALSE(w.write());
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(ReadFile(Path(w.file)), old);
    ASSERT_EQ(::chmod(Path(w.file).c_str(), 0644), 0);
    EXPECT_TRUE(w.write());
    EXPECT_NE(ReadFile(Path(w.file)), old);
    ui.ClearTranscript();
  }
}
