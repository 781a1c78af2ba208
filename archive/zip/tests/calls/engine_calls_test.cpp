// The component against the test-double engines: which layout each
// version gets, how options map onto request fields, the password rules,
// the cancel protocol, the busy guards, messages and the directory rule.
#include "CallsTestUtil.h"
#include "EngineDouble.h"

#include "platform/ScriptedUi.h"

#include "engines/EngineAbi.h"
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <dlfcn.h>

using namespace zip;
using namespace calls;

namespace {

// Reads a T from the recorded request bytes at the given offset. If the value would run past the
// end, it records a test failure and returns a zeroed T.
template <class T>
T Field(const std::vector<uint8_t>& req, size_t offset) {
  T v{};
  EXPECT_LE(offset + sizeof v, req.size());
  if (offset + sizeof v <= req.size()) std::memcpy(&v, req.data() + offset, sizeof v);
  return v;
}

// Holds the double loaded for the whole test so its control block lives
// across the component's own loads and unloads.
class Double {
public:
  // Loads DOUBLE_ROOT/variant/library. If the library or its control export is missing, control_
  // stays null, ok() is false, and SetUp fails with dlerror's text.
  Double(const std::string& variant, const char* library) {
    handle_ = ::dlopen((std::string(DOUBLE_ROOT) + "/" + variant + "/" + library).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) {
      // The component loads the same file from the same folder, so while this handle stays open
      // the control block read here is the one its calls write.
      auto fn = reinterpret_cast<EngineDoubleControlFn>(::dlsym(handle_, "EngineDoubleControl"));
      control_ = fn ? fn() : nullptr;
    }
  }
  ~Double() {
    if (handle_) ::dlclose(handle_);
  }
  DoubleControl* operator->() { return control_; }
  DoubleControl& operator*() { return *control_; }
  bool ok() const { return control_ != nullptr; }

private:
  void* handle_ = nullptr;
  DoubleControl* control_ = nullptr;
};

class EngineCalls : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(zipDouble.ok()) << ::dlerror();
    ASSERT_TRUE(unzDouble.ok()) << ::dlerror();
    // The archive has to exist on disk. The refusal cases change the name to reach the
    // missing-archive path.
    WriteAll(dir.path() / "a.zip", EmptyArchive());
    z.Unattended = true;
    // Points the component at the "full" doubles, the same libraries the two Double members hold
    // open.
    z.SetDLLDirectory(std::string(DOUBLE_ROOT) + "/full");
    z.SetZipFilename(dir / "a.zip");
    Record(z, rec);
    // Assigning to rec keeps the same object, so the callbacks installed by Record still write
    // into it.
    rec = {};
  }
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    // A code of 0 means the message carries only text, so its number is recovered from the text.
    for (auto& m : rec.messages) ids.push_back(m.first == 0 ? LoadId(m.second) : m.first);
    return ids;
  }
  // The number of a component message from its text.
  static int LoadId(const std::string& text) {
    // Returns the first id in 10101..11060 whose text starts the message, and -1 if none does. Ids
    // whose text is empty are skipped, since an empty prefix would match every message.
    for (int id = 10101; id <= 11060; ++id) {
      std::string t = LoadMessageText(id, "");
      if (!t.empty() && text.rfind(t, 0) == 0) return id;
    }
    return -1;
  }

  TempDir dir;
  KeepCwd cwd;
  // Members are destroyed in reverse order: z goes before the doubles close their handles, and cwd
  // restores the folder before dir is removed.
  Double zipDouble{"full", ZIPENG_LIBRARY_NAME};
  Double unzDouble{"full", UNZENG_LIBRARY_NAME};
  TZipArchiver z;
  Recorded rec;
};

// ---- layouts ----

struct LayoutCase {
  bool zipKind;
  int version;
  int layout;
};

