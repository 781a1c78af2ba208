/*
 * Helpers shared by the engine's tests. BuildTable lays out raw DBF bytes, and two functions
 * supply fixed regional settings. DbTest gives each test a scratch folder and an engine whose
 * clock, regional settings and lock pause come from the fixture. SetUp resets the engine and
 * installs those providers, so it must run before any engine call. TearDown resets the engine
 * again before the folder is removed. RunCapture runs outside programs and captures their standard
 * output in a file in the scratch folder.
 */
#include "DbTestUtil.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace dbtest {

using namespace DBFENG;

std::vector<uint8_t> BuildTable(const std::vector<RawField>& fields, const std::vector<std::string>& records,
                                uint8_t version, const uint8_t date[3], bool eofMark) {
  // The header holds 32 bytes of table data, 32 bytes per field descriptor and one 0x0D
  // terminator, so two fields give 97.
  const int headerLength = 32 * int(fields.size()) + 33;
  // Starts at 1 for the deletion flag byte, so NAME C 6 and CODE C 3 give 10.
  int recordLength = 1;
  for (const auto& f : fields) recordLength += f.width;
  std::vector<uint8_t> b(size_t(headerLength), 0);
  b[0] = version;
  if (date) {
    b[1] = date[0];
    b[2] = date[1];
    b[3] = date[2];
  } else {
    b[1] = 126;
    b[2] = 3;
    b[3] = 7;
  }
  // The record count and both lengths are stored little-endian, as the DBF header layout requires.
  const uint32_t n = uint32_t(records.size());
  b[4] = uint8_t(n);
  b[5] = uint8_t(n >> 8);
  b[6] = uint8_t(n >> 16);
  b[7] = uint8_t(n >> 24);
  b[8] = uint8_t(headerLength);
  b[9] = uint8_t(headerLength >> 8);
  b[10] = uint8_t(recordLength);
  b[11] = uint8_t(recordLength >> 8);
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = b.data() + 32 + 32 * i;
    // At most 10 name bytes are copied; the eleventh stays zero and ends the name.
    std::memcpy(d, fields[i].name.data(), std::min<size_t>(fields[i].name.size(), 10));
    d[11] = uint8_t(fields[i].type);
    // Width and decimals take one byte each.
    d[16] = uint8_t(fields[i].width);
    d[17] = uint8_t(fields[i].decimals);
  }
  b[size_t(headerLength) - 1] = 0x0D;
  for (const auto& r : records) {
    // Each record text must begin with its flag character; it is padded with blanks or cut to
    // recordLength.
    std::string rec = r;
    rec.resize(size_t(recordLength), ' ');
    b.insert(b.end(), rec.begin(), rec.end());
  }
  // The 0x1A end-of-file mark follows the last record.
  if (eofMark) b.push_back(0x1A);
  return b;
}

DbRegional MonthFirstSlash() {
  DbRegional r;
  r.shortDatePattern = "M/d/yyyy";
  r.dateSeparator = "/";
  r.monthNames = {"January", "February", "March",     "April",   "May",      "June",
                  "July",    "August",   "September", "October", "November", "December"};
  r.dayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return r;
}

DbRegional DayFirstDot() {
  DbRegional r;
  r.shortDatePattern = "dd.MM.yyyy";
  r.dateSeparator = ".";
  r.monthNames = {"Januar", "Februar", "M\xE4rz",   "April",   "Mai",      "Juni",
                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  r.dayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  return r;
}

void DbTest::SetUp() {
  scratch_.emplace("dbtest");
  dir_ = scratch_->path();
  UseRegional(MonthFirstSlash());
}

void DbTest::UseRegional(const DbRegional& r) {
  // Resetting first makes the next engine call initialise again with these providers.
  DbResetEngine();
  auto& env = DbEnv();
  // regional returns a copy of r. clock reads now_ at each call, so a test can move time.
  // lockPause only counts pauses, so retries never wait. These lambdas hold this, which is why
  // TearDown resets the engine.
  env.regional = [r] { return r; };
  env.clock = [this] { return now_; };
  env.lockPause = [this](int) { ++pauses_; };
  env.lockTries = 3;
}

void DbTest::TearDown() {
  // The engine is reset before the folder goes, so no provider holding this fixture stays
  // installed.
  DbResetEngine();
  scratch_.reset();
}

void DbTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
  // Any earlier file of that name is truncated.
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> DbTest::ReadFile(const std::string& name) const {
  std::ifstream f(Path(name), std::ios::binary);
  // A missing file reads as an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int16_t DbTest::OpenTable(const std::string& name, int16_t mode) {
  std::string p = Path(name);
  // err starts at -1, so a call that never sets it fails the check; h is returned even when
  // opening failed.
  int16_t h = 0, err = -1, type = 0;
  DbOpen(h, err, p, type, mode);
  EXPECT_EQ(err, 0) << name;
  return h;
}

int16_t DbTest::CreateTable(const std::string& name, const std::string& spec, int16_t* errOut) {
  // Row 0 is kept for the field count, filled in after parsing.
  FieldList fl(1);
  std::stringstream ss(spec);
  std::string item;
  while (std::getline(ss, item, ',')) {
    std::array<std::string, 6> row;
    std::stringstream is(item);
    std::string part;
    std::vector<std::string> parts;
    while (std::getline(is, part, ':')) parts.push_back(part);
    // Missing parts become empty, and missing decimals become "0". For example, "AMOUNT:N:8:2"
    // gives the row {"", "2", "8", "N", "AMOUNT", ""}.
    parts.resize(4);
    row[4] = parts[0];
    row[3] = parts[1];
    row[2] = parts[2];
    row[1] = parts[3].empty() ? "0" : parts[3];
    fl.push_back(row);
  }
  // The count leaves out row 0, so two fields give "2".
  fl[0][0] = std::to_string(fl.size() - 1);
  std::string p = Path(name);
  int16_t h = 0, err = -1;
  DbCreate(p, h, fl, 6, err);
  // With errOut the caller checks the error itself, as tests of expected failures need.
  if (errOut) *errOut = err;
  else EXPECT_EQ(err, 0) << name;
  return h;
}

// Runs argv[0] (an absolute path) with stdout into a file; returns the exit
// code and the output.
int RunCapture(const std::vector<std::string>& argv, std::string& out, const std::string& scratch) {
  const std::string outPath = scratch + "/out.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Only descriptor 1 goes to the file; standard error stays with the test process. The same
  // out.txt is truncated on every call.
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // argv[0] is used as a path with no search, and the child inherits this process's environment.
  const int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // When the spawn fails, out is left unchanged.
  if (rc != 0) return -1;
  int status = 0;
  // The file is read only after the child has ended.
  waitpid(pid, &status, 0);
  std::ifstream f(outPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  // A child ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dbtest
