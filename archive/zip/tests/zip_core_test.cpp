// The component's properties, messages, exception and name conversion.
#include "zip/ZipArchiver.h"
#include "ZipArchiverImpl.h"

#include <gtest/gtest.h>

using namespace zip;
using namespace zipdir::layout;

// A newly constructed archiver has no file name, no entries, a zero data offset and no open input
// handle. SFXOptions holds only SFXCheckSize, which shows as bit 4 (0x10).
TEST(ZipCore, DefaultsOfCreate) {
  TZipArchiver z;
  EXPECT_FALSE(z.Verbose);
  EXPECT_FALSE(z.Trace);
  EXPECT_EQ(z.AddCompLevel, 9);
  EXPECT_TRUE(z.AddOptions.Empty());
  EXPECT_TRUE(z.ExtrOptions.Empty());
  EXPECT_EQ(z.SFXOptions, SFXOpts{SFXOptsEnum::SFXCheckSize});
  EXPECT_EQ(z.SFXOptions.ToBits(), 0x10);
  EXPECT_TRUE(z.FSpecArgs.empty());
  EXPECT_FALSE(z.Unattended);
  EXPECT_EQ(z.ZipFilename(), "");
  EXPECT_EQ(z.SFXPath, "ZipStub.bin");
  EXPECT_EQ(z.SFXOverWriteMode, OvrOpts::OvrConfirm);
  EXPECT_EQ(z.SFXCaption, "Self-extracting Archive");
  EXPECT_EQ(z.MaxVolumeSize, 0);
  EXPECT_EQ(z.MinFreeVolumeSize, 65536);
  EXPECT_TRUE(z.ConfirmErase);
  EXPECT_EQ(z.CodePage, CodePageOpts::cpAuto);
  EXPECT_EQ(z.HowToDelete, DeleteOpts::htdAllowUndo);
  EXPECT_EQ(z.Count(), 0);
  EXPECT_EQ(z.ZipDataOffset, 0);
  EXPECT_FALSE(Internals(z).InHandle.IsOpen());
}

// Each enum member n maps to bit n. AddDirNames is bit 0 and AddDiskSpanErase is bit 11, giving
// 0x0801. Exclude and Include return the set, so they chain. Swapping in AddEncrypt (bit 8) gives
// 0x0900.
TEST(ZipCore, SetsUseBitNForMemberN) {
  AddOpts a{AddOptsEnum::AddDirNames, AddOptsEnum::AddDiskSpanErase};
  EXPECT_EQ(a.ToBits(), 0x0801);
  a.Exclude(AddOptsEnum::AddDirNames).Include(AddOptsEnum::AddEncrypt);
  EXPECT_EQ(a.ToBits(), 0x0900);
  EXPECT_TRUE(ExtrOpts::FromBits(0x10).Has(ExtrOptsEnum::ExtrTest));
  EXPECT_EQ(static_cast<int>(ProgressType::ProgrTotalSize), 4);
}

// SetDLLDirectory strips exactly one trailing separator, but a lone "/" is kept. VersionInfo
// reports its fixed text whatever SetVersionInfo was given.
TEST(ZipCore, PropertyWriters) {
  TZipArchiver z;
  z.SetDLLDirectory("/opt/arvok/");
  EXPECT_EQ(z.DLLDirectory(), "/opt/arvok");
  z.SetDLLDirectory("/opt/arvok//");
  EXPECT_EQ(z.DLLDirectory(), "/opt/arvok/");  // only one separator goes
  z.SetDLLDirectory("/");
  EXPECT_EQ(z.DLLDirectory(), "/");
  z.SetVersionInfo("9.99");
  EXPECT_EQ(z.VersionInfo(), "1.52 K");
  std::vector<std::string> specs{"a.txt", "b/*.*"};
  // FSpecArgs keeps its own copy, so clearing the source vector afterwards leaves both specs in
  // place.
  z.FSpecArgs = specs;
  specs.clear();
  EXPECT_EQ(z.FSpecArgs.size(), 2u);
}