TEST_F(EngineCalls, VersionChoosesTheRequestLayout) {
  // The zip engine gets the old layout at 150 and the new one from 151 up; the unzip engine gets
  // the old layout at 151 and the new one from 152 up.
  const LayoutCase cases[] = {{true, 150, 1},  {true, 151, 2},  {true, 154, 2},
                              {false, 151, 1}, {false, 152, 2}, {false, 154, 2}};
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::string(c.zipKind ? "zip " : "unzip ") + std::to_string(c.version));
    DoubleControl& d = c.zipKind ? *zipDouble : *unzDouble;
    d.Reset();
    d.version = c.version;
    z.FSpecArgs = {"one.txt", "two/*.*", "three"};
    if (c.zipKind) z.AddFiles();
    else z.ExtractFiles();
    ASSERT_EQ(d.calls, 1);
    EXPECT_EQ(d.layout, c.layout);
    EXPECT_EQ(d.specs, (std::vector<std::string>{"one.txt", "two/*.*", "three"}));
    // A call that reaches the engine empties the spec list.
    EXPECT_TRUE(z.FSpecArgs.empty());
    const auto& r = d.request;
    if (c.zipKind) {
      EXPECT_EQ(r.size(), c.layout == 1 ? sizeof(ZipRequestOld) : sizeof(ZipRequest));
      // The head's Version is 154 for zip and 152 for unzip, whichever engine version was
      // reported.
      EXPECT_EQ(Field<int32_t>(r, offsetof(ZipRequestHead, Version)), 154);
      EXPECT_EQ(Field<int32_t>(r, offsetof(ZipRequestHead, SpecCount)), 3);
      EXPECT_EQ(Field<void*>(r, offsetof(ZipRequestHead, Caller)), &z);
      if (c.layout == 1) {
        EXPECT_EQ(Field<uint64_t>(r, offsetof(ZipRequestOld, Marker)), 7u);
        // The third slot of the old array holds a spec and the fourth is null, so the array ends
        // after the SpecCount entries.
        EXPECT_NE(Field<const char*>(r, offsetof(ZipRequestOld, Specs) + 2 * sizeof(char*)), nullptr);
        EXPECT_EQ(Field<const char*>(r, offsetof(ZipRequestOld, Specs) + 3 * sizeof(char*)), nullptr);
      } else {
        EXPECT_EQ(Field<int32_t>(r, offsetof(ZipRequest, Marker)), 7);
        EXPECT_NE(Field<void*>(r, offsetof(ZipRequest, FileSpecs)), nullptr);
        // With no TempDir set, the new layout's TempDirText stays null.
        EXPECT_EQ(Field<void*>(r, offsetof(ZipRequest, TempDirText)), nullptr);
      }
    } else {
      EXPECT_EQ(r.size(), c.layout == 1 ? sizeof(UnzipRequestOld) : sizeof(UnzipRequest));
      EXPECT_EQ(Field<int32_t>(r, offsetof(UnzipRequestHead, Version)), 152);
      EXPECT_EQ(Field<int32_t>(r, offsetof(UnzipRequestHead, SpecCount)), 3);
      if (c.layout == 1) EXPECT_EQ(Field<uint64_t>(r, offsetof(UnzipRequestOld, Marker)), 7u);
      else EXPECT_EQ(Field<int32_t>(r, offsetof(UnzipRequest, Marker)), 7);
    }
    EXPECT_EQ(d.archive, dir / "a.zip");
  }
}

TEST_F(EngineCalls, TempDirReachesTheNewLayoutOnly) {
  // The doubles report version 155 by default, so this request uses the new layout that has
  // TempDirText.
  z.TempDir = dir / "spool";
  z.FSpecArgs = {"x"};
  z.AddFiles();
  EXPECT_TRUE(zipDouble->tempDirGiven);
  EXPECT_EQ(zipDouble->tempDir, dir / "spool");
}

