/*
 * Tests the .zip association kept in the key store reached through plat::reg. Associate writes the
 * extension and class keys and backs up the type held before under kBackupKey, and
 * RestoreAssociation puts that type back. IsAssociated checks both keys and resets another
 * version's registration, and the context menu keys are registered and removed. The Assoc fixture
 * points the association at a program path with a blank in it and sets the desktop adapter's
 * variable to "0". Its destructor clears the program and the injected write failure, because both
 * are set through free functions and would otherwise carry into the next test. The last tests turn
 * the adapter on with a scripted xdg-mime.
 */
#include "ArvokTestEnv.h"
#include "app/Association.h"
#include "app/AssociationTesting.h"
#include "app/Settings.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace arvok;
using plat::reg::Hive;
using plat::reg::Key;
namespace fs = std::filesystem;

namespace {

// Returns distinct markers for a missing key and for a missing value, so an expectation can tell
// the two apart; the empty name reads the key's default value. The key is opened with false,
// unlike the true passed before each write.
std::string Text(Hive h, const std::string& key, const std::string& name = "") {
  Key k = Key::Open(h, key, false);
  if (!k) return "<no key>";
  return k.ReadString(name).value_or("<no value>");
}

// Seeds the .zip key with another program's type and content type, as a prior association would
// have left them.
void SetZipType(const std::string& type, const std::string& content) {
  Key k = Key::Open(Hive::ClassesRoot, ".zip", true);
  k.WriteString("", type);
  k.WriteString("Content Type", content);
}

std::string ReadAll(const std::string& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Assoc : ::testing::Test {
  arvoktest::ScratchEnv env;
  std::string program;
  // The program path has a blank in it so the quoting of the command and icon values is checked;
  // only its folder is created, never the program file.
  Assoc() {
    program = env.Root() + "/opt/my apps/arvok";
    fs::create_directories(env.Root() + "/opt/my apps");
    SetAssociationProgram(program);
    // "0" keeps the desktop adapter off in every test unless a test sets it again.
    env.Set(kDesktopAssociationEnv, "0");
  }
  ~Assoc() override {
    SetAssociationProgram("");
    FailAssociationWriteAt(-1);
  }
};

}  // namespace

TEST_F(Assoc, AssociateWritesTheTypeAndRestoreGivesTheOldOneBack) {
  SetZipType("Parcelo", "application/zip");
  ASSERT_TRUE(Associate(false));
  EXPECT_EQ(Text(Hive::ClassesRoot, ".zip"), "Arvok");
  EXPECT_EQ(Text(Hive::ClassesRoot, ".zip", "Content Type"), "application/x-zip-compressed");
  // An empty string rather than a marker shows that the NullFile value exists and is empty.
  EXPECT_EQ(Text(Hive::ClassesRoot, ".zip\\ShellNew", "NullFile"), "");
  EXPECT_EQ(Text(Hive::ClassesRoot, "Arvok"), "Arvok Archive");
  EXPECT_EQ(Text(Hive::ClassesRoot, "Arvok\\DefaultIcon"), program + ",0");
  EXPECT_EQ(Text(Hive::ClassesRoot, "Arvok\\Shell\\Open\\Command"), "\"" + program + "\" \"%1\"");
  // The type held before the association is saved so that RestoreAssociation can bring it back.
  EXPECT_EQ(Text(Hive::CurrentUser, kBackupKey, "OldFileType"), "Parcelo");

  // A second association keeps the backup of the type held before.
  ASSERT_TRUE(Associate(false));
  // A second Associate call leaves the saved "Parcelo" in place rather than overwriting it with
  // the program's own type.
  EXPECT_EQ(Text(Hive::CurrentUser, kBackupKey, "OldFileType"), "Parcelo");

  ASSERT_TRUE(RestoreAssociation(false));
  EXPECT_EQ(Text(Hive::ClassesRoot, ".zip"), "Parcelo");
  EXPECT_EQ(Text(Hive::ClassesRoot, ".zip", "Content Type"), "application/zip");
  // Restoring gives back only the extension key; the class key written by Associate remains.
  EXPECT_EQ(Text(Hive::ClassesRoot, "Arvok"), "Arvok Archive");  // stays registered
}

TEST_F(Assoc, WithoutAPreviousTypeRestoreDeletesTheExtensionKey) {
  ASSERT_TRUE(Associate(false));
  ASSERT_TRUE(RestoreAssociation(false));
  EXPECT_FALSE(plat::reg::KeyExists(Hive::ClassesRoot, ".zip"));
  // A backup that says Arvok counts as none.
  Key(Key::Open(Hive::CurrentUser, kBackupKey, true)).WriteString("OldFileType", "Arvok");
  SetZipType("Arvok", "x");
  ASSERT_TRUE(RestoreAssociation(false));
  EXPECT_FALSE(plat::reg::KeyExists(Hive::ClassesRoot, ".zip"));
}

TEST_F(Assoc, IsAssociatedNeedsBothKeysAndResetsAnotherVersion) {
  EXPECT_FALSE(IsAssociated());
  // A lowercase type does not match, so the class key alone is not enough.
  SetZipType("arvok", "");  // letter case counts
  Key::Open(Hive::ClassesRoot, "Arvok", true);
  EXPECT_FALSE(IsAssociated());
  SetZipType("Arvok", "");
  // With the right type but no class key, the answer is still false: both keys are needed.
  plat::reg::DeleteKeyTree(Hive::ClassesRoot, "Arvok");
  EXPECT_FALSE(IsAssociated());

  // Another version's registration: reset, with the user's data kept.
  SetZipType("Legacy", "application/zip");
  ASSERT_TRUE(Associate(false));
  Key root = Key::Open(Hive::CurrentUser, kArvokKey, true);
  // A version string of another release, together with user data in the settings, favorites and
  // history keys and a stale extract verb, is set up so the reset can be checked.
  root.WriteString("Version", "2.50");
  Key(Key::Open(Hive::CurrentUser, kSettingsKey, true)).WriteDword("ToolBar", 0);
  Key(Key::Open(Hive::CurrentUser, kFavoritesKey, true)).WriteString("Item_0", "/data");
  Key(Key::Open(Hive::CurrentUser, std::string(kHistoryKey) + "\\Viewer", true)).WriteString("Item_0", "less");
  Key(Key::Open(Hive::ClassesRoot, "Arvok\\shell\\extract", true)).WriteString("", "old");
  // Besides answering true, this call rewrites the version, drops the stale verb and registers the
  // context menu, while the settings, favorites, history and the "Legacy" backup survive.
  EXPECT_TRUE(IsAssociated());
  EXPECT_EQ(Text(Hive::CurrentUser, kArvokKey, "Version"), kArvokVersion);
  EXPECT_FALSE(plat::reg::KeyExists(Hive::ClassesRoot, "Arvok\\shell\\extract"));
  EXPECT_TRUE(IsContextMenuRegistered());
  EXPECT_EQ(Key::Open(Hive::CurrentUser, kSettingsKey).ReadDword("ToolBar"), 0u);
  EXPECT_EQ(Text(Hive::CurrentUser, kFavoritesKey, "Item_0"), "/data");
  EXPECT_EQ(Text(Hive::CurrentUser, std::string(kHistoryKey) + "\\Viewer", "Item_0"), "less");
  EXPECT_EQ(Text(Hive::CurrentUser, kBackupKey, "OldFileType"), "Legacy");
}

TEST_F(Assoc, ContextMenuRegistrationAndItsRemoval) {
  const std::string cls = std::string("CLSID\\") + kContextMenuClsid;
  EXPECT_FALSE(IsContextMenuRegistered());
  // Unregistering with nothing registered still returns true.
  EXPECT_TRUE(UnregisterContextMenu());  // missing keys are no error
  ASSERT_TRUE(RegisterContextMenu());
  EXPECT_TRUE(IsContextMenuRegistered());
  EXPECT_EQ(Text(Hive::ClassesRoot, cls), "Arvok Context Menu Shell Extension");
  // The folder keeps its blanks, unquoted.
  EXPECT_EQ(Text(Hive::ClassesRoot, cls + "\\InProcServer32"), env.Root() + "/opt/my apps/ArvokExt.dll");
  EXPECT_EQ(Text(Hive::ClassesRoot, cls + "\\InProcServer32", "ThreadingModel"), "Apartment");
  // The root folder is stored with a trailing slash and with its blank unquoted.
  EXPECT_EQ(Text(Hive::CurrentUser, kArvokKey, "RootDir"), env.Root() + "/opt/my apps/");
  EXPECT_EQ(Text(Hive::CurrentUser, kArvokKey, "Version"), "2.60.R2");
  for (const char* parent : {"*", "Folder"})
    EXPECT_TRUE(plat::reg::KeyExists(Hive::ClassesRoot,
                                     std::string(parent) + "\\ShellEx\\ContextMenuHandlers\\" + kContextMenuClsid));
  ASSERT_TRUE(UnregisterContextMenu());
  EXPECT_FALSE(IsContextMenuRegistered());
  for (const char* parent : {"*", "Folder"})
    EXPECT_FALSE(plat::reg::KeyExists(Hive::ClassesRoot,
                                      std::string(parent) + "\\ShellEx\\ContextMenuHandlers\\" + kContextMenuClsid));
}

TEST_F(Assoc, ARefusedWriteLeavesNothingHalfWritten) {
  SetZipType("Parcelo", "application/zip");
  // A write refused at any of these points leaves the old type in place and writes neither the
  // class key nor the backup key, so the earlier writes are rolled back.
  for (int at : {0, 3, 7}) {
    FailAssociationWriteAt(at);
    std::string error;
    EXPECT_FALSE(Associate(false, &error)) << at;
    EXPECT_NE(error.find("Unable to write the registry key"), std::string::npos) << error;
    EXPECT_EQ(Text(Hive::ClassesRoot, ".zip"), "Parcelo");
    EXPECT_FALSE(plat::reg::KeyExists(Hive::ClassesRoot, "Arvok"));
    EXPECT_FALSE(plat::reg::KeyExists(Hive::CurrentUser, kBackupKey));
  }
  // The context menu registration rolls back in the same way: no program key is left behind.
  FailAssociationWriteAt(5);
  EXPECT_FALSE(RegisterContextMenu());
  EXPECT_FALSE(IsContextMenuRegistered());
  EXPECT_FALSE(plat::reg::KeyExists(Hive::CurrentUser, kArvokKey));
}

// With the adapter variable at "0", even the calls passing true create no applications folder.
TEST_F(Assoc, DesktopAdapterOffTouchesNoDesktopFolder) {
  const std::string apps = env.Root() + "/home/.local/share/applications";
  ASSERT_TRUE(Associate(true));
  ASSERT_TRUE(RestoreAssociation(true));
  ASSERT_TRUE(ResetRegistration(true));
  EXPECT_FALSE(fs::exists(apps));
}

TEST_F(Assoc, DesktopAdapterOnWritesTheEntryAndSetsAndRestoresTheDefault) {
  // A recording xdg-mime that answers the query with the old default.
  const std::string bin = env.Root() + "/bin";
  const std::string log = env.Root() + "/xdg-mime.log";
  fs::create_directories(bin);
  arvoktest::ScratchEnv::Write(bin + "/xdg-mime",
                               "#!/bin/sh\n"
                               "echo \"$@\" >> '" +
                                   log +
                                   "'\n"
                                   "if [ \"$1\" = query ]; then echo old-archiver.desktop; fi\n");
  ::chmod((bin + "/xdg-mime").c_str(), 0755);
  // Putting bin first on PATH makes the fake xdg-mime shadow any xdg-mime installed on the system.
  env.Set("PATH", bin + ":/usr/bin:/bin");
  env.Set(kDesktopAssociationEnv, "1");

  ASSERT_TRUE(Associate(true));
  const std::string entry = env.Root() + "/home/.local/share/applications/arvok.desktop";
  ASSERT_TRUE(fs::exists(entry));
  const std::string text = ReadAll(entry);
  EXPECT_NE(text.find("MimeType=application/zip;application/x-zip-compressed;"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"" + program + "\" %f"), std::string::npos) << text;
  EXPECT_EQ(Text(Hive::CurrentUser, kBackupKey, "OldDesktopDefault"), "old-archiver.desktop");

  ASSERT_TRUE(RestoreAssociation(true));
  // The log shows the order of calls: the old default is read, then this program's entry is set,
  // then the old default is set back.
  EXPECT_EQ(ReadAll(log),
            "query default application/zip\n"
            "default arvok.desktop application/zip\n"
            "default old-archiver.desktop application/zip\n");

  // No previous default: ours is dropped.
  Key(Key::Open(Hive::CurrentUser, kBackupKey, true)).WriteString("OldDesktopDefault", "");
  ASSERT_TRUE(RestoreAssociation(true));
  EXPECT_FALSE(fs::exists(entry));
}
