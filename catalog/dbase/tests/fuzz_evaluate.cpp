// Runs arbitrary bytes as the code of an expression macro and as an
// arithmetic expression.
#include "dbase/DBFENG.h"
#include "dbase/DBFENGTesting.h"

#include <cstdint>
#include <string>

using namespace DBFENG;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool init = [] {
    DbEnv().clock = [] { return DbDateTime{2001, 2, 3, 4, 5, 6}; };
    return true;
  }();
  (void)init;
  if (size < 2) return 0;
  const std::string in(reinterpret_cast<const char*>(data), size);
  // Byte 0: the step count; the rest: the code.
  std::string code = in.substr(1, 249);
  std::string macro;
  macro += char(code.size() + 5);
  macro += '\0';
  macro += 'C';
  macro += char(1);
  macro += in[0];
  macro += code;
  int16_t rc = 0;
  std::string result;
  DbEvaluate(rc, macro, 1, std::string(40, 'x'), result);
  int16_t err = 0;
  DbCalcExpression(in.substr(0, 300), err);
  DbIsNumber(in.substr(0, 40), err);
  int y, m, d;
  DbParseDate(in.substr(0, 40), y, m, d);
  return 0;
}