TEST_F(EngineCalls, OldLayoutRefusesMoreSpecsThanItsSlots) {
  zipDouble->version = 150;
  // One spec more than the old layout's fixed slots is refused before the engine is loaded into a
  // call, and the specs are kept.
  z.FSpecArgs.assign(ENGINE_OLD_SPEC_SLOTS + 1, "f");
  z.AddFiles();
  EXPECT_EQ(zipDouble->calls, 0);
  EXPECT_EQ(z.FSpecArgs.size(), size_t(ENGINE_OLD_SPEC_SLOTS + 1));
  EXPECT_EQ(MessageIds(), std::vector<int>{msg::TooManySpecs});
}

// ---- options -> fields ----

struct ZipFieldCase {
  const char* name;
  AddOpts options;
  bool trace;
  bool deleting;
  // RecurseFlag is compared as 16 bits, so a set flag reads 0xFFFF rather than -1.
  std::vector<std::pair<size_t, int32_t>> expect;  // offset -> value (RecurseFlag read as 16 bits)
};

TEST_F(EngineCalls, AddAndDeleteOptionsMapOntoTheirFields) {
  using A = AddOptsEnum;
  using H = ZipRequestHead;
  // Holds every add option except AddUpdate and the span options, so the "everything" case leaves
  // UpdateFlag out.
  const AddOpts all{A::AddDirNames, A::AddRecurseDirs, A::AddMove,    A::AddFreshen,     A::AddZipTime,
                    A::AddForceDOS, A::AddHiddenFiles, A::AddEncrypt, A::AddSeparateDirs};
  const ZipFieldCase cases[] = {
      {"defaults",
       {},
       false,
       false,
       {{offsetof(H, AddModeFlag), -1},
        {offsetof(H, DeleteFlag), 0},
        {offsetof(H, AlwaysOnFlag), -1},
        {offsetof(H, NoDirEntriesFlag), -1},
        {offsetof(H, NoDirNamesFlag), -1},
        {offsetof(H, RecurseFlag), 0},
        {offsetof(H, Level), 9},
        {offsetof(H, VerboseFlag), 0},
        {offsetof(H, TraceFlag), 0},
        {offsetof(H, WindowHandle), 0}}},
      {"freshen and update",
       {A::AddFreshen, A::AddUpdate},
       false,
       false,
       {{offsetof(H, FreshenFlag), 0}, {offsetof(H, UpdateFlag), -1}}},
      {"freshen alone", {A::AddFreshen}, false, false, {{offsetof(H, FreshenFlag), -1}, {offsetof(H, UpdateFlag), 0}}},
      {"trace alone", {}, true, false, {{offsetof(H, TraceFlag), -1}, {offsetof(H, VerboseFlag), -1}}},
      {"everything",
       all,
       false,
       false,
       {{offsetof(H, NoDirNamesFlag), 0},
        {offsetof(H, RecurseFlag), 0xFFFF},
        {offsetof(H, MoveFlag), -1},
        {offsetof(H, EncryptFlag), -1},
        {offsetof(H, HiddenFilesFlag), -1},
        {offsetof(H, ForceDosFlag), -1},
        {offsetof(H, ZipTimeFlag), -1},
        {offsetof(H, NoDirEntriesFlag), 0},
        {offsetof(H, FreshenFlag), -1}}},
      {"delete forces the add fields off",
       all,
       false,
       true,
       {{offsetof(H, DeleteFlag), -1},
        {offsetof(H, AddModeFlag), 0},
        {offsetof(H, MoveFlag), 0},
        {offsetof(H, RecurseFlag), 0},
        {offsetof(H, EncryptFlag), 0},
        {offsetof(H, NoDirNamesFlag), 0},
        {offsetof(H, FreshenFlag), 0},
        {offsetof(H, UpdateFlag), 0},
        {offsetof(H, HiddenFilesFlag), -1},
        {offsetof(H, ForceDosFlag), -1}}},
  };
  for (const ZipFieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    zipDouble->Reset();
    z.AddOptions = c.options;
    z.Trace = c.trace;
    // A password is set so the AddEncrypt in "all" is not refused as an unattended encrypt without
    // one.
    z.Password = "pw";
    z.FSpecArgs = {"f"};
    if (c.deleting) z.DeleteFiles();
    else z.AddFiles();
    ASSERT_EQ(zipDouble->calls, 1);
    for (auto [offset, value] : c.expect) {
      SCOPED_TRACE(offset);
      // Fields differ in width: RecurseFlag is 16 bits, WindowHandle is pointer-sized, and the
      // rest are 32 bits.
      if (offset == offsetof(H, RecurseFlag)) EXPECT_EQ(Field<uint16_t>(zipDouble->request, offset), value);
      else if (offset == offsetof(H, WindowHandle))
        EXPECT_EQ(Field<uintptr_t>(zipDouble->request, offset), uintptr_t(value));
      else EXPECT_EQ(Field<int32_t>(zipDouble->request, offset), value);
    }
  }
}

