/*
 * Does the window-free work behind checkout, install, virus scan and favourites: name checks,
 * folder walks, menu files, message text and registry lists. Checkout takes a SnapshotTree before
 * extracting and AddedPaths afterwards, so UndoCheckout removes only what the checkout made.
 * CheckoutWalker writes .desktop links into the group folder, and WriteGroupMenu adds a
 * freedesktop menu for that group. Favourites are string values Item_0, Item_1 and so on under one
 * registry key. FavoriteSearch walks a tree on a single device and reports each folder holding
 * .zip files, with their count.
 */
#include "app/ToolsRules.h"

#include "app/Desktop.h"
#include "app/Paths.h"
#include "app/Programs.h"
#include "app/Settings.h"
#include "platform/FileIo.h"
#include "platform/PathNames.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/TempNames.h"
#include "platform/Text.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace arvok {

namespace {

bool HasControlChar(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// The names of a folder but "." and "..", in byte order; false when it
// cannot be listed.
bool ListNames(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    names.emplace_back(n);
  }
  ::closedir(d);
  // Sorting makes every walk visit names in a fixed byte order.
  std::sort(names.begin(), names.end());
  return true;
}

// The same with each name's type as the folder reports it (DT_UNKNOWN when
// it does not), so most names need no stat call.
struct Entry {
  std::string name;
  unsigned char type;
  bool operator<(const Entry& o) const { return name < o.name; }
};
bool ListEntries(const std::string& path, std::vector<Entry>& entries) {
  entries.clear();
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    entries.push_back({n, e->d_type});
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end());
  return true;
}

std::string ExtensionLower(const std::string& name) { return LowerAscii(plat::ExtensionOf(name)); }

std::string XdgHome(const char* var, const char* below) {
  if (const char* v = std::getenv(var); v && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  // A HOME that is unset or not absolute is replaced by /tmp.
  return std::string(home && home[0] == '/' ? home : "/tmp") + "/" + below;
}

std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Only backslashes are doubled, as desktop entry values require.
std::string DesktopValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  // Compares ignoring ASCII case only, through LowerAscii.
  return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

}  // namespace

// ---------------------------------------------------------------- checkout

CheckoutProposal ProposeCheckout(const std::string& zipFilename) {
  CheckoutProposal p;
  const size_t slash = zipFilename.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : zipFilename.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? zipFilename : zipFilename.substr(slash + 1);
  // The last four characters are dropped as the extension, so "/d/pack.zip" gives folder "/d/pack"
  // and group "pack"; a name of four characters or fewer gives an empty stem.
  const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
  // A folder is proposed only when the whole path is longer than four characters; otherwise it is
  // left at its default.
  if (zipFilename.size() > 4) p.folder = dir + stem;
  p.group = stem;
  return p;
}

std::optional<int> ParseIconLimit(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  // One sign is allowed; an empty text or a sign on its own is refused.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
    // Checked after each digit, so a long run of digits cannot overflow; 2147483648 is allowed
    // through for the negative case.
    if (v > 2147483648LL) return std::nullopt;  // no 32-bit whole number
  }
  if (negative) v = -v;
  // Values above kMaxCheckoutIcons, or below the int range, are refused.
  if (v > kMaxCheckoutIcons || v < -2147483648LL) return std::nullopt;
  return int(v);
}

bool ValidCheckoutNames(const std::string& folder, const std::string& group) {
  // A relative folder would land wherever the process happens to be.
  if (folder.empty() || folder[0] != '/' || HasControlChar(folder)) return false;
  // The group becomes one path part, so ".", ".." and any slash are refused.
  if (group.empty() || group == "." || group == "..") return false;
  return group.find('/') == std::string::npos && !HasControlChar(group);
}

CheckoutWizard::Verdict CheckoutWizard::Check(const std::string& folder, const std::string& group,
                                              const std::string& limitText) {
  // The limit is checked first, so a bad limit is reported even when the names are bad too.
  if (!ParseIconLimit(limitText)) return BadLimit;
  return ValidCheckoutNames(folder, group) ? Accept : BadNames;
}

