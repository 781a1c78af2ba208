/*
 * Tests the start-up rules. They turn command-line arguments into text and choose between handing
 * them to a running window or opening a new one. They also read the reuse-windows setting from the
 * registry and cover the framed messages and socket folder used to reach a running instance. A
 * scratch environment is set up wherever the registry or folders are touched.
 */
#include "ArvokTestEnv.h"
#include "app/StartupRules.h"
#include "platform/Registry.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
namespace fs = std::filesystem;

TEST(Startup, CommandLineText) {
  using V = std::vector<std::string>;
  // Only a lowercase -r is a switch: it takes the following argument alone and drops the rest.
  // Other arguments are joined by spaces, and surrounding whitespace is trimmed.
  EXPECT_EQ(CommandLineText(V{"/a b.zip"}), "/a b.zip");
  EXPECT_EQ(CommandLineText(V{"p", "q"}), "p q");
  EXPECT_EQ(CommandLineText(V{"-r", "/x.zip", "more"}), "/x.zip");
  EXPECT_EQ(CommandLineText(V{"-r"}), "");
  EXPECT_EQ(CommandLineText(V{"-R"}), "-R");
  EXPECT_EQ(CommandLineText(V{"\t/x.zip\n"}), "/x.zip");
  EXPECT_EQ(CommandLineText(V{}), "");
}

TEST(Startup, Decisions) {
  using V = std::vector<std::string>;
  // Handing over needs both flags true and exactly one argument; any other combination opens a new
  // window.
  EXPECT_EQ(DecideStart(true, V{"a.zip"}, true), StartDecision::HandOver);
  EXPECT_EQ(DecideStart(false, V{"a.zip"}, true), StartDecision::NewWindow);
  EXPECT_EQ(DecideStart(true, V{"a.zip", "b"}, true), StartDecision::NewWindow);
  EXPECT_EQ(DecideStart(true, V{}, true), StartDecision::NewWindow);
  EXPECT_EQ(DecideStart(true, V{"a.zip"}, false), StartDecision::NewWindow);
  // A lone verb switch is no path: its own run says what is missing.
  for (const char* v : {"-e", "-x", "-t", "-a", "-d", "-h", "-s"})
    EXPECT_EQ(DecideStart(true, V{v}, true), StartDecision::NewWindow) << v;
  // Uppercase -E is not a verb switch, so it counts as a path.
  EXPECT_EQ(DecideStart(true, V{"-E"}, true), StartDecision::HandOver);
  // With arguments, a verb switch followed by a path runs the verb, while -E opens the path as an
  // archive.
  EXPECT_EQ(CommandLineStepOf(V{}), CommandLineStep::ShowEmpty);
  for (const char* v : {"-e", "-x", "-t", "-a", "-d", "-h", "-s"})
    EXPECT_EQ(CommandLineStepOf(V{v, "p"}), CommandLineStep::RunVerb) << v;
  EXPECT_EQ(CommandLineStepOf(V{"-E", "p"}), CommandLineStep::OpenArchive);
  // The archive is the first argument after an optional -r.
  EXPECT_EQ(CommandLineArchive(V{"-r", "p", "q"}), "p");
  EXPECT_EQ(CommandLineArchive(V{"p", "q"}), "p");
  EXPECT_NE(kIdentityValue, kVerbIdentityValue);
}

TEST(Startup, ReadReuseWindows) {
  arvoktest::ScratchEnv env;
  using plat::reg::Key;
  // A missing key, a missing value or a value stored as text all read as true; a DWORD reads false
  // only when it is 0.
  EXPECT_TRUE(ReadReuseWindows());  // no key
  Key k = Key::Open(plat::reg::Hive::CurrentUser, "Software\\Kestro\\Arvok\\Settings", true);
  EXPECT_TRUE(ReadReuseWindows());  // no value
  k.WriteString("ReuseWindows", "0");
  EXPECT_TRUE(ReadReuseWindows());  // a text is no number
  k.WriteDword("ReuseWindows", 0);
  EXPECT_FALSE(ReadReuseWindows());
  k.WriteDword("ReuseWindows", 7);
  EXPECT_TRUE(ReadReuseWindows());
}

TEST(Startup, FramesAndSocketFolder) {
  arvoktest::ScratchEnv env;
  FrameReader r;
  // A 100000-byte open frame followed by an activate frame, fed in two pieces. Three bytes are too
  // few for a frame; the rest yields both frames in order, then nothing.
  const std::string two = EncodeFrame(FrameOpen, std::string(100000, 'p')) + EncodeFrame(FrameActivate);
  uint8_t type;
  std::string payload;
  r.Append(two.data(), 3);
  EXPECT_FALSE(r.Next(type, payload));
  r.Append(two.data() + 3, two.size() - 3);
  ASSERT_TRUE(r.Next(type, payload));
  EXPECT_EQ(type, FrameOpen);
  EXPECT_EQ(payload.size(), 100000u);
  ASSERT_TRUE(r.Next(type, payload));
  EXPECT_EQ(type, FrameActivate);
  EXPECT_FALSE(r.Next(type, payload));
  const std::string dir = SocketFolder();
  EXPECT_EQ(dir, env.Root() + "/run/arvok");
  // The socket folder sits under the scratch root and is accessible to its owner only.
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(FindRunningInstance().empty());
}