TEST_F(EngineCalls, ExtractOptionsMapOntoTheirFields) {
  using E = ExtrOptsEnum;
  using H = UnzipRequestHead;
  struct Case {
    ExtrOpts options;
    bool verbose;
    std::vector<std::pair<size_t, int32_t>> expect;
  } cases[] = {
      {{},
       false,
       {{offsetof(H, TestFlag), 0},
        {offsetof(H, AlwaysOnFlag), -1},
        {offsetof(H, DirNamesFlag), 0},
        {offsetof(H, OverwriteFlag), 0},
        {offsetof(H, VerboseFlag), 0}}},
      {{E::ExtrFreshen, E::ExtrUpdate}, false, {{offsetof(H, FreshenFlag), 0}, {offsetof(H, UpdateFlag), -1}}},
      {{E::ExtrFreshen}, false, {{offsetof(H, FreshenFlag), -1}}},
      {{E::ExtrTest, E::ExtrDirNames, E::ExtrOverWrite},
       true,
       {{offsetof(H, TestFlag), -1},
        {offsetof(H, DirNamesFlag), -1},
        {offsetof(H, OverwriteFlag), -1},
        {offsetof(H, VerboseFlag), -1}}},
  };
  for (const Case& c : cases) {
    unzDouble->Reset();
    z.ExtrOptions = c.options;
    z.Verbose = c.verbose;
    z.ExtractFiles();
    ASSERT_EQ(unzDouble->calls, 1);
    for (auto [offset, value] : c.expect) EXPECT_EQ(Field<int32_t>(unzDouble->request, offset), value) << offset;
  }
  // Trace alone sets the verbose flag too.
  unzDouble->Reset();
  z.ExtrOptions = {};
  z.Verbose = false;
  z.Trace = true;
  z.ExtractFiles();
  EXPECT_EQ(Field<int32_t>(unzDouble->request, offsetof(H, VerboseFlag)), -1);
}

TEST_F(EngineCalls, AttendedRequestsCarryTheOwnerWindow) {
  // An attended call needs a UI, so a scripted one is installed for the scope. OwnerHandle then
  // reaches WindowHandle; the unattended defaults case expects 0 there.
  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  z.Unattended = false;
  z.OwnerHandle = 4242;
  z.FSpecArgs = {"f"};
  z.AddFiles();
  EXPECT_EQ(Field<uintptr_t>(zipDouble->request, offsetof(ZipRequestHead, WindowHandle)), 4242u);
}

// ---- passwords ----

