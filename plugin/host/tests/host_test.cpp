// glimra-host run as a user runs it, on the offscreen platform: the usage
// text's examples, the tray on the simulated tray, drawing, and failures.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// status is pclose's wait status, so 0 means the host exited with 0. It stays -1 when popen
// failed.
struct HostRun {
  int status = -1;
  std::vector<std::string> lines;
};

// The script is written to script.txt in the folder, and the host runs from there on the offscreen
// platform with TMPDIR set to the folder's tmp. Its standard error goes to err.txt, and only
// standard output is read back.
HostRun RunHost(const QTemporaryDir& dir, const std::string& script, const std::string& options = "--tray simulated") {
  const std::string folder = dir.path().toStdString();
  std::ofstream(folder + "/script.txt") << script;
  std::string cmd = "cd '" + folder + "' && env TMPDIR='" + folder + "/tmp' QT_QPA_PLATFORM=offscreen '" + GLIMRA_HOST +
                    "' " + options + " '" + folder + "/script.txt' 2>'" + folder + "/err.txt'";
  HostRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[1024];
  // fgets reads at most 1023 bytes at a time, so a longer output line would become two entries.
  while (fgets(buf, sizeof buf, p)) {
    std::string l(buf);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    r.lines.push_back(l);
  }
  r.status = pclose(p);
  return r;
}

// Writes each value as four little-endian bytes: eight header words, then 20 rows of four words.
// Row y gives (20-y, y, 21+y, y+1), so y=0 gives (20,0,21,1) and y=19 gives (1,19,40,20). The file
// is 352 bytes.
void WriteTriangle(const std::string& path) {
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(32);
  put(1);
  put(20);
  put(320);
  for (int i = 0; i < 4; ++i) put(0);
  for (int y = 0; y < 20; ++y) {
    put(uint32_t(20 - y));
    put(uint32_t(y));
    put(uint32_t(21 + y));
    put(uint32_t(y + 1));
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace

TEST(GlimraHost, RunsTheUsageExamplesAndTheTray) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("tmp"));
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::magenta);
  ASSERT_TRUE(QImageWriter(dir.path() + "/tmp/Butterfly.ico", "ico").write(icon));
  // The files the script names with '<Embedded>/' are put in the tmp folder that RunHost hands the
  // host as TMPDIR.
  WriteTriangle(dir.path().toStdString() + "/tmp/Triangle.rgn");

  HostRun r = RunHost(dir,
                      "icon$ = '<Embedded>/Butterfly.ico'\n"
                      "PluginSet (\"Window\",\"icon$\")\n"
                      "PluginRun (\"Window\",\"MinimizeToTrayIcon\")\n"
                      "PluginRun (\"Window\",\"TrayIconIsMinimized\")\n"
                      "click-tray left\n"
                      "PluginRun (\"Window\",\"TrayIconIsMinimized\")\n"
                      "get-data\n"
                      "region$ = '<Embedded>/Triangle.rgn'\n"
                      "PluginSet (\"Window\",\"region$\")\n"
                      "PluginRun (\"Window\",\"SetRegion\")\n"
                      "src$ = '<SrcDir>/x'\n"
                      "PluginSet (\"Window\",\"src$\")\n"
                      "get-file\n"
                      "n = 77\n"
                      "PluginSet (\"Window\",\"n\")\n"
                      "get-data\n"
                      "draw 10 10 200 60 box.png\n"
                      "quit\n");
  EXPECT_EQ(r.status, 0);
  // Assignments, PluginSet and click-tray print nothing. PluginRun prints "Export -> value", and
  // get-data, get-file and draw print their results. The test expects '<SrcDir>/x' to come back
  // under the script's folder.
  const std::vector<std::string> want = {
      "MinimizeToTrayIcon -> 0",
      "TrayIconIsMinimized -> 1",
      "TrayIconIsMinimized -> 0",
      "0",
      "SetRegion -> 1",
      dir.path().toStdString() + "/x",
      "77",
      "drew box.png",
  };
  EXPECT_EQ(r.lines, want);

  QImage box(dir.path() + "/box.png");
  ASSERT_FALSE(box.isNull());
  // (12,12) lies inside the box drawn at 10,10 and must have the plug-in's colour, while (5,5)
  // lies outside it and must not.
  EXPECT_EQ(QColor(box.pixel(12, 12)), QColor(128, 0, 128));
  EXPECT_NE(QColor(box.pixel(5, 5)), QColor(128, 0, 128));
}

TEST(GlimraHost, ReportsFailuresAndNeverHidesWithoutATray) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("tmp");
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::cyan);
  ASSERT_TRUE(QImageWriter(dir.path() + "/i.ico", "ico").write(icon));
  auto errors = [&] {
    std::ifstream err(dir.path().toStdString() + "/err.txt");
    return std::string((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  };
  const std::string script = dir.path().toStdString() + "/script.txt";
  // The draw path holds a raw escape sequence, and its folder does not exist, so the write fails.
  // Without a tray, minimizing returns 0 and the window stays up.
  HostRun r = RunHost(dir,
                      "icon$ = '<SrcDir>/i.ico'\n"
                      "PluginSet (\"Window\",\"icon$\")\n"
                      "PluginRun (\"Window\",\"MinimizeToTrayIcon\")\n"
                      "PluginRun (\"Window\",\"TrayIconIsMinimized\")\n"
                      "click-tray left\n"
                      "draw 1 1 2 2 gone\x1b]0;TITLE\x07/box.png\n"
                      "quit\n",
                      "--tray none");
  // Failed lines make the exit status nonzero, while the lines before them still print.
  EXPECT_NE(r.status, 0);
  const std::vector<std::string> want = {"MinimizeToTrayIcon -> 0", "TrayIconIsMinimized -> 0"};
  EXPECT_EQ(r.lines, want);
  EXPECT_NE(errors().find(script + ": line 5: no icon in the tray"), std::string::npos) << errors();
  // A path from the script is written out, never sent to the terminal as it is.
  EXPECT_NE(errors().find(script + ": line 6: cannot write gone\\x1b]0;TITLE\\x07/box.png"), std::string::npos)
      << errors();
  // No raw ESC may reach standard error anywhere in it, not just in the line checked above.
  EXPECT_EQ(errors().find('\x1b'), std::string::npos);
  // A script with bad lines, or one it cannot read, is refused before any
  // line runs, in a box as well: the journey glimra_host answers it.
}

// The host's own options are its own, not the toolkit's.
TEST(GlimraHost, TakesItsOwnOptions) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("tmp"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("plugins"));
  const QString library = QFileInfo(GLIMRA_HOST).absolutePath() + "/libGlimra.so";
  const QString copy = dir.path() + "/plugins/libGlimra.so";
  ASSERT_TRUE(QFile::copy(library, copy));
  const std::string folder = dir.path().toStdString();
  auto errors = [&] {
    std::ifstream err(folder + "/err.txt");
    return std::string((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  };

  // --tray comes before --plugin, so both host options are read before the toolkit gets the
  // command line. The plug-in is the copy in plugins/, not the one beside the host.
  HostRun r = RunHost(dir, "PluginRun (\"Window\",\"GetShortInfo\")\nquit\n",
                      "--tray none --plugin '" + copy.toStdString() + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines, std::vector<std::string>{"GetShortInfo -> TrayIcon & WindowShaper Plugin"});
  EXPECT_EQ(errors().find("No such plugin"), std::string::npos) << errors();
}