TEST(ZipCore, MessageTableAndPlaceholders) {
  struct Row {
    int id;
    const char* text;
  } rows[] = {
      {10102, "Error - no zip file specified!"},
      {10202, "Unknown error in List() function\n"},
      {10801, "Error - On or more of the 4 property strings mentioned below exceeds 255 characters!"},
      {11024, "UnKnown error in function ReadSpan(), WriteSpan(), Rename() or CopyZippedFiles()\n"},
      {11031, "Error while reading a Extended Local signature"},
      {11035, "\nin drive: %s"},
      {11037, "This is the first disk in a backup set,\nplease insert the last disk of this set"},
      {11046, "Please insert disk volume %.1d"},
  };
  // Known ids return their table text exactly, including spelling, leading or trailing newlines
  // and placeholders.
  for (const Row& r : rows) EXPECT_EQ(LoadMessageText(r.id, "x"), r.text) << r.id;
  // Ids missing from the table return the caller's fallback text unchanged.
  EXPECT_EQ(LoadMessageText(10104, "fallback"), "fallback");
  EXPECT_EQ(LoadMessageText(11042, "fallback"), "fallback");
  // Message 11034 holds two numeric placeholders, which are filled in order from the value list.
  EXPECT_EQ(FormatMessageText(LoadMessageText(11034, ""), {int64_t{2}, int64_t{5}}),
            "Please insert disk volume 2 of 5");
  // A doubled "%%" yields one literal percent sign and consumes no value.
  EXPECT_EQ(FormatMessageText("100%% of %s", {std::string("x")}), "100% of x");
}

TEST(ZipCore, ExceptionConstructors) {
  // CreateWithId stores the id and the display flag as given, and loads the text for that id.
  EZipArchiver a = EZipArchiver::CreateWithId(11013, false);
  EXPECT_EQ(a.ResId, 11013);
  EXPECT_FALSE(a.Display);
  EXPECT_EQ(a.Text(), "Error while reading a central header");
  // CreateWithNumber sets Display and formats the number into the message, so 3 becomes "3th".
  EZipArchiver b = EZipArchiver::CreateWithNumber(11038, 3);
  EXPECT_TRUE(b.Display);
  EXPECT_EQ(b.Text(), "This is the 3th disk in a backup set,\nplease insert the last disk of this set");
  // CreateWithText puts the string into the %s placeholder of the message.
  EZipArchiver c = EZipArchiver::CreateWithText(11004, "/media/floppy/");
  EXPECT_EQ(c.Text(), "Drive /media/floppy/ is NOT defined");
  // A number without text: the default, placeholders untouched.
  EZipArchiver d = EZipArchiver::CreateWithNumber(10999, 7);
  // The text names the missing id, while ResId still keeps that id.
  EXPECT_EQ(d.Text(), "ArcMsgXX.res is probably not bound to executable\nMissing String ID is: 10999");
  EXPECT_EQ(d.ResId, 10999);
}

// Every report both updates LastErrCode and LastMessage and calls OnMessage. All three calls here
// pass code 0 to the handler.
TEST(ZipCore, ReportMessageAndException) {
  TZipArchiver z;
  z.Unattended = true;
  std::vector<std::pair<int, std::string>> seen;
  z.OnMessage = [&](TZipArchiver&, int code, const std::string& t) { seen.emplace_back(code, t); };
  // The extra text is appended directly after the loaded message, with no separator added.
  Internals(z).ReportMessage(10801, "\r\nSFXCaption + SFXDefaultDir + SFXCommandLine = 250");
  EXPECT_EQ(z.LastErrCode, 10801);
  EXPECT_EQ(z.LastMessage,
            "Error - On or more of the 4 property strings mentioned below exceeds 255 characters!"
            "\r\nSFXCaption + SFXDefaultDir + SFXCommandLine = 250");
  // An id with no table entry reports the missing-string text naming that id.
  Internals(z).ReportMessage(10998);
  EXPECT_EQ(z.LastMessage, "ArcMsgXX.res is probably not bound to executable\nMissing String ID is: 10998");
  // ReportException reports through the same path, using the exception's id and text.
  Internals(z).ReportException(EZipArchiver::CreateWithId(11007, false));
  EXPECT_EQ(z.LastErrCode, 11007);
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& s : seen) EXPECT_EQ(s.first, 0);
  EXPECT_EQ(seen[2].second, "User canceled operation");
}