TEST_F(EngineCalls, PasswordOfEightyReachesTheEngineWholeLongerIsRefused) {
  // Eighty characters pass whole. At 100, the add and the extract are each refused with their own
  // message, and neither engine is called.
  z.Password = std::string(80, 'p');
  z.FSpecArgs = {"f"};
  z.AddFiles();
  EXPECT_EQ(zipDouble->password, std::string(80, 'p'));

  zipDouble->Reset();
  z.Password = std::string(100, 'q');
  z.FSpecArgs = {"f"};
  z.AddFiles();
  EXPECT_EQ(zipDouble->calls, 0);
  EXPECT_EQ(z.FSpecArgs, std::vector<std::string>{"f"});
  z.ExtractFiles();
  EXPECT_EQ(unzDouble->calls, 0);
  EXPECT_EQ(MessageIds(), (std::vector<int>{msg::PasswordTooLong, msg::PasswordTooLong}));
}

TEST_F(EngineCalls, UnattendedExtractOfAnEncryptedAddUsesTheDummyPassword) {
  // With AddEncrypt set, no password and no one to ask, the extract is given 79 copies of one
  // character. That password is stored back into z.Password and reported once.
  z.AddOptions = {AddOptsEnum::AddEncrypt};
  z.ExtractFiles();
  ASSERT_EQ(unzDouble->calls, 1);
  EXPECT_EQ(unzDouble->password.size(), 79u);
  EXPECT_EQ(unzDouble->password, std::string(79, unzDouble->password[0]));
  EXPECT_EQ(z.Password, unzDouble->password);
  EXPECT_EQ(MessageIds(), std::vector<int>{msg::UnattendedExtract});
}

// ---- refusals ----

