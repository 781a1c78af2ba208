// The engine's initialisation, configuration, lock retry and error texts.
#include "DbTestUtil.h"

#include "platform/FileNumbers.h"
#include "platform/ScriptedUi.h"

using namespace DBFENG;
using namespace dbtest;

namespace {

// Uses DbTest's setup unchanged.
class Engine : public DbTest {};

TEST_F(Engine, InitialisesOnceWithTheDefaults) {
  DbResetEngine();
  int reads = 0;
  // Counting reads shows that the regional settings are fetched only once.
  DbEnv().regional = [&] {
    ++reads;
    return MonthFirstSlash();
  };
  DbEnv().clock = [this] { return now_; };
  EXPECT_EQ(DbState().Initialised, 0);
  int16_t h = 0, err = 0;
  // Handle 0 is not open, hence 104, but the call still initialises the engine.
  DbClose(h, err, 0);  // any operation initialises
  EXPECT_EQ(err, 104);
  EXPECT_EQ(DbState().Initialised, -1);
  // A second init changes nothing: reads stays at 1.
  DbInit();
  EXPECT_EQ(reads, 1);
  const auto& st = DbState();
  EXPECT_EQ(st.MaxDbfs, 10);
  EXPECT_EQ(st.MaxFlds, 256);
  EXPECT_EQ(st.FileLimit, 40);
  EXPECT_EQ(st.DateStyle, "A7");
}

TEST_F(Engine, DayFirstComesFromTheShortDatePattern) {
  struct Case {
    const char* pattern;
    int16_t dayFirst;
  };
  // A leading blank does not hide a day-first pattern, and an empty pattern counts as month first.
  const Case cases[] = {{"dd/MM/yyyy", -1}, {" d.M.yy", -1}, {"M/d/yyyy", 0}, {"yyyy-MM-dd", 0}, {"", 0}};
  for (const auto& c : cases) {
    DbRegional r = MonthFirstSlash();
    r.shortDatePattern = c.pattern;
    UseRegional(r);
    DbInit();
    EXPECT_EQ(DbState().DayFirst, c.dayFirst) << c.pattern;
  }
}

TEST_F(Engine, LinuxLocaleGivesAPatternAndNames) {
  const DbRegional r = DbLocaleRegional();
  EXPECT_FALSE(r.shortDatePattern.empty());
  EXPECT_FALSE(r.dateSeparator.empty());
  for (const auto& m : r.monthNames) EXPECT_FALSE(m.empty());
  for (const auto& d : r.dayNames) EXPECT_FALSE(d.empty());
}

TEST_F(Engine, Configuration) {
  DbResetEngine();
  int16_t err = 77;
  // Settings go in before init; names match in any case, and err is left untouched.
  DbConfigure("maxdbfs", err, "2");
  DbConfigure("MAXFLDS", err, "3");
  // A99 is not a valid style, so A7 stays.
  DbConfigure("DATE", err, "A99");
  DbConfigure("DELAY", err, "5");
  DbConfigure("RETRY", err, "10");
  EXPECT_EQ(err, 77);
  DbInit();
  EXPECT_EQ(DbState().MaxDbfs, 2);
  EXPECT_EQ(DbState().MaxFlds, 3);
  EXPECT_EQ(DbState().DateStyle, "A7");
  EXPECT_EQ(DbState().FileLimit, 40);
  // Once the engine is initialised, MAXDBFS no longer changes anything.
  DbConfigure("MAXDBFS", err, "5");  // too late: the slots are built
  EXPECT_EQ(DbState().MaxDbfs, 2);
  // Four fields against MaxFlds 3 make the open fail with 116.
  WriteFile("T.DBF", BuildTable({{"A", 'C', 1}, {"B", 'C', 1}, {"C", 'C', 1}, {"D", 'C', 1}}, {}));
  std::string p = Path("T.DBF");
  int16_t h = 0, type = 0;
  DbOpen(h, err, p, type, 4);
  EXPECT_EQ(err, 116);
}

TEST_F(Engine, TooFewFileHandlesEndsTheProgramWithABox) {
  DbResetEngine();
  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  // The OK answer closes the error box.
  ui.PushAnswer(plat::MsgResult::OK);
  bool ended = false;
  // Fewer file handles are granted than asked for, and endProgram is replaced so the test process
  // keeps running.
  DbEnv().grantFileHandles = [](int) { return 12; };
  DbEnv().endProgram = [&] { ended = true; };
  DbInit();
  EXPECT_TRUE(ended);
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].title, "Internal Error");
  EXPECT_EQ(ui.Transcript()[0].text, "Unexpected Application Error\nCouldn't allocate enough Windows file handles.");
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Exclamation);
  EXPECT_EQ(ui.Transcript()[0].buttons, plat::MsgButtons::OK);
}

TEST_F(Engine, LockRetryCountsTries) {
  int16_t tries = 0, err = 70;
  // lockTries is 3, set by UseRegional: three locking errors are cleared for a retry, and each
  // counts as one pause.
  for (int i = 1; i <= 3; ++i) {
    err = 70;
    DbLockRetry(tries, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(tries, i);
  }
  err = 70;
  // The fourth try keeps error 70.
  DbLockRetry(tries, err);
  EXPECT_EQ(err, 70);
  EXPECT_EQ(pauses_, 3);
  tries = 0;
  err = 53;
  // Other errors pass through unchanged and do not count as a try.
  DbLockRetry(tries, err);
  EXPECT_EQ(err, 53);
  EXPECT_EQ(tries, 0);
}

TEST_F(Engine, ErrorTexts) {
  struct Case {
    int16_t err;
    const char* text;
  };
  const Case cases[] = {
      {0, "Error 0\nNo errors detected"},
      {70, "Error 70\nRecord or file locking error"},
      {115, "Error 115\nInvalid file type; file is not a DBF"},
      {132, "Error 132\nQuoataion mark missing from literal"},
      {149, "Error 149\nInvalid date format, must use A0 to A14"},
      {53, "Error 53\nFile not found"},
      {6, "Error 6\nOverflow"},
      {61, "Error 61\nDisk full"},
  };
  for (const auto& c : cases) {
    std::string t;
    DbErrorText(c.err, t);
    EXPECT_EQ(t, c.text);
  }
  // Codes without their own text fall back to the platform's runtime text.
  for (int16_t n : {147, 199, -1}) {
    std::string t;
    DbErrorText(n, t);
    EXPECT_EQ(t, "Error " + std::to_string(n) + "\n" + plat::RuntimeErrorText(n));
  }
}

}  // namespace