// Lists every path below folder, files and folders alike, and sorts them so AddedPaths can
// binary-search the result; folders that cannot be listed are skipped.
std::vector<std::string> SnapshotTree(const std::string& folder) {
  std::vector<std::string> out, stack{folder}, names;
  while (!stack.empty()) {
    const std::string dir = stack.back();
    stack.pop_back();
    if (!ListNames(dir, names)) continue;
    for (const auto& n : names) {
      const std::string p = dir + "/" + n;
      out.push_back(p);
      if (plat::io::KindOf(p, false) == plat::io::PathKind::Folder) stack.push_back(p);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> AddedPaths(const std::string& folder, const std::vector<std::string>& before) {
  std::vector<std::string> out, stack{folder}, names;
  while (!stack.empty()) {
    const std::string dir = stack.back();
    stack.pop_back();
    if (!ListNames(dir, names)) continue;
    for (const auto& n : names) {
      const std::string p = dir + "/" + n;
      // A path missing from the snapshot is new and is taken whole without looking inside, so a
      // new folder counts as one entry.
      if (!std::binary_search(before.begin(), before.end(), p)) {
        out.push_back(p);
        continue;
      }
      // A folder that was there before may have gained entries, so it is searched further.
      if (plat::io::KindOf(p, false) == plat::io::PathKind::Folder) stack.push_back(p);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

void CheckoutWalker::CreateCheckoutIcons(const std::string& root) {
  // Depth first with an explicit stack: each folder keeps its own count.
  struct Frame {
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
    int count = 0;
  };
  std::vector<Frame> stack;
  auto push = [&stack](const std::string& folder) {
    Frame f;
    f.folder = folder;
    if (ListNames(folder, f.names)) stack.push_back(std::move(f));
  };
  push(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    // A folder is left once all its names are done or, after its first name, once limit entries
    // have been counted. For example, with limit 2 the third and later files of that folder are
    // skipped.
    if (f.next >= f.names.size() || (f.next > 0 && f.count >= limit)) {
      stack.pop_back();
      continue;
    }
    const std::string name = f.names[f.next++];
    const std::string path = f.folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;  // a link is never entered nor linked to
    const std::string x = ExtensionLower(name);
    // A program is a name with one of the listed extensions, or a regular file with any execute
    // bit set.
    const bool program = x == ".exe" || x == ".com" || x == ".bat" || x == ".pif" ||
                         (S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)));
    // associated, when set, is used instead of HasAssociation.
    auto isAssociated = [&] { return associated ? associated(path) : HasAssociation(path); };
    bool pass = false;
    switch (choice) {
      case IconsProgramsAndDocuments: pass = isAssociated(); break;
      case IconsProgramsOnly: pass = program && isAssociated(); break;
      case IconsDocumentsOnly: pass = !program && isAssociated(); break;
      case IconsAllFiles: pass = true; break;
      default: break;
    }
    if (!pass) continue;
    // A folder that passes is entered but does not count toward its parent's limit.
    if (S_ISDIR(st.st_mode)) {
      const std::string sub = path;
      push(sub);  // f may move: it is not used again in this round
      continue;
    }
    // A name with control characters gets no link, but it still counts toward the limit below.
    if (!HasControlChar(name)) {
      const std::string link = groupFolder + "/" + name + ".desktop";
      // save, when set, is used instead of writing a TShellLink.
      if (save) save(path, f.folder, link);
      else {
        TShellLink l;
        l.Target = path;
        l.WorkingDir = f.folder;
        l.Path = link;
        l.Save();
      }
      // written lets the caller record the links so they can be undone.
      written.push_back(link);
    }
    ++f.count;
  }
}

namespace {
// The menu's text: the group's submenu (named after the .directory file
// dirName) holding the group folder's shortcuts.
std::string GroupMenuText(const std::string& group, const std::string& groupFolder, const std::string& dirName) {
  // Reads the group folder as it is now; if it cannot be listed, the Include block stays empty.
  std::vector<std::string> names;
  ListNames(groupFolder, names);
  std::string menu =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" +
      XmlEscape("arvok-" + group) + "</Name>\n    <Directory>" + XmlEscape(dirName) + "</Directory>\n    <Include>\n";
  // Each entry is the group, a dash and the link's name, so group tools with run.desktop gives
  // tools-run.desktop.
  for (const auto& n : names)
    if (n.size() > 8 && n.compare(n.size() - 8, 8, ".desktop") == 0)
      menu += "      <Filename>" + XmlEscape(group + "-" + n) + "</Filename>\n";
  return menu + "    </Include>\n  </Menu>\n</Menu>\n";
}

// Writes one of the menu's files; the first failure is kept in error.
std::string WriteMenuFile(const std::string& path, const std::string& text, std::string& error) {
  // Returns the path written, or an empty string on failure; only the first failure's text is
  // kept.
  if (plat::io::ReplaceFile(path, text)) return path;
  if (error.empty()) error = path + ":\n" + std::strerror(errno);
  return {};
}
}  // namespace

GroupMenuFiles WriteGroupMenu(const std::string& group, const std::string& groupFolder) {
  GroupMenuFiles out;
  // Uses the per-user data and config folders, with the menu going into applications-merged.
  const std::string dirs = XdgHome("XDG_DATA_HOME", ".local/share") + "/desktop-directories";
  const std::string menus = XdgHome("XDG_CONFIG_HOME", ".config") + "/menus/applications-merged";
  try {
    ForceFolder(dirs);
    ForceFolder(menus);
  } catch (const std::exception& e) {
    // A folder that cannot be made ends the call before any file is written.
    out.error = e.what();
    return out;
  }
  // Named after the group, cut to leave room for the ending in a folder's
  // limit on a name's length.
  const std::string dirName = plat::io::NameWithRoomFor(dirs, "arvok-" + group, 10) + ".directory";
  const std::string menuName = plat::io::NameWithRoomFor(menus, "arvok-" + group, 5) + ".menu";
  const std::string directory =
      "[Desktop Entry]\nVersion=1.0\nType=Directory\nName=" + DesktopValue(group) + "\nIcon=folder\n";
  // Both files are tried even when the first fails; an empty field marks a file that was not
  // written, and UndoCheckout skips such fields.
  out.directoryFile = WriteMenuFile(dirs + "/" + dirName, directory, out.error);
  out.menuFile = WriteMenuFile(menus + "/" + menuName, GroupMenuText(group, groupFolder, dirName), out.error);
  return out;
}

// Removes the group folder whole when the checkout made it, and otherwise only the recorded
// shortcuts; the extraction folder is handled the same way with its added paths. Empty fields are
// skipped, so a partly filled record undoes only its own part.
void UndoCheckout(const CheckoutRecord& r) {
  if (!r.groupFolder.empty()) {
    if (r.groupMade) RecycleFile(r.groupFolder, false);
    else
      for (const auto& s : r.shortcuts) RecycleFile(s, false);
  }
  for (const std::string* f : {&r.directoryFile, &r.menuFile})
    if (!f->empty()) RecycleFile(*f, false);
  if (!r.folder.empty()) {
    if (r.folderMade) RecycleFile(r.folder, false);
    else
      for (const auto& p : r.added) RecycleFile(p, false);
  }
}

// ---------------------------------------------------------------- install

std::string InstallSetupPath(const std::string& base, const std::string& storedName, std::string* error) {
  std::string name = storedName;
  // Backslashes count as separators, so "setup\run.sh" becomes "setup/run.sh".
  std::replace(name.begin(), name.end(), '\\', '/');
  bool bad = name.empty() || name[0] == '/';
  size_t start = 0;
  // Each part between slashes is checked. A ".." part, or an empty last part from a trailing
  // slash, is refused: "a/../b" and "dir/" fail, while "a//b" passes.
  while (!bad && start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string part = name.substr(start, slash - start);
    if (part == ".." || (part.empty() && slash == name.size())) bad = true;
    start = slash + 1;
  }
  if (bad) {
    if (error) *error = "The name " + storedName + " does not lie inside the install folder.";
    return {};
  }
  return base + "/" + name;
}

bool SetupReady(const std::string& path, std::string* error) {
  const plat::io::PathKind kind = plat::io::KindOf(path, false);
  // The error text takes errno as KindOf left it.
  if (kind == plat::io::PathKind::Missing || kind == plat::io::PathKind::Unreachable) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (kind != plat::io::PathKind::File) {
    if (error) *error = path + ": not a regular file";
    return false;
  }
  return true;
}

std::string InstallWhenText(const std::string& name) {
  return "When " + name + " completes,\npress the OK button to return to Arvok";
}

std::string InstallNotCompletedText(const std::string& name) {
  return name + " has not completed.\nArvok will be unable to clean up the temporary files. Do you wish to continue?";
}

std::string InstallLeftText(const std::string& folder) { return "Files in " + folder + " where not removed"; }

std::string InstallFailedText(const std::string& name, int status) {
  return name + " ended with status " + std::to_string(status) + ": the installation failed or was not finished.";
}

// ---------------------------------------------------------------- virus scan

bool ReplaceToken(std::string& text, const std::string& token, const std::string& value) {
  if (token.empty()) return false;
  size_t pos = text.find(token);
  if (pos == std::string::npos) return false;
  // When the value itself contains the token, only the first occurrence is replaced. Otherwise the
  // search resumes after each inserted value, so "%f-%f" with value r gives "r-r".
  const bool once = value.find(token) != std::string::npos;
  while (pos != std::string::npos) {
    text.replace(pos, token.size(), value);
    if (once) break;
    pos = text.find(token, pos + value.size());
  }
  return true;
}

std::vector<std::string> ScanArguments(const std::string& params, const std::string& scanFolder,
                                       const std::string& reportFile) {
  std::vector<std::string> words = SplitCommand(params);
  bool found = false;
  // Only the first "*.*" of the whole template.
  for (auto& w : words) {
    const size_t p = w.find("*.*");
    if (p != std::string::npos) {
      w.replace(p, 3, scanFolder);
      found = true;
      break;
    }
  }
  // %d stands for the folder with a trailing slash, and it is used only when no *.* was found.
  if (!found)
    for (auto& w : words) found |= ReplaceToken(w, "%d", scanFolder + "/");
  for (auto& w : words) ReplaceToken(w, "%f", reportFile);
  // With neither placeholder present, the scan folder is appended as the last argument.
  if (!found) words.push_back(scanFolder);
  return words;
}

std::string ScannerProgram(const std::string& command) {
  if (command.empty()) return {};
  // A relative path containing a slash is refused; a bare name or an absolute path is passed on to
  // FindProgram.
  if (command.find('/') != std::string::npos && command[0] != '/') return {};
  return plat::FindProgram(command);
}

std::string NoScannerQuestion() {
  return "You need to configure Arvok to use a virus scanner before you can use \nthis feature.\n\n"
         "Would you like to configure a virus scanner now?";
}

std::string ScanQuestion(const std::string& zipFilename) {
  return "Scan the contents of " + FileNamePart(zipFilename) + " for virus infection?";
}

std::string ScanCompleteText(int status, const std::string& said) {
  std::string text = kScanComplete;
  // A status of 0, or -1 when none was known, gives only the completion text.
  if (status <= 0) return text;
  text += "\nThe scanner ended with status " + std::to_string(status) + ", which ";
  // Statuses above 128 are read as a signal, so 137 is reported as signal 9.
  if (status == 1) text += "most scanners give when they found an infected file";
  else if (status > 128) text += "commonly means it was stopped by signal " + std::to_string(status - 128);
  else text += "commonly means it met an error";
  return text + (said.empty() ? "." : ". It said:\n" + said);
}

std::string ReportText(const std::string& bytes) {
  // A strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
  size_t i = 0;
  const size_t n = bytes.size();
  bool valid = true;
  while (valid && i < n) {
    // The lead byte fixes the sequence length and its own payload bits; each continuation byte
    // then adds six more bits.
    const unsigned char c = bytes[i];
    int len = 0;
    uint32_t cp = 0;
    if (c < 0x80) len = 1, cp = c;
    else if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else valid = false;
    if (!valid || i + len > n) {
      valid = false;
      break;
    }
    for (int k = 1; k < len; ++k) {
      const unsigned char cc = bytes[i + k];
      if ((cc & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms fall below the least code point for their length; for example, C0 80 decodes
    // to 0, which is below 0x80.
    if (len > 1 && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    i += len;
  }
  // Text that is not valid UTF-8 is converted with AnsiToUtf8.
  return valid ? bytes : plat::AnsiToUtf8(bytes);
}

// ---------------------------------------------------------------- favourites

std::vector<std::string> LoadFavorites() {
  std::vector<std::string> out;
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kFavoritesKey, true);
  if (!k) return out;
  for (int i = 0;; ++i) {
    // Indexes are read from 0 upwards, and the first missing one ends the list, so any values
    // after a gap are not read.
    auto v = k.ReadString("Item_" + std::to_string(i));
    if (!v) break;
    out.push_back(*v);
  }
  return out;
}

bool SaveFavorites(const std::vector<std::string>& list) {
  // All deletes and writes go through one transaction, and any failure returns before Commit.
  plat::reg::Transaction t;
  if (!t.ok()) return false;
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kFavoritesKey, true);
  if (!k) return false;
  for (int i = 0;; ++i) {
    const std::string name = "Item_" + std::to_string(i);
    // Old values are deleted from Item_0 up to the first gap, and the list is then written again
    // from 0.
    if (!k.ValueExists(name)) break;
    if (!k.DeleteValue(name)) return false;
  }
  for (size_t i = 0; i < list.size(); ++i)
    if (!k.WriteString("Item_" + std::to_string(i), list[i])) return false;
  return t.Commit();
}

int FindFavorite(const std::vector<std::string>& list, const std::string& path) {
  for (size_t i = 0; i < list.size(); ++i)
    if (EqualNoCase(list[i], path)) return int(i);
  return -1;
}

bool AddFavoriteUnique(std::vector<std::string>& list, const std::string& path) {
  if (FindFavorite(list, path) >= 0) return false;
  list.push_back(path);
  return true;
}

std::string FavoriteCaption(const std::string& path) {
  // Paths of three characters or fewer, such as "/", are shown whole.
  if (path.size() <= 3) return path;
  // Trailing slashes are dropped first, so "/home/me/zips/" gives "zips".
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  return name.empty() ? p : name;
}

std::string EscapeMenuText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Each & is doubled so that the menu shows it rather than taking it as a mnemonic marker.
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}

std::string FavoriteArchiveCaption(const std::string& name) { return RemoveExtension(name); }

std::string JoinPath(const std::string& path, const std::string& name) {
  if (!path.empty() && path.back() == '/') return path + name;
  return path + "/" + name;
}

std::vector<FavoriteMenuEntry> ScanFavoriteFolder(const std::string& path) {
  std::vector<FavoriteMenuEntry> folders, archives;
  std::vector<std::string> names;
  if (!ListNames(path, names)) return {};
  for (const auto& n : names) {
    const std::string p = JoinPath(path, n);
    const plat::io::PathKind kind = plat::io::KindOf(p);
    if (kind == plat::io::PathKind::Missing || kind == plat::io::PathKind::Unreachable) continue;
    if (kind == plat::io::PathKind::Folder) folders.push_back({n, true});
    else if (ExtensionLower(n) == ".zip") archives.push_back({n, false});
  }
  // Folders come first in reverse name order, followed by the .zip archives in name order.
  std::reverse(folders.begin(), folders.end());
  folders.insert(folders.end(), archives.begin(), archives.end());
  return folders;
}

std::chrono::steady_clock::time_point FavoriteSearch::Now() const {
  return clock ? clock() : std::chrono::steady_clock::now();
}

bool FavoriteSearch::Stop() {
  const auto now = Now();
  // pump runs at most once per pumpInterval, measured from lastPump_.
  if (pump && now - lastPump_ >= pumpInterval) {
    lastPump_ = now;
    pump();
  }
  // The search stops only when stopRequested is set and returns true.
  return stopRequested && stopRequested();
}

namespace {
bool DefaultSearchable(const std::string& path) {
  static const char* const kPseudo[] = {"proc",      "sysfs",   "devpts",     "devtmpfs", "cgroup",      "cgroup2",
                                        "debugfs",   "tracefs", "securityfs", "pstore",   "bpf",         "configfs",
                                        "fusectl",   "mqueue",  "hugetlbfs",  "autofs",   "binfmt_misc", "efivarfs",
                                        "selinuxfs", "nsfs",    "rpc_pipefs", "ramfs"};
  char buf[PATH_MAX];
  // A path that cannot be resolved is not searched.
  if (!::realpath(path.c_str(), buf)) return false;
  const std::string mountinfo = [] {
    std::string s;
    if (FILE* f = std::fopen("/proc/self/mountinfo", "r")) {
      char b[4096];
      size_t r;
      while ((r = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, r);
      std::fclose(f);
    }
    return s;
  }();
  // The mount holding the resolved path decides: when no mount is found the search is allowed, and
  // network or pseudo filesystems refuse it.
  const auto mounts = plat::LinuxVolumes::ParseMountInfo(mountinfo);
  const plat::MountEntry* m = plat::LinuxVolumes::MountOf(mounts, buf);
  if (!m) return true;
  if (plat::LinuxVolumes::IsNetworkFs(m->fsType)) return false;
  for (const char* p : kPseudo)
    if (m->fsType == p) return false;
  return true;
}
}  // namespace

void FavoriteSearch::SearchFolder(const std::string& start) {
  std::string root = start;
  // One trailing slash is removed, but "/" is kept as is.
  if (root.size() > 1 && root.back() == '/') root.pop_back();
  struct stat rootSt;
  if (::lstat(root.c_str(), &rootSt) != 0 || !S_ISDIR(rootSt.st_mode)) {
    // A typed path that is a link to a folder is walked from the folder it names.
    if (::stat(root.c_str(), &rootSt) != 0 || !S_ISDIR(rootSt.st_mode)) {
      // A start that is not a folder still shows its name in the status line, and nothing is
      // found.
      if (status) status("Searching: " + root);
      return;
    }
  }
  // searchable, when set, is used instead of the mount check.
  if (!(searchable ? searchable(root) : DefaultSearchable(root))) return;
  auto dev = [this](const std::string& p, const struct stat& st) -> uint64_t {
    return deviceOf ? deviceOf(p, st) : uint64_t(st.st_dev);
  };
  // Folders on a different device from the start are not entered, so the search stays on one
  // filesystem.
  const uint64_t rootDev = dev(root, rootSt);

  struct Frame {
    std::string path;
    std::vector<Entry> names;
    size_t next = 0;
    int count = 0;
  };
  std::vector<Frame> stack;
  auto enter = [&](const std::string& p) {
    if (status) status("Searching: " + p);
    Frame f;
    f.path = p;
    if (ListEntries(p, f.names)) stack.push_back(std::move(f));
  };
  lastPump_ = Now();  // the interval counts from here, not from the clock's epoch
  enter(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.names.size()) {
      const std::string p = f.path;
      const int count = f.count;
      stack.pop_back();
      // A folder's row is given when the folder is left, after the rows of its subfolders, and
      // only when it held at least one .zip.
      if (count > 0 && result) result(p, count);
      continue;
    }
    if (Stop()) return;  // no row for this folder nor any enclosing one
    const Entry e = f.names[f.next++];
    // A DT_REG type is trusted without calling stat.
    if (e.type == DT_REG) {
      if (ExtensionLower(e.name) == ".zip") ++f.count;
      continue;
    }
    // Only folders and entries of unknown type need lstat.
    if (e.type != DT_DIR && e.type != DT_UNKNOWN) continue;  // links and the rest
    const std::string p = JoinPath(f.path, e.name);
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (dev(p, st) == rootDev) enter(p);
    } else if (S_ISREG(st.st_mode) && ExtensionLower(e.name) == ".zip") {
      ++f.count;
    }
  }
}

// Keeps the roots reported as fixed drives, in the order given.
std::vector<std::string> FixedDrives(plat::VolumeSystem& volumes, const std::vector<std::string>& roots) {
  std::vector<std::string> out;
  for (const auto& r : roots)
    if (volumes.GetDriveType(r) == plat::DriveType::Fixed) out.push_back(r);
  return out;
}

std::string FoldersFoundText(int count) { return "Folders Found: " + std::to_string(count); }

}  // namespace arvok