TEST_F(EngineCalls, RefusalsReportAndLeaveTheSpecs) {
  using A = AddOptsEnum;
  // Each case first restores the archive name, options, messages and specs. Then no engine call
  // may happen, the specs must stay as they were, exactly one message must appear, and the busy
  // guard must be released.
  struct Case {
    const char* name;
    std::function<void()> setup;
    bool deleting;
    int message;
  } cases[] = {
      {"no specs", [&] { z.FSpecArgs.clear(); }, false, msg::NoFilesToZip},
      {"no specs to delete", [&] { z.FSpecArgs.clear(); }, true, msg::NoFilesToDelete},
      {"no archive", [&] { z.SetZipFilename(""); }, false, msg::NoZipFile},
      {"missing archive to delete", [&] { z.SetZipFilename(dir / "none.zip"); }, true, msg::NoZipFile},
      {"unattended encrypt without password", [&] { z.AddOptions = {A::AddEncrypt}; }, false,
       msg::UnattendedNoPassword},
      {"span with freshen",
       [&] {
         z.AddOptions = {A::AddDiskSpan, A::AddFreshen};
       },
       false, msg::FreshenOnSpanned},
      {"span into a program",
       [&] {
         // An archive name ending in .EXE cannot be written as a spanned set.
         z.AddOptions = {A::AddDiskSpanErase};
         z.SetZipFilename(dir / "p.EXE");
       },
       false, msg::SfxNotSpanned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    z.SetZipFilename(dir / "a.zip");
    z.AddOptions = {};
    rec = {};
    z.FSpecArgs = {"keep"};
    c.setup();
    auto before = z.FSpecArgs;
    if (c.deleting) z.DeleteFiles();
    else z.AddFiles();
    EXPECT_EQ(zipDouble->calls, 0);
    EXPECT_EQ(z.FSpecArgs, before);
    EXPECT_EQ(MessageIds(), std::vector<int>{c.message});
    EXPECT_FALSE(Internals(z).ZipEngineBusy);
  }
}

TEST_F(EngineCalls, ExtractOfASetThatCannotBeJoinedStopsWithoutTheEngine) {
  // The archive is no set: joining it fails, and the engine is not called.
  z.LastDiskNumber = 2;
  z.FSpecArgs = {"keep"};
  z.ExtractFiles();
  EXPECT_EQ(unzDouble->calls, 0);
  EXPECT_EQ(z.FSpecArgs, std::vector<std::string>{"keep"});
  EXPECT_EQ(MessageIds().size(), 1u);
  EXPECT_FALSE(Internals(z).UnzipEngineBusy);
}

// ---- callbacks ----

TEST_F(EngineCalls, CallbacksBecomeProgressAndMessages) {
  std::vector<std::tuple<ProgressType, std::string, int64_t>> seen;
  z.OnProgress = [&](TZipArchiver&, ProgressType t, const std::string& name, int64_t size) {
    seen.emplace_back(t, name, size);
  };
  // The unknown action 99 produces neither progress nor a message. The total size above 32 bits
  // arrives whole through the 64-bit field. The message's trailing spaces and CRLF are trimmed.
  unzDouble->script = {{ENG_ACT_TOTAL_FILES, 0, 2, ""},
                       {ENG_ACT_TOTAL_SIZE, 0, 5000000000LL, ""},
                       {ENG_ACT_NEW_FILE, 0, 12, "dir/file.txt"},
                       {ENG_ACT_PROGRESS, 0, 12, ""},
                       {ENG_ACT_MESSAGE, 0x10A, 0, "dir/file.txt: CRC error  \r\n"},
                       {99, 0, 0, "ignored"},
                       {ENG_ACT_END_OF_BATCH, 0, 0, ""}};
  unzDouble->result = 1;
  z.ExtractFiles();
  using P = ProgressType;
  EXPECT_EQ(seen, (std::vector<std::tuple<P, std::string, int64_t>>{{P::ProgrTotalFiles, "", 2},
                                                                    {P::ProgrTotalSize, "", 5000000000LL},
                                                                    {P::ProgrNewFile, "dir/file.txt", 12},
                                                                    {P::ProgrStep, "", 12},
                                                                    {P::ProgrEndOfBatch, "", 0}}));
  EXPECT_EQ(Internals(z).TotalSize, 5000000000LL);
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0], std::make_pair(0x10A, std::string("dir/file.txt: CRC error")));
  EXPECT_EQ(z.LastMessage, "dir/file.txt: CRC error");
  // LastErrCode keeps the low byte of the engine error: 0x10A & 0xFF is 0x0A. The full value stays
  // in LastEngineError.
  EXPECT_EQ(z.LastErrCode, 0x0A);
  EXPECT_EQ(z.LastEngineError, 0x10A);
  EXPECT_EQ(Internals(z).EngineErrorCount, 1);
  // FilesProcessed takes the engine's result, 1 here.
  EXPECT_EQ(z.FilesProcessed, 1);
  EXPECT_EQ(unzDouble->answers, std::vector<int>(7, 0));
}

TEST_F(EngineCalls, CancelFromOnProgressIsAnsweredAndClearedAfter) {
  z.OnProgress = [&](TZipArchiver& s, ProgressType t, const std::string&, int64_t) {
    // A cancel set inside the NEW_FILE callback is answered -1 by that same callback, so the
    // replay stops before "b". The flag is cleared once the call returns.
    if (t == ProgressType::ProgrNewFile) s.CancelRequested = true;
  };
  zipDouble->script = {{ENG_ACT_TOTAL_FILES, 0, 2, ""}, {ENG_ACT_NEW_FILE, 0, 1, "a"}, {ENG_ACT_NEW_FILE, 0, 1, "b"}};
  z.FSpecArgs = {"f"};
  z.AddFiles();
  EXPECT_EQ(zipDouble->answers, (std::vector<int>{0, -1}));
  EXPECT_FALSE(z.CancelRequested);
  EXPECT_FALSE(Internals(z).ZipEngineBusy);
}