// Each combination of host, version and CodePage is checked against one expected rule.
TEST(ZipCore, ConvertOemNameTable) {
  // Bytes that are UTF-8 ("\u00FC") and code page 437 ("\u251C\u255D") at once,
  // so a conversion shows.
  const std::string stored =
      "\xC3\xBC"
      "ber.txt";
  const std::string converted =
      "\xE2\x94\x9C\xE2\x95\x9D"
      "ber.txt";
  for (int host : {0, 3, 6, 11}) {
    for (int version : {50, 20}) {
      for (CodePageOpts cp : {CodePageOpts::cpAuto, CodePageOpts::cpNone, CodePageOpts::cpOEM}) {
        TZipArchiver z;
        z.CodePage = cp;
        // The host goes in the high byte and the version in the low byte; for example, host 11
        // with version 50 gives 0x0B32.
        const auto madeBy = static_cast<uint16_t>(host << 8 | version);
        // cpOEM always converts and host 6 always converts. Host 11 converts only at version 50,
        // and host 0 only under cpAuto. Host 3 converts only with cpOEM.
        const bool expect = (cp == CodePageOpts::cpAuto && host == 0) || host == 6 || (host == 11 && version == 50) ||
                            cp == CodePageOpts::cpOEM;
        EXPECT_EQ(Internals(z).ConvertOemName(stored, madeBy, 0), expect ? converted : stored)
            << "host " << host << " version " << version << " cp " << static_cast<int>(cp);
        // Bytes that are no UTF-8 are read from the OEM page in any case.
        EXPECT_EQ(Internals(z).ConvertOemName("\x81"
                                              "ber",
                                              madeBy, 0),
                  "\xC3\xBC"
                  "ber");
        // Plain ASCII names come back unchanged under every setting.
        EXPECT_EQ(Internals(z).ConvertOemName("plain.txt", madeBy, 0), "plain.txt");
        // With bit 11 the name is UTF-8 whatever the rest says.
        EXPECT_EQ(Internals(z).ConvertOemName(stored, madeBy, kFlagUtf8), stored);
      }
    }
  }
}

TEST(ZipCore, VolumeNamesAndSlashes) {
  // The text is n+1 padded to three digits: 0 gives "001" and 998 gives "999".
  EXPECT_EQ(TZipArchiver::Impl::VolumeNumberText(0), "001");
  EXPECT_EQ(TZipArchiver::Impl::VolumeNumberText(9), "010");
  EXPECT_EQ(TZipArchiver::Impl::VolumeNumberText(998), "999");
  // The last three characters of the name before the extension are replaced. A shorter name such
  // as "ab" is replaced entirely. A dot inside a directory name is not taken as an extension.
  EXPECT_EQ(TZipArchiver::Impl::ReadingPartName("/save/arch003.zip", 0), "/save/arch001.zip");
  EXPECT_EQ(TZipArchiver::Impl::ReadingPartName("/save/arch003", 1), "/save/arch002");
  EXPECT_EQ(TZipArchiver::Impl::ReadingPartName("/sa.ve/ab.zip", 0), "/sa.ve/001.zip");
  // Writing appends the number to the name rather than replacing characters.
  EXPECT_EQ(TZipArchiver::Impl::WritingPartName("/save/arch.zip", 1), "/save/arch002.zip");
  EXPECT_EQ(TZipArchiver::Impl::WritingPartName("/sa.ve/arch", 0), "/sa.ve/arch001");
  // A slash is added only when one is not already there.
  EXPECT_EQ(TZipArchiver::Impl::AppendSlash("/tmp"), "/tmp/");
  EXPECT_EQ(TZipArchiver::Impl::AppendSlash("/tmp/"), "/tmp/");
  // Forward slashes come back unchanged.
  EXPECT_EQ(TZipArchiver::Impl::SlashesToBackslashes("a/b"), "a/b");
}
