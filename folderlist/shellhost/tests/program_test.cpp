// The host program itself, run as the file managers run it.
#include "folderlist/FolderListTree.h"
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"
#include "shellhost/Integration.h"
#include "testsupport/Files.h"
#include "testsupport/ReadOnly.h"
#include "testsupport/TempDir.h"

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file at p into a string, so file contents can be compared directly in EXPECT_EQ.
std::string Read(const fs::path& p) { return testsupport::ReadFile(p.string()); }

// Each test runs the host binary SHELLHOST as a child process inside a fresh temporary tree; SetUp
// points the child's home, config, data and runtime folders, and its settings store file, into
// that tree.
class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = dir_.path();
    fs::create_directories(root_ / "home/Desktop");
    fs::create_directories(root_ / "run");
    // Gives the runtime folder owner-only permissions before it is passed to the child as
    // XDG_RUNTIME_DIR.
    fs::permissions(root_ / "run", fs::perms::owner_all);
    // Starts from this process's environment so that variables such as PATH still reach the child;
    // the inserts below replace only the keys they name.
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("HOME", Q(root_ / "home"));
    env_.insert("XDG_CONFIG_HOME", Q(root_ / "home/.config"));
    env_.insert("XDG_DATA_HOME", Q(root_ / "home/.local/share"));
    env_.insert("XDG_RUNTIME_DIR", Q(root_ / "run"));
    // The child opens the same store file as store_, so keys written here through plat::reg are
    // the ones the host reads.
    env_.insert("SUITE_REGISTRY", QString::fromStdString(store_.File()));
    // The offscreen platform lets the host create its Qt objects with no display.
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    std::ofstream(root_ / "a.txt") << "a";
    std::ofstream(root_ / "b.txt") << "b";
  }
  static QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

  struct Result {
    int code;
    std::string out, err;
  };
  // Runs the host in root_ with args and collects all of standard output and standard error once
  // it has ended; a crash gives code -1, so it can never match an expected exit code.
  Result Host(QStringList args) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setWorkingDirectory(Q(root_));
    p.start(SHELLHOST, args);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return void and cannot be used in a
    // function that returns Result.
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
  }
  testsupport::TempDir dir_{"shellhost"};
  fs::path root_;
  plat::reg::ScopedStore store_;
  QProcessEnvironment env_;
};