TEST_F(EngineCalls, CancelClickedWhileEventsArePumpedIsAnsweredAtTheNextCallback) {
  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  int pumps = 0;
  // Events are pumped once per callback, 3 pumps for 3 callbacks. The cancel set at the second
  // pump is seen only at the third callback, giving answers 0, 0, -1.
  ui.onPump = [&] {
    if (++pumps == 2) z.CancelRequested = true;
  };
  zipDouble->script = {{ENG_ACT_TOTAL_FILES, 0, 3, ""},
                       {ENG_ACT_NEW_FILE, 0, 1, "a"},
                       {ENG_ACT_PROGRESS, 0, 1, ""},
                       {ENG_ACT_NEW_FILE, 0, 1, "b"}};
  z.FSpecArgs = {"f"};
  z.AddFiles();
  EXPECT_EQ(zipDouble->answers, (std::vector<int>{0, 0, -1}));
  EXPECT_EQ(pumps, 3);
  EXPECT_FALSE(z.CancelRequested);
}

TEST_F(EngineCalls, SecondAddFromACallbackReturnsAtOnceWithItsSpecs) {
  std::vector<std::string> seenInside;
  int innerDone = 0;
  z.OnProgress = [&](TZipArchiver& s, ProgressType t, const std::string&, int64_t) {
    // While the add is running, the nested AddFiles and DeleteFiles return at once. They leave
    // "second" in the specs and never reach the engine, which sees only "first".
    if (t != ProgressType::ProgrNewFile) return;
    s.FSpecArgs = {"second"};
    s.AddFiles();
    s.DeleteFiles();
    seenInside = s.FSpecArgs;
    ++innerDone;
  };
  zipDouble->script = {{ENG_ACT_NEW_FILE, 0, 1, "a"}};
  zipDouble->result = 1;
  z.FSpecArgs = {"first"};
  z.AddFiles();
  EXPECT_EQ(innerDone, 1);
  EXPECT_EQ(zipDouble->calls, 1);
  EXPECT_EQ(zipDouble->specs, std::vector<std::string>{"first"});
  EXPECT_EQ(seenInside, std::vector<std::string>{"second"});
  EXPECT_EQ(z.FilesProcessed, 1);
}

TEST_F(EngineCalls, ExtractGuardIsItsOwn) {
  // An extract started from an add's callback runs: the guards are apart.
  zipDouble->script = {{ENG_ACT_NEW_FILE, 0, 1, "a"}};
  z.OnProgress = [&](TZipArchiver& s, ProgressType t, const std::string&, int64_t) {
    // The unzip engine has its own busy guard, so an extract started during an add's callback does
    // call the engine.
    if (t == ProgressType::ProgrNewFile) s.ExtractFiles();
  };
  z.FSpecArgs = {"f"};
  z.AddFiles();
  EXPECT_EQ(unzDouble->calls, 1);
}

TEST_F(EngineCalls, DirectoryIsReadAgainOnlyAfterAnAddOrDeleteThatDidSomething) {
  struct Case {
    int op;  // 0 add, 1 delete, 2 extract, 3 test
    int result;
    int dirUpdates;
  } cases[] = {{0, 0, 0}, {0, 2, 1}, {1, 0, 0}, {1, 1, 1}, {2, 3, 0}, {3, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op * 10 + c.result);
    zipDouble->result = unzDouble->result = c.result;
    rec.dirUpdates = 0;
    z.FSpecArgs = {"f"};
    z.ExtrOptions = c.op == 3 ? ExtrOpts{ExtrOptsEnum::ExtrTest} : ExtrOpts{};
    if (c.op == 0) z.AddFiles();
    else if (c.op == 1) z.DeleteFiles();
    else z.ExtractFiles();
    EXPECT_EQ(z.FilesProcessed, c.result);
    EXPECT_EQ(rec.dirUpdates, c.dirUpdates);
  }
}

