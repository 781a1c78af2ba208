#pragma once
// DBFENG: the catalog manager's dBase III engine. Tables, fields, records,
// numbered errors and the expression evaluator.
//
// Every table operation takes the handle and an error code as 16-bit
// in-out parameters; the code is 0 after success and the number of the
// first failure otherwise (texts: DbErrorText). Nothing raises, nothing
// shows a message (only DbInit's fatal shortages do), and every operation
// initialises the engine on its first use. Flags are -1 for true, 0 for
// false. Texts are bytes in the ANSI code page. The engine's state and what
// it takes from the system are reached through DBFENGTesting.h.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace DBFENG {

// ---- Tables --------------------------------------------------------------

// Row 0 column 0: number of fields; rows 1..n: [1] decimals, [2] width,
// [3] type, [4] name. The highest row number picks the table type.
using FieldList = std::vector<std::array<std::string, 6>>;

void DbInit();
void DbConfigure(const std::string& key, int16_t& err, const std::string& value);
void DbLockRetry(int16_t& tries, int16_t& err);

void DbCreate(std::string& path, int16_t& handle, const FieldList& fieldList, int16_t mode, int16_t& err);
void DbDefineField(int16_t handle, int16_t& err, int16_t& fieldNo, const std::string& name, const std::string& type,
                   int16_t width, int16_t decimals);
void DbWriteHeader(int16_t handle, int16_t& err);
void DbClose(int16_t& handle, int16_t& err, int16_t closeMode);

void DbOpen(int16_t& handle, int16_t& err, std::string& path, int16_t& type, int16_t mode);
void DbTableInfo(int16_t& handle, int16_t& err, int16_t& type, int16_t& memo, int32_t& recordCount, int16_t& fieldCount,
                 int16_t& recordLength, std::string& updated);
void DbFieldInfo(int16_t& handle, int16_t& err, int16_t& fieldNo, std::string& name, std::string& type, int16_t& width,
                 int16_t& decimals);

// ---- Records -------------------------------------------------------------

void DbGetRecord(int16_t& handle, int16_t& err, int32_t& recno, std::string& record);
void DbPutRecord(int16_t& handle, int16_t& err, int32_t& recno, const std::string& record);
void DbAppend(int16_t& handle, int16_t& err, int16_t& count, std::vector<std::string>& fields, int32_t& recno);
void DbLockRecord(int16_t& handle, int16_t& err, int32_t record, int32_t count);
void DbReadFields(int16_t& handle, int16_t& resultCode, int16_t& fieldCount, std::vector<std::string>& fieldTexts,
                  int32_t& recordNo);

// ---- Errors --------------------------------------------------------------

// The engine's error numbers. Callers and stored scripts rely on the
// numbers, so they stay; the file layer's own numbers (plat::rterr) pass
// through unchanged.
namespace dberr {
constexpr int16_t None = 0;
// The run time's numbers the engine reports as its own.
constexpr int16_t InvalidProcedureCall = 5;
constexpr int16_t Overflow = 6;
constexpr int16_t DivisionByZero = 11;
constexpr int16_t OutOfStackSpace = 28;
// The engine's own.
constexpr int16_t NoMoreFileHandles = 100;
constexpr int16_t NoMorePoolSpace = 101;
constexpr int16_t InvalidFileName = 102;
constexpr int16_t InvalidType = 103;
constexpr int16_t InvalidHandle = 104;
constexpr int16_t InvalidModeForOperation = 105;
constexpr int16_t InvalidFieldName = 106;
constexpr int16_t NoFieldsDefined = 107;
constexpr int16_t FieldNumberTooHigh = 108;
constexpr int16_t FieldNameInUse = 109;
constexpr int16_t InvalidFieldLength = 110;
constexpr int16_t InvalidDecimals = 111;
constexpr int16_t RecordTooLong = 112;
constexpr int16_t InvalidRecordNumber = 113;
constexpr int16_t RecordLengthMismatch = 114;
constexpr int16_t NotADbf = 115;
constexpr int16_t FieldNumberOutOfRange = 116;
constexpr int16_t InvalidModeRequest = 117;
constexpr int16_t PoolInvalid = 118;
constexpr int16_t InvalidOperator = 134;
constexpr int16_t MissingFunctionArgument = 138;
constexpr int16_t MacroCorrupted = 139;
constexpr int16_t OperatorFirst = 142;
constexpr int16_t InvalidDateString = 146;
constexpr int16_t InvalidDateStyle = 149;
constexpr int16_t InvalidJulianDate = 156;
constexpr int16_t InvalidCalendarDate = 157;
}  // namespace dberr

// The longest record the engine reads (and a dBase III table may hold).
constexpr int16_t kLongestRecord = 4096;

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
void DbEvaluate(int16_t& resultCode, const std::string& macro, int32_t recordNo, const std::string& recordText,
                std::string& result);

// Reads a date as a user of the regional settings types it. false when the
// text names no date.
bool DbParseDate(const std::string& text, int& year, int& month, int& day);

}  // namespace DBFENG
