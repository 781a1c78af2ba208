#pragma once
// DBFENG: the catalog manager's dBase III engine. Tables, fields, records,
// numbered errors and the expression evaluator.
//
// Every table operation takes the handle and an error code as 16-bit
// in-out parameters; the code is 0 after success and the number of the
// first failure otherwise (texts: DbErrorText). Nothing raises, nothing
// shows a message (only DbInit's fatal shortages do), and every operation
// initialises the engine on its first use. Flags are -1 for true, 0 for
// false. Texts are bytes in the ANSI code page.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DBFENG {

// One field of an open table.
struct FieldDesc {
  char Type = 0;                  // 'C', 'N', 'L', 'D', 'M' or 'F'
  std::array<char, 10> Name{};    // as stored, NUL padding included
  int16_t Width = 0;
  int16_t Decimals = 0;
  int16_t Offset = 0;             // 1-based position in the record (flag is 1)
};

// One open table. The first members mirror the file's 32-byte header.
struct TableSlot {
  uint8_t Version = 0;
  std::array<uint8_t, 3> UpdateDate{};   // year - 1900, month, day
  int32_t RecordCount = 0;
  int16_t HeaderLength = 0;
  int16_t RecordLength = 0;
  std::array<uint8_t, 20> Reserved{};    // header bytes 12..31, kept as read
  int16_t Exclusive = 0;
  int16_t Mode = 0;
  std::string Path;
  int16_t TableType = 0;
  int16_t FileNo = -1;                   // -1: the slot is free
  int16_t FieldCount = 0;
  int32_t CurrentRecord = 0;
  int16_t Shared = 0;
  int16_t Changed = 0;
  int Fd = -1;                           // the open file (ours)
  // Records read ahead for a table the engine has to itself; any write
  // through the engine drops them.
  std::vector<char> ReadAhead;
  int64_t ReadAheadAt = -1;

  void UnpackHeader(const uint8_t* b);
  void PackHeader(uint8_t* b) const;
};

struct DbEngineState {
  int16_t Initialised = 0;
  std::string DateStyle;
  int16_t MaxDbfs = 0;
  int16_t MaxNdxs = 0;
  int16_t MaxDbts = 0;
  int16_t MaxFlds = 0;
  int16_t MaxBufs = 0;
  int16_t FileLimit = 0;
  int16_t DayFirst = 0;
  int16_t Characters = 0;                // set by DbConfigure, read by nothing
  std::vector<std::vector<FieldDesc>> FieldTable;  // [slot][field 0..MaxFlds]
  std::vector<TableSlot> TableSlots;                // 0..MaxDbfs; 0 never used
  // Regional date facts, read once by DbInit.
  std::string DateSeparator = "/";
  std::array<std::string, 12> MonthNames;
  std::array<std::string, 7> DayNames;   // Sunday first
};

DbEngineState& DbState();

// ---- What the engine takes from the system; tests replace it. -----------

struct DbDateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct DbRegional {
  std::string shortDatePattern;          // e.g. "MM/dd/yy" or "dd.MM.yyyy"
  std::string dateSeparator = "/";
  std::array<std::string, 12> monthNames;   // ANSI
  std::array<std::string, 7> dayNames;      // ANSI, Sunday first
};

struct DbEnvironment {
  // The user's regional settings; read once, by DbInit.
  std::function<DbRegional()> regional;
  // Local date and time now.
  std::function<DbDateTime()> clock;
  // The pause before try number `tries` (1..lockTries) of a locked step.
  std::function<void(int tries)> lockPause;
  int lockTries = 10;
  // How many file handles the system grants for a request (DbInit).
  std::function<int(int requested)> grantFileHandles;
  // Ends the program after a fatal box of DbInit.
  std::function<void()> endProgram;
};

// The installed environment (the Linux one unless a test replaced parts).
DbEnvironment& DbEnv();
// The Linux environment: LC_TIME of the user's locale, the system clock.
DbRegional DbLocaleRegional();
DbDateTime DbSystemClock();
// Closes every open table, forgets the initialisation and restores the
// Linux environment. For tests and tools that need a fresh engine.
void DbResetEngine();

// ---- Tables --------------------------------------------------------------

// Row 0 column 0: number of fields; rows 1..n: [1] decimals, [2] width,
// [3] type, [4] name. The highest row number picks the table type.
using FieldList = std::vector<std::array<std::string, 6>>;

void DbInit();
void DbConfigure(const std::string& key, int16_t& err, const std::string& value);
void DbLockRetry(int16_t& tries, int16_t& err);

void DbCreate(std::string& path, int16_t& handle, const FieldList& fieldList, int16_t mode,
              int16_t& err);
void DbDefineField(int16_t handle, int16_t& err, int16_t& fieldNo, const std::string& name,
                   const std::string& type, int16_t width, int16_t decimals);
void DbWriteHeader(int16_t handle, int16_t& err);
void DbClose(int16_t& handle, int16_t& err, int16_t closeMode);

void DbOpen(int16_t& handle, int16_t& err, std::string& path, int16_t& type, int16_t mode);
void DbTableInfo(int16_t& handle, int16_t& err, int16_t& type, int16_t& memo,
                 int32_t& recordCount, int16_t& fieldCount, int16_t& recordLength,
                 std::string& updated);
void DbFieldInfo(int16_t& handle, int16_t& err, int16_t& fieldNo, std::string& name,
                 std::string& type, int16_t& width, int16_t& decimals);

// ---- Records -------------------------------------------------------------

void DbGetRecord(int16_t& handle, int16_t& err, int32_t& recno, std::string& record);
void DbPutRecord(int16_t& handle, int16_t& err, int32_t& recno, const std::string& record);
void DbAppend(int16_t& handle, int16_t& err, int16_t& count, std::vector<std::string>& fields,
              int32_t& recno);
void DbLockRecord(int16_t& handle, int16_t& err, int32_t record, int32_t count);
void DbReadFields(int16_t& handle, int16_t& resultCode, int16_t& fieldCount,
                  std::vector<std::string>& fieldTexts, int32_t& recordNo);

// ---- Errors --------------------------------------------------------------

extern std::string Db3ErrorMessage;
void DbErrorText(int16_t err, std::string& text);

// ---- Expressions ---------------------------------------------------------

// err: 0, or 142 (operator first), 11 (division by zero), 6 (overflow),
// 134 (not a number at the end), 5 (a "(" without its ")"), 28 (nesting
// too deep).
double DbCalcExpression(const std::string& expression, int16_t& err);
// -1 for a number in the engine's own form, else 0; err 5 for "".
int16_t DbIsNumber(const std::string& text, int16_t& err);
int16_t DbMacroLength(const std::string& text);
void DbEvaluate(int16_t& resultCode, const std::string& macro, int32_t recordNo,
                const std::string& recordText, std::string& result);

// Reads a date as a user of the regional settings types it. false when the
// text names no date.
bool DbParseDate(const std::string& text, int& year, int& month, int& day);

}  // namespace DBFENG
