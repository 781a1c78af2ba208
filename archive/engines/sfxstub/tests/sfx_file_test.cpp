// Finding the payload of a self-extracting program.
#include "SfxFile.h"

#include <gtest/gtest.h>

namespace {

// Appends the low 16 bits of v, low byte first; higher bits are dropped, so 0x031E gives the bytes
// 0x1E then 0x03.
void Le16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
// Writes 32 bits little-endian as two halves, the low half first.
void Le32(std::string& s, uint32_t v) {
  Le16(s, v & 0xFFFF);
  Le16(s, v >> 16);
}

// prefix + header + one stored entry "a.txt" + directory + end record.
std::string Program(const std::string& prefix, const std::string& header, bool shifted, const std::string& tail = "") {
  // The stored sizes (5) written below must match the lengths of name and data.
  const std::string name = "a.txt", data = "hello";
  std::string local;
  Le32(local, 0x04034b50);
  Le16(local, 10);
  Le16(local, 0);
  Le16(local, 0);
  Le32(local, 0);
  Le32(local, 0x3610a686);
  Le32(local, 5);
  Le32(local, 5);
  Le16(local, 5);
  Le16(local, 0);
  local += name + data;
  // Shifted offsets count from the start of the whole program, unshifted ones from the start of
  // the archive; the reader must accept both.
  const uint32_t base = shifted ? uint32_t(prefix.size() + header.size()) : 0;
  std::string cd;
  Le32(cd, 0x02014b50);
  Le16(cd, 0x031E);
  Le16(cd, 10);
  Le16(cd, 0);
  Le16(cd, 0);
  Le32(cd, 0);
  Le32(cd, 0x3610a686);
  Le32(cd, 5);
  Le32(cd, 5);
  Le16(cd, 5);
  Le16(cd, 0);
  Le16(cd, 0);
  Le16(cd, 0);
  Le16(cd, 0);
  Le32(cd, 0);
  Le32(cd, base);
  cd += name;
  std::string end;
  Le32(end, 0x06054b50);
  Le16(end, 0);
  Le16(end, 0);
  Le16(end, 1);
  Le16(end, 1);
  Le32(end, uint32_t(cd.size()));
  // The directory follows the 40-byte local record (30 fixed bytes, the 5-byte name, the 5 data
  // bytes), so with a 3000-byte stub and a 256-byte header a shifted offset is 3296.
  Le32(end, base + uint32_t(local.size()));
  Le16(end, 0);
  return prefix + header + local + cd + end + tail;
}

// "MPU", the option byte and three length bytes, then the texts; a length over 255 wraps in its
// byte.
std::string Header(uint8_t options, const std::string& caption, const std::string& dir, const std::string& cmd) {
  std::string h = "MPU";
  h += char(options);
  h += char(caption.size());
  h += char(dir.size());
  h += char(cmd.size());
  h += caption + dir + cmd;
  // Pads or truncates to exactly 256 bytes, which puts the local record at the stub size plus 256.
  h.resize(256, '\0');
  return h;
}

TEST(SfxFile, FindsHeaderAndEntriesWithShiftedAndUnshiftedOffsets) {
  const std::string stub(3000, 's');
  for (bool shifted : {true, false}) {
    sfx::Payload p;
    std::string why;
    ASSERT_TRUE(sfx::ReadPayloadBytes(Program(stub, Header(0x48, "Title", "><", "setup|-q \"a b\""), shifted), p, why))
        << why;
    EXPECT_EQ(p.headerPos, 3000);
    EXPECT_EQ(p.options, 0x48);
    EXPECT_EQ(p.caption, "Title");
    EXPECT_EQ(p.defaultDir, "><");
    EXPECT_EQ(p.command, "setup|-q \"a b\"");
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_EQ(p.entries[0].name, "a.txt");
    // Both offset modes must resolve to the same place: 3000 + 256.
    EXPECT_EQ(p.entries[0].local, 3256);
    EXPECT_TRUE(p.complete);
  }
}

TEST(SfxFile, RefusesWhatIsNoSelfExtractor) {
  const std::string stub(3000, 's');
  sfx::Payload p;
  std::string why;
  EXPECT_FALSE(sfx::ReadPayloadBytes(stub, p, why));
  // No "MPU" marker in the header block, so the refusal names the header.
  EXPECT_FALSE(sfx::ReadPayloadBytes(Program(stub, std::string(256, 'x'), true), p, why));
  EXPECT_NE(why.find("header"), std::string::npos);
  std::string bad = Header(0, std::string(200, 'c'), std::string(100, 'd'), "");
  // Lengths 200 and 100 claim 307 bytes after the 7 fixed ones, more than the 256 block holds.
  bad[4] = char(200);
  bad[5] = char(100);
  EXPECT_FALSE(sfx::ReadPayloadBytes(Program(stub, bad, true), p, why));
  // Bytes after the archive fail the size check, not the reading.
  ASSERT_TRUE(sfx::ReadPayloadBytes(Program(stub, Header(0, "", "", ""), true, "garbage"), p, why));
  EXPECT_FALSE(p.complete);
}

TEST(SfxFile, ParametersSplitOnBlanksWithQuotes) {
  // Quotes keep blanks and join the text around them; a run of blanks separates once; "" gives one
  // empty parameter.
  EXPECT_EQ(sfx::SplitParams("-q  \"a b\" c\"d e\"f \"\""), (std::vector<std::string>{"-q", "a b", "cd ef", ""}));
  EXPECT_TRUE(sfx::SplitParams("   ").empty());
}

}  // namespace
