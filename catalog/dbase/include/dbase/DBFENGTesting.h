#pragma once
// For tests and inspection tools: the dBase engine's state (table slots,
// field tables, limits) and what the engine takes from the system (regional
// settings, clock, lock pauses, file handles), which tests replace.
#include "dbase/DBFENG.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DBFENG {

// One field of an open table.
struct FieldDesc {
  char Type = 0;                // 'C', 'N', 'L', 'D', 'M' or 'F'
  std::array<char, 10> Name{};  // as stored, NUL padding included
  int16_t Width = 0;
  int16_t Decimals = 0;
  int16_t Offset = 0;  // 1-based position in the record (flag is 1)
};

// One open table. The first members mirror the file's 32-byte header.
struct TableSlot {
  uint8_t Version = 0;
  std::array<uint8_t, 3> UpdateDate{};  // year - 1900, month, day
  int32_t RecordCount = 0;
  int16_t HeaderLength = 0;
  int16_t RecordLength = 0;
  std::array<uint8_t, 20> Reserved{};  // header bytes 12..31, kept as read
  int16_t Exclusive = 0;
  int16_t Mode = 0;
  std::string Path;
  int16_t TableType = 0;
  int16_t FileNo = -1;  // -1: the slot is free
  int16_t FieldCount = 0;
  int32_t CurrentRecord = 0;
  int16_t Shared = 0;
  int16_t Changed = 0;
  int Fd = -1;  // the open file (ours)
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
  int16_t Characters = 0;                          // set by DbConfigure, read by nothing
  std::vector<std::vector<FieldDesc>> FieldTable;  // [slot][field 0..MaxFlds]
  std::vector<TableSlot> TableSlots;               // 0..MaxDbfs; 0 never used
  // Regional date facts, read once by DbInit.
  std::string DateSeparator = "/";
  std::array<std::string, 12> MonthNames;
  std::array<std::string, 7> DayNames;  // Sunday first
};

DbEngineState& DbState();

// ---- What the engine takes from the system; tests replace it. -----------

struct DbDateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct DbRegional {
  std::string shortDatePattern;  // e.g. "MM/dd/yy" or "dd.MM.yyyy"
  std::string dateSeparator = "/";
  std::array<std::string, 12> monthNames;  // ANSI
  std::array<std::string, 7> dayNames;     // ANSI, Sunday first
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

}  // namespace DBFENG
