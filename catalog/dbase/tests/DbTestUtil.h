#pragma once
// Shared fixture of the engine's tests: a scratch folder, a fresh engine
// with a fixed clock and injected regional settings, and raw table bytes
// built from the documented layout.
#include "dbase/DBFENG.h"
#include "dbase/DBFENGTesting.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dbtest {

struct RawField {
  std::string name;
  char type;
  int width;
  int decimals = 0;
};

// A table file as the format describes it: header, descriptors, 0x0D, then
// the records (each without its flag byte: the flag is given apart).
std::vector<uint8_t> BuildTable(const std::vector<RawField>& fields, const std::vector<std::string>& records,
                                uint8_t version = 3, const uint8_t date[3] = nullptr, bool eofMark = true);

// Runs argv[0] (an absolute path, no shell) with its output into a file of
// scratch; returns the exit code (-1 when it did not run) and the output.
int RunCapture(const std::vector<std::string>& argv, std::string& out, const std::string& scratch);

DBFENG::DbRegional MonthFirstSlash();  // "M/d/yyyy", "/", English names
DBFENG::DbRegional DayFirstDot();      // "dd.MM.yyyy", ".", German names

class DbTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Full path of a file in the scratch folder.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> ReadFile(const std::string& name) const;
  // Opens a table with mode 4; asserts success.
  int16_t OpenTable(const std::string& name, int16_t mode = 4);
  // Creates a table from "NAME:C:20,AMOUNT:N:8:2"-style fields (mode 6).
  int16_t CreateTable(const std::string& name, const std::string& fields, int16_t* err = nullptr);
  // Re-runs the initialisation with these regional settings.
  void UseRegional(const DBFENG::DbRegional& r);

  std::optional<testsupport::TempDir> scratch_;
  std::string dir_;
  DBFENG::DbDateTime now_{2026, 3, 7, 14, 5, 9};
  int pauses_ = 0;
};

}  // namespace dbtest
