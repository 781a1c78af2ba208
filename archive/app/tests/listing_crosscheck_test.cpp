// The classic listing of an archive made by zip holds exactly the names
// "unzip -Z1" lists, less the folder entries.
#include "ArvokTestEnv.h"
#include "app/Listing.h"
#include "platform/Process.h"
#include "platform/ScriptedUi.h"
#include "zip/ZipArchiver.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;

namespace {
// Runs the command through the shell and returns all of its standard output. The output is empty
// if popen fails, and the exit status is ignored.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}
}  // namespace

TEST(CrossCheck, ClassicRowsEqualUnzipLessFolders) {
  // The test is skipped, and does not fail, when either tool is missing.
  if (plat::FindProgram("zip").empty() || plat::FindProgram("unzip").empty()) GTEST_SKIP() << "zip or unzip missing";
  arvoktest::ScratchEnv env;
  const std::string tree = env.Root() + "/tree";
  // The tree mixes letter case, nesting, an empty folder and names with spaces. A path ending in
  // '/' becomes a folder.
  for (const char* f : {"README.TXT", "Docs/a.txt", "Docs/Sub/b.TXT", "docs2/empty/", "x y/z w.txt", "src/Main.c"}) {
    std::string p = tree + "/" + f;
    if (p.back() == '/') std::filesystem::create_directories(p);
    else arvoktest::ScratchEnv::Write(p, std::string(f) + " text\n");
  }
  const std::string zipPath = env.Root() + "/fixture.zip";
  // zip runs from inside the tree so that the stored names are relative; it also stores folder
  // entries.
  ASSERT_EQ(std::system(("cd '" + tree + "' && zip -q -r '" + zipPath + "' .").c_str()), 0);

  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  zip::TZipArchiver z;
  z.Unattended = true;
  z.SetZipFilename(zipPath);
  TFileListing l;
  ListingContext classic;
  classic.classicStyle = true;
  l.BuildListing(z.DirEntries, classic);
  std::vector<std::string> ours;
  for (const auto& r : l.Rows) ours.push_back(r->Name);

  std::vector<std::string> peer;
  std::string text = Capture("unzip -Z1 '" + zipPath + "'");
  size_t pos = 0;
  // Splits the output at newlines and drops blank lines and folder names, which end in '/'.
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string name = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!name.empty() && name.back() != '/') peer.push_back(name);
  }
  // The lists compare as vectors, so the classic rows must keep unzip's order as well; five files
  // remain.
  EXPECT_EQ(ours, peer);
  EXPECT_EQ(ours.size(), 5u);
}