// The folder of an extract or an add goes to the engine as a descriptor;
// the current folder stays. An engine too old to take one is not called.
TEST_F(EngineCalls, TheFolderGoesToTheEngineAndTheCurrentFolderStays) {
  fs::create_directories(dir.path() / "out");
  const fs::path here = fs::current_path();
  struct Case {
    bool add;
    int version;
    bool called;
  } cases[] = {{false, 155, true}, {true, 155, true}, {false, 154, false}, {true, 154, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.add ? "add " : "extract ") + std::to_string(c.version));
    DoubleControl& d = c.add ? *zipDouble : *unzDouble;
    d.Reset();
    d.version = c.version;
    d.result = 1;
    z.FSpecArgs = {"f"};
    (c.add ? z.AddBaseDir : z.ExtrBaseDir) = dir / "out";
    if (c.add) z.AddFiles();
    else z.ExtractFiles();
    EXPECT_EQ(fs::current_path(), here);
    EXPECT_EQ(d.calls, c.called ? 1 : 0);
    if (c.called) {
      // Compared with the canonical path, because the double reads the folder back from the
      // descriptor, which gives the resolved path.
      EXPECT_EQ(d.folder, fs::canonical(dir.path() / "out").string());
    } else {
      EXPECT_EQ(z.LastErrCode, msg::EngineTakesNoFolder);
      EXPECT_EQ(z.LastMessage,
                "This engine (version 154) cannot be given the folder " + (dir / "out") + "; nothing was done");
    }
    z.AddBaseDir.clear();
    z.ExtrBaseDir.clear();
  }
  // Without a folder none is given, and the current folder is the engine's.
  unzDouble->Reset();
  z.FSpecArgs = {"f"};
  z.ExtractFiles();
  EXPECT_EQ(unzDouble->calls, 1);
  EXPECT_EQ(unzDouble->folder, "");
}

// ---- loading ----

TEST_F(EngineCalls, MissingLibraryOrEntryPointGivesItsMessage) {
  // Files that are not libraries cannot be loaded, so each engine reports its not-found message.
  WriteAll(dir.path() / "broken" / ZIPENG_LIBRARY_NAME, "not a library");
  WriteAll(dir.path() / "broken" / UNZENG_LIBRARY_NAME, "not a library");
  struct Case {
    std::string folder;
    int zipMsg, unzMsg;
  } cases[] = {{std::string(DOUBLE_ROOT) + "/noexec", msg::ZipEngExecMissing, msg::UnzEngExecMissing},
               {std::string(DOUBLE_ROOT) + "/noversion", msg::ZipEngVersionMissing, msg::UnzEngVersionMissing},
               {dir / "broken", msg::ZipEngNotFound, msg::UnzEngNotFound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    z.SetDLLDirectory(c.folder);
    rec = {};
    z.FSpecArgs = {"f"};
    z.AddFiles();
    z.ExtractFiles();
    EXPECT_EQ(z.GetZipEngineVersion(), 0);
    // Each round gives three messages: the add's zip message, the extract's unzip message, then
    // the zip version query's message. The query returns 0, the specs are kept, and both guards
    // are released.
    EXPECT_EQ(MessageIds(), (std::vector<int>{c.zipMsg, c.unzMsg, c.zipMsg}));
    EXPECT_EQ(z.FSpecArgs, std::vector<std::string>{"f"});
    EXPECT_FALSE(Internals(z).ZipEngineBusy);
    EXPECT_FALSE(Internals(z).UnzipEngineBusy);
  }
}

TEST_F(EngineCalls, VersionQueriesLoadAndTraceReportsTheLoad) {
  zipDouble->version = 153;
  unzDouble->version = 152;
  EXPECT_EQ(z.GetZipEngineVersion(), 153);
  EXPECT_EQ(z.GetUnzipEngineVersion(), 152);
  // Without Trace, loading for a version query reports nothing. With Trace, each query gives one
  // load message.
  EXPECT_TRUE(rec.messages.empty());
  z.Trace = true;
  z.GetZipEngineVersion();
  z.GetUnzipEngineVersion();
  EXPECT_EQ(MessageIds(), (std::vector<int>{msg::ZipEngLoaded, msg::UnzEngLoaded}));
}

}  // namespace
