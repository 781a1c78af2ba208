// The registry script: value lines, the key walk, names it cannot carry.
#include "vantroc/MyRegistryExport.h"
#include "platform/Registry.h"
#include "rules_fixture.h"

using namespace vantroc;
using plat::reg::Hive;
using plat::reg::Key;
using plat::reg::RawValue;

namespace {

// Text copies the string's bytes with no NUL added, so cut-at-NUL cases are built with Raw.
RawValue Raw(uint32_t type, std::vector<uint8_t> data) { return RawValue{type, std::move(data)}; }
RawValue Text(uint32_t type, const std::string& s) { return RawValue{type, std::vector<uint8_t>(s.begin(), s.end())}; }

// An empty expected line marks a type that is skipped.
TEST(ExportValueLine, OneLinePerType) {
  using namespace plat::reg;
  struct Case {
    const char* name;
    RawValue value;
    const char* line;
  } cases[] = {
      {"Location", Text(REG_SZ, "C:\\x"), "\"Location\"=\"C:\\\\x\""},
      {"Q", Text(REG_SZ, "say \"hi\""), "\"Q\"=\"say \\\"hi\\\"\""},
      {"a\\b\"c", Text(REG_SZ, ""), "\"a\\\\b\\\"c\"=\"\""},
      {"", Text(REG_SZ, "default"), "@=\"default\""},
      {"E", Text(REG_EXPAND_SZ, "%HOME%/x"), "\"E\"=\"%HOME%/x\""},
      {"Cut", Raw(REG_SZ, {'a', 0, 'b'}), "\"Cut\"=\"a\""},
      {"D", Raw(REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}), "\"D\"=dword:FFFFFFFF"},
      {"D1", Raw(REG_DWORD, {0x01, 0x02, 0x00, 0x00}), "\"D1\"=dword:00000201"},
      {"Short", Raw(REG_DWORD, {0x01, 0x02}), "\"Short\"=hex(4):01,02"},
      {"B", Raw(REG_BINARY, {1, 2, 0xFF}), "\"B\"=hex:01,02,FF"},
      {"Empty", Raw(REG_BINARY, {}), "\"Empty\"=hex:"},
      {"None", Raw(REG_NONE, {0xAB}), "\"None\"=hex(0):AB"},
      {"Multi", Raw(REG_MULTI_SZ, {'a', 0, 0}), "\"Multi\"=hex(7):61,00,00"},
      {"Ten", Raw(10, {1}), "\"Ten\"=hex(10):01"},
      {"Q8", Raw(REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}), ""},
      {"Odd", Raw(99, {1}), ""},
      {"Break", Text(REG_SZ, "a\r\n[HKEY]"), "\"Break\"=hex(1):61,0D,0A,5B,48,4B,45,59,5D,00"},
      {"Tab", Text(REG_EXPAND_SZ, "\t"), "\"Tab\"=hex(2):09,00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExportValueLine(c.name, c.value), c.line) << c.name;
}

class ExportTree : public VantrocWorld {};

// Subkey A is listed before b although it was made after it, following the order SubKeyNames
// gives; each key, even an empty one, gets its bracket line and a blank line.
TEST_F(ExportTree, DepthFirstWithEmptyKeysAndTheInjectionFixture) {
  Key root = Key::Open(Hive::CurrentUser, "SOFTWARE\\T", true);
  root.WriteDword("VersionMajor", 1);
  root.WriteString("Location", "/opt/vantro/libvantro.so");
  Key b = root.OpenSubKey("b", true);
  b.OpenSubKey("deep", true).WriteRaw("bin", plat::reg::REG_BINARY, "\x01\x02", 2);
  root.OpenSubKey("A", true);  // empty: its bracket line and a blank line
  // A folder whose name tries to start a key of its own.
  const std::string evil = "/x\"]\r\n[HKEY_LOCAL_MACHINE\\Evil]\r\n@=\"";
  b.WriteString("/plain \"quoted\"", "");

  // The prefix shows that the script is appended to the caller's text, and that a failure leaves
  // the text unchanged.
  std::string text = "kept|";
  ASSERT_TRUE(ExportRegistryKey(Hive::CurrentUser, "SOFTWARE\\T", text).ok);
  EXPECT_EQ(text,
            "kept|"
            "[HKEY_CURRENT_USER\\SOFTWARE\\T]\r\n"
            "\"VersionMajor\"=dword:00000001\r\n"
            "\"Location\"=\"/opt/vantro/libvantro.so\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\T\\A]\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\T\\b]\r\n"
            "\"/plain \\\"quoted\\\"\"=\"\"\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\T\\b\\deep]\r\n"
            "\"bin\"=hex:01,02\r\n"
            "\r\n");
  EXPECT_EQ(RegExportHeader(), "REGEDIT4\r\n\r\n");

  // The same name as a value name: refused, named in the result, nothing
  // appended.
  b.WriteString(evil, "");
  text = "kept|";
  ExportResult r = ExportRegistryKey(Hive::CurrentUser, "SOFTWARE\\T", text);
  EXPECT_FALSE(r.ok);
  // The CR and LF appear as \x0D\x0A, so the name in the message stays on one line.
  EXPECT_EQ(r.refusedName, "/x\"]\\x0D\\x0A[HKEY_LOCAL_MACHINE\\Evil]\\x0D\\x0A@=\"");
  EXPECT_EQ(text, "kept|");
  b.DeleteValue(evil);
  // As data it goes in byte form, so it cannot start a line.
  b.WriteString("/y", evil);
  text.clear();
  ASSERT_TRUE(ExportRegistryKey(Hive::CurrentUser, "SOFTWARE\\T", text).ok);
  EXPECT_EQ(text.find("\r\n[HKEY_LOCAL_MACHINE"), std::string::npos);
  // As data the same text goes in hex(1) form, so its CR LF is written as the bytes 0D,0A and
  // never as a line break.
  EXPECT_NE(text.find("\"/y\"=hex(1):2F,78,22,5D,0D,0A,5B"), std::string::npos);
  // A key name with a bracket.
  root.OpenSubKey("x]y", true);
  text.clear();
  r = ExportRegistryKey(Hive::CurrentUser, "SOFTWARE\\T", text);
  EXPECT_FALSE(r.ok);
  // The reported name is the key's full path, not only its last part.
  EXPECT_EQ(r.refusedName, "SOFTWARE\\T\\x]y");
  // A missing key.
  r = ExportRegistryKey(Hive::CurrentUser, "SOFTWARE\\Nothing", text);
  EXPECT_FALSE(r.ok);
  // A key that does not open fails without a refused name.
  EXPECT_EQ(r.refusedName, "");
}

}  // namespace