TEST_F(ProgramTest, RegisterListAndInvoke) {
  fs::create_directories(root_ / "list/one");
  ASSERT_TRUE(folderlist::AddFolderToGroup("Work", (root_ / "list/one").string()));
  // MoveByDefault set to false makes a copy the default, which is why the listed entry reads
  // "(copy)" and why --shift turns a pick into a move further down.
  plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey, true).WriteBool("MoveByDefault", false);
  // Closes this process's store before the host opens the same file.
  plat::reg::CloseStore();

  auto r = Host({"--register", VANTRO_LIBRARY});
  ASSERT_EQ(r.code, 0) << r.err;
  // The listing nests by two spaces per level, marks a submenu with " >", a separator with "----",
  // and gives each item "#n", the offset --invoke takes; the group's folder is #5, the offset used
  // below.
  r = Host({"--list", "a.txt", "b.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "----\n"
            "&Vantro (copy) >\n"
            "  Work >\n"
            "    " +
                (root_ / "list/one").string() +
                "  #5\n"
                "    ----\n"
                "    &Browse for Folder...  #6\n"
                "  ----\n"
                "  &Desktop  #0\n"
                "  Filename(s) to &Clipboard  #1\n"
                "  8.3 &Filename(s) to Clipboard  #2\n"
                "  ----\n"
                "  &Browse for Folder...  #3\n"
                "  ----\n"
                "  C&onfigure...  #4\n"
                "----\n");

  // Copy by default; Shift makes it a move.
  r = Host({"--invoke", "5", "--shift", "a.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  // With --shift the default copy became a move: the file is now in the folder and gone from
  // root_.
  EXPECT_EQ(Read(root_ / "list/one/a.txt"), "a");
  EXPECT_FALSE(fs::exists(root_ / "a.txt"));
  // Without --shift the same offset copies: b.txt stays in root_.
  r = Host({"--invoke", "5", "b.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(root_ / "b.txt"));
  EXPECT_EQ(Read(root_ / "list/one/b.txt"), "b");

  // After "--" a selected file may be called like an option.
  std::ofstream(root_ / "--register") << "r";
  // Everything after "--" is a name, so a file called "--register" is copied instead of starting
  // registration.
  r = Host({"--invoke", "5", "--", "--register"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Read(root_ / "list/one/--register"), "r");
  r = Host({"--list", "--", "--register"});
  EXPECT_NE(r.out.find("&Vantro (copy) >"), std::string::npos) << r.err;

  // Offsets outside the table fail.
  r = Host({"--invoke", "7", "b.txt"});
  // Offset 7 is one past #6, the highest in the listing; the host fails and prints the handler's
  // result code in hex on standard error.
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("0x80070057"), std::string::npos) << r.err;

  r = Host({"--unregister", VANTRO_LIBRARY});
  EXPECT_EQ(r.code, 0) << r.err;
  // With no handler, --list and --invoke say why the same way and fail.
  for (QStringList args : {QStringList{"--list", "b.txt"}, QStringList{"--invoke", "0", "b.txt"}}) {
    // Once the library is unregistered, both commands exit 1 with nothing on standard output and
    // the same single line.
    r = Host(args);
    EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vantro-shellhost: no context-menu handler adds items for this selection\n");
  }
}

TEST_F(ProgramTest, BadInput) {
  // A plain text file given as a library is refused, and the message names it.
  auto r = Host({"--register", Q(root_ / "a.txt")});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("a.txt"), std::string::npos);
  // Every name that cannot be found is named, control characters written
  // out; the names that are there are not.
  for (QStringList args : {QStringList{"--list"}, QStringList{"--invoke", "0"}}) {
    // a.txt exists and must not be reported; the two missing names are reported in their given
    // order, the newline written as \x0a, and the command ends with status 2.
    args << "missing.txt"
         << "a.txt"
         << "two\nlines.txt";
    r = Host(args);
    EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
    EXPECT_EQ(r.err,
              "vantro-shellhost: missing.txt: no such file or folder\n"
              "vantro-shellhost: two\\x0alines.txt: no such file or folder\n")
        << args.join(' ').toStdString();
  }
  // A non-numeric offset is a usage error, status 2, as is giving no arguments at all.
  r = Host({"--invoke", "x", "a.txt"});
  EXPECT_EQ(r.code, 2);
  r = Host({});
  EXPECT_EQ(r.code, 2);
}

// Each command given wrongly ends with status 2 before it does anything.
TEST_F(ProgramTest, EveryBadUsageEndsWithStatus2) {
  // The cases are missing arguments, a surplus one, "--" followed by no names, and offsets that
  // are empty, negative or 32768.
  for (const QStringList& args :
       {QStringList{}, QStringList{"--register"}, QStringList{"--unregister", "a.txt", "b.txt"}, QStringList{"--list"},
        QStringList{"--list", "--"}, QStringList{"--invoke"}, QStringList{"--invoke", "0"},
        QStringList{"--invoke", "32768", "a.txt"}, QStringList{"--invoke", "-1", "a.txt"},
        QStringList{"--invoke", "", "a.txt"}}) {
    const auto r = Host(args);
    EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
    EXPECT_EQ(r.out, "") << args.join(' ').toStdString();
    EXPECT_NE(r.err, "") << args.join(' ').toStdString();
  }
}

// Entries that cannot be removed (their folder on a read-only disk, or
// not this account's to change) fail the removal, naming the file.
TEST_F(ProgramTest, EntriesThatCannotBeRemovedFailTheRemoval) {
  // Installs the entries first so that there is something to remove.
  ASSERT_EQ(Host({"--install-integration"}).code, 0);
  const fs::path menus = root_ / "home/.local/share/kio/servicemenus";
  {
    // While readOnly lives the service-menu folder cannot be written, so removal exits 1 naming
    // the entry it could not delete.
    testsupport::ReadOnlyPath readOnly(menus.string());
    ASSERT_EQ(readOnly.Error(), "");
    const auto r = Host({"--remove-integration"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot remove " + (menus / "vantro.desktop").string()), std::string::npos) << r.err;
  }
  // Once the scope has ended the entry is still there, and a second removal succeeds.
  EXPECT_TRUE(fs::exists(menus / "vantro.desktop"));
  EXPECT_EQ(Host({"--remove-integration"}).code, 0);
}

// What a command prints is its work: printed onto a full disk, it fails,
// and says so.
TEST_F(ProgramTest, OutputThatCannotBeWrittenFails) {
  // Registering first gives --list a handler, so each of these commands has output to write.
  ASSERT_EQ(Host({"--register", VANTRO_LIBRARY}).code, 0);
  for (const QStringList& args :
       {QStringList{"--list", "a.txt"}, QStringList{"--help"}, QStringList{"--install-integration"}}) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setWorkingDirectory(Q(root_));
    // Every write to /dev/full fails with "No space left on device"; each command must exit 1 with
    // exactly that one line rather than end as if it had succeeded.
    p.setStandardOutputFile("/dev/full");
    p.start(SHELLHOST, args);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1) << args.join(' ').toStdString();
    EXPECT_EQ(p.readAllStandardError().toStdString(),
              "vantro-shellhost: cannot write to standard output: No space left on device\n")
        << args.join(' ').toStdString();
  }
}

// A store file that is not a store: every command that needs it names the
// file and the cause, once, and leaves the file as it was.
TEST_F(ProgramTest, AStoreThatCannotBeUsedIsNamedOnce) {
  // The store file now holds plain text; each command must exit 1 with the same single line, and
  // the file must still hold that text afterwards.
  const std::string junk = "not a settings store, someone's notes";
  testsupport::WriteFile(store_.File(), junk);
  const std::string said =
      "vantro-shellhost: the settings file " + store_.File() + " is not a settings store (file is not a database)\n";
  for (const QStringList& args :
       {QStringList{"--register", VANTRO_LIBRARY}, QStringList{"--unregister", VANTRO_LIBRARY},
        QStringList{"--list", "a.txt"}, QStringList{"--invoke", "0", "a.txt"}}) {
    const auto r = Host(args);
    EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, said) << args.join(' ').toStdString();
  }
  EXPECT_EQ(testsupport::ReadFile(store_.File()), junk);
}

// No store yet, and its folder cannot be written: registration fails
// naming the folder and why (there is no file to move away), and the menu
// is the empty store's: no handler.
TEST_F(ProgramTest, AStoreThatCannotBeMadeSaysWhichFolderAndWhy) {
  // The store's folder becomes read-only while no store file exists in it yet.
  testsupport::ReadOnlyPath readOnly(store_.Dir());
  ASSERT_EQ(readOnly.Error(), "");
  // The expected cause depends on the effective user: for root (euid 0) the message speaks of a
  // read-only disk, for anyone else of missing write rights.
  const std::string why =
      "the settings file " + store_.File() + " cannot be made: the folder " + store_.Dir() + " cannot be written (" +
      (::geteuid() == 0 ? "the disk it is on is read-only" : "this account has no right to write in it") + ")\n";
  for (const char* cmd : {"--register", "--unregister"}) {
    const auto r = Host({cmd, VANTRO_LIBRARY});
    EXPECT_EQ(r.code, 1) << cmd;
    EXPECT_TRUE(r.err.ends_with(why)) << r.err;
  }
  // Listing against a store that cannot be made behaves as an empty store: no handler, exit 1.
  const auto r = Host({"--list", "a.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "vantro-shellhost: no context-menu handler adds items for this selection\n");
  // None of the commands created anything in the folder.
  EXPECT_TRUE(fs::is_empty(store_.Dir()));
}

TEST_F(ProgramTest, FileManagerEntries) {
  // The user's own Thunar action stays.
  fs::create_directories(root_ / "home/.config/Thunar");
  // A user's own action with unique-id 1234 must survive both installing and removing.
  std::ofstream(root_ / "home/.config/Thunar/uca.xml")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action><icon></icon><name>Open Terminal Here</name>"
         "<unique-id>1234</unique-id><command>exo-open --launch TerminalEmulator %f</command><patterns>*</patterns>"
         "<directories/></action>\n</actions>\n";
  auto r = Host({"--install-integration"});
  ASSERT_EQ(r.code, 0) << r.err;
  // A second install must not add a second action; the count of two checked below covers this.
  r = Host({"--install-integration"});  // again: still one action of ours
  ASSERT_EQ(r.code, 0) << r.err;

  const fs::path share = root_ / "home/.local/share";
  // The command quotes the canonical host path and ends with "-- %F", so a selected file whose
  // name starts with "-" is never taken as an option.
  const std::string exec = "\"" + fs::canonical(SHELLHOST).string() + "\" -- %F";
  const std::string dolphin = Read(share / "kio/servicemenus/vantro.desktop");
  EXPECT_NE(dolphin.find("\nExec=" + exec + "\n"), std::string::npos) << dolphin;
  // This entry must be executable by its owner, as must the script checked further down.
  EXPECT_TRUE((fs::status(share / "kio/servicemenus/vantro.desktop").permissions() & fs::perms::owner_exec) !=
              fs::perms::none);
  EXPECT_NE(Read(share / "nemo/actions/vantro.nemo_action").find("\nExec=" + exec + "\n"), std::string::npos);
  const std::string script = Read(share / "nautilus/scripts/Vantro");
  // The script passes the path in single quotes and the files as "$@".
  EXPECT_NE(script.find("exec '" + fs::canonical(SHELLHOST).string() + "' -- \"$@\"\n"), std::string::npos) << script;
  EXPECT_TRUE((fs::status(share / "nautilus/scripts/Vantro").permissions() & fs::perms::owner_exec) != fs::perms::none);

  QDomDocument doc;
  QFile f(Q(root_ / "home/.config/Thunar/uca.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  ASSERT_TRUE(doc.setContent(&f));
  f.close();
  auto actions = doc.documentElement().elementsByTagName("action");
  // The user's action stays first and the host's action follows it.
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions.at(0).firstChildElement("unique-id").text(), "1234");
  EXPECT_EQ(actions.at(1).firstChildElement("command").text().toStdString(), exec);

  // The desktop entry's syntax, checked by the reference validator where
  // it applies (a service menu is not an application: those complaints
  // are expected).
  const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
  // The validator runs only where it is installed; each line it prints must be one of the two
  // complaints expected for a service entry.
  if (!validator.isEmpty()) {
    QProcess v;
    v.start(validator, {Q(share / "kio/servicemenus/vantro.desktop")});
    ASSERT_TRUE(v.waitForFinished());
    for (const QString& line : QString::fromUtf8(v.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
      const bool expected = line.contains("the type is \"Service\"") || line.contains("\"all\" is an unregistered");
      EXPECT_TRUE(expected) << line.toStdString();
    }
  }

  r = Host({"--remove-integration"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(share / "kio/servicemenus/vantro.desktop"));
  EXPECT_FALSE(fs::exists(share / "nautilus/scripts/Vantro"));
  EXPECT_FALSE(fs::exists(share / "nemo/actions/vantro.nemo_action"));
  // The same QFile is opened again to read the file as the removal rewrote it.
  f.open(QIODevice::ReadOnly);
  ASSERT_TRUE(doc.setContent(&f));
  actions = doc.documentElement().elementsByTagName("action");
  // Removal took out only the host's own action.
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions.at(0).firstChildElement("unique-id").text(), "1234");
}

TEST_F(ProgramTest, AThunarFileThatIsNotXmlIsLeftAlone) {
  fs::create_directories(root_ / "home/.config/Thunar");
  // Unclosed XML: the install fails naming uca.xml, leaves the file byte for byte as it was, and
  // still writes the other entries.
  std::ofstream(root_ / "home/.config/Thunar/uca.xml") << "<actions><action>";
  auto r = Host({"--install-integration"});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("uca.xml"), std::string::npos);
  EXPECT_EQ(Read(root_ / "home/.config/Thunar/uca.xml"), "<actions><action>");
  EXPECT_TRUE(fs::exists(root_ / "home/.local/share/kio/servicemenus/vantro.desktop"));  // the others are written
}

// The script for the file managers that run scripts, written for a program
// whose folder path holds an apostrophe (and other characters a shell
// reads), run with sh as they run it: the stand-in program gets the files.
TEST(Integration, TheScriptHandsTheFilesToAProgramInAnAwkwardFolder) {
  testsupport::TempDir dir("script");
  // The folder name holds an apostrophe, double quotes, $HOME and backquotes, each of which sh
  // would act on if the script quoted the path wrongly.
  const fs::path folder = fs::path(dir.path()) / "it's \"my\" $HOME `folder`";
  const fs::path standIn = folder / "vantro-shellhost";
  // A shell script named vantro-shellhost that writes each argument it gets on its own line into a
  // file beside it with ".received" appended.
  testsupport::WriteFile(standIn.string(), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.received\"\n");
  fs::permissions(standIn, fs::perms::owner_all);
  std::string error;
  ASSERT_TRUE(shellhost::InstallIntegration(standIn.string(), &error)) << error;
  QProcess sh;
  sh.setWorkingDirectory(QString::fromStdString(dir.path()));
  // Runs the installed script through sh, as a file manager does, with a name that starts with "-"
  // and holds a space, and a name with an apostrophe; each must arrive unchanged after a leading
  // "--".
  sh.start("/bin/sh",
           {QString::fromStdString(shellhost::IntegrationPaths().nautilus), "a.txt", "-b c.txt", "it's.txt"});
  ASSERT_TRUE(sh.waitForFinished(30000));
  EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
  EXPECT_EQ(Read(standIn.string() + ".received"), "--\na.txt\n-b c.txt\nit's.txt\n");
}

TEST(ExecLine, QuotesByTheDesktopEntryRules) {
  // A path containing a space is wrapped in double quotes.
  EXPECT_EQ(shellhost::ExecLine("/opt/a b/host"), "\"/opt/a b/host\" -- %F");
  EXPECT_EQ(shellhost::ExecLine("/x/\"$`\\%y"), "\"/x/\\\"\\$\\`\\\\%%y\" -- %F");
}

}  // namespace
