/*
 * Reads the startup environment and the program's ini file, and writes settings back to that ini
 * file. It works out the program folder and the ini path, converts font measures into twips, and
 * finds the catalog named under CurrentDB so it can be opened. Every ini write goes through
 * WriteProgramIni, which first checks the read-only rule and then holds a lock on the program
 * folder. The printer font is kept in the [Font] section. ChoosePrinterFont reads that section,
 * shows the font choice, stores the result and copies it into StartupState, and ApplyPrinterFont
 * then hands it to a print target.
 */
#include "storage/Startup.h"

#include "platform/Ini.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "qivlib/Desktop.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qiv {

namespace fs = std::filesystem;

// The folder is chosen in this order: a non-empty QIV_PROGRAM_DIR; then XDG_DATA_HOME plus "/qiv",
// but only if XDG_DATA_HOME is an absolute path; then HOME (or "/tmp" when unset) plus
// "/.local/share/qiv".
std::string DefaultProgramDir() {
  std::string dir;
  if (const char* p = std::getenv("QIV_PROGRAM_DIR"); p && *p) {
    dir = p;
  } else {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && xdg[0] == '/') {
      dir = std::string(xdg) + "/qiv";
    } else {
      const char* home = std::getenv("HOME");
      dir = std::string(home && *home ? home : "/tmp") + "/.local/share/qiv";
    }
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // A failure to create the folder is ignored, and the path is returned anyway.
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

// An empty programDir means the default folder. IniFileName must already be set, because the ini
// path is built from it. For example, "/data/qiv//" becomes "/data/qiv", and the ini path becomes
// "/data/qiv/" followed by IniFileName.
void InitPaths(CatalogState& st, const std::string& programDir) {
  // The index engine needs no start-up call of its own here.
  st.Paths.ProgramDir = programDir.empty() ? DefaultProgramDir() : programDir;
  while (st.Paths.ProgramDir.size() > 1 && st.Paths.ProgramDir.back() == '/') st.Paths.ProgramDir.pop_back();
  st.Paths.IniPath = st.Paths.ProgramDir + "/" + st.Paths.IniFileName;
  // CatalogDir starts out as the program folder; ReadCurrentCatalog may move it to the folder of
  // the catalog it finds.
  st.Paths.CatalogDir = st.Paths.ProgramDir;
  InitMacroKeys(st.Macro);
}

static int16_t Round16(double v) {
  int16_t out = 0;
  // When plat::ToInt16 refuses the value, a negative one becomes INT16_MIN and any other becomes
  // INT16_MAX.
  if (!plat::ToInt16(v, out)) out = v < 0 ? INT16_MIN : INT16_MAX;
  return out;
}

// Pixel sizes are multiplied by twips per pixel. For example, a 16 px font at 15 twips per pixel
// gives CharHeight 240 and LineHeight (16+4)*15 = 300.
void InitTextMetrics(StartupState& ss, const FontFacts& f) {
  ss.MaxCharWidthPx = Round16(f.maxCharWidthPx);
  // This scales the width that was already rounded to whole pixels, not the raw f.maxCharWidthPx.
  ss.MaxCharWidth = Round16(ss.MaxCharWidthPx * f.twipsPerPixelX);
  ss.AveCharWidth = Round16(f.aveCharWidthPx * f.twipsPerPixelX);
  ss.CharHeight = Round16(f.heightPx * f.twipsPerPixelY);
  ss.LineHeight = Round16((f.heightPx + 4) * f.twipsPerPixelY);
  // Only the low 16 bits of dialogBaseUnits are kept, read as a signed value.
  ss.DialogBaseUnitX = static_cast<int16_t>(static_cast<uint16_t>(f.dialogBaseUnits & 0xFFFF));
}

// Climbs to the nearest existing ancestor of the path, then keeps climbing while the parent lies
// on the same device. The result is the top folder of the file system that holds the path, or "/"
// if no ancestor exists.
std::string DriveRootOf(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  struct stat sb {};
  while (!p.empty() && ::stat(p.c_str(), &sb) != 0) p = p.parent_path();
  if (p.empty()) return "/";
  const dev_t dev = sb.st_dev;
  for (;;) {
    fs::path parent = p.parent_path();
    // At the root, parent_path returns the same path, which ends the climb.
    if (parent == p) break;
    struct stat pb {};
    if (::stat(parent.c_str(), &pb) != 0 || pb.st_dev != dev) break;
    p = parent;
  }
  return p.string();
}

// Reads at most 98 characters. CatalogDrive takes the first character of the stored value.
std::string ReadCurrentCatalog(ProgramPaths& paths, const std::string& driveRoot) {
  std::string stored = plat::GetPrivateProfileString("Database", "CurrentDB", "", paths.IniPath, 98);
  if (stored.empty()) return "";
  paths.CatalogDrive = stored.substr(0, 1);
  std::string root = driveRoot.empty() ? DriveRootOf(paths.ProgramDir) : driveRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // A root of "/" is cleared so the candidates become "/VORBUND/CDS" and not "//VORBUND/CDS".
  if (root == "/") root.clear();
  const std::string candidates[] = {
      stored,
      root + "/VORBUND/CDS",
      root + "/VORBUND/LPS",
      root + "/VORBUND/VORBUND",
  };
  // The first candidate for which FileExists on its ".DAT" file gives -1 wins. For example,
  // "/cat/BOOKS" sets CatalogDir to "/cat" and returns "BOOKS", while "/BOOKS" sets CatalogDir to
  // "/". A name with no slash is returned as it is, and CatalogDir is left unchanged.
  for (const std::string& c : candidates) {
    if (FileExists(c + ".DAT") == -1) {
      const auto slash = c.rfind('/');
      if (slash == std::string::npos) return c;
      paths.CatalogDir = slash == 0 ? "/" : c.substr(0, slash);
      return c.substr(slash + 1);
    }
  }
  return "";
}

// If no catalog is found, the function returns before NewCatalog is set. Once a name is found,
// NewCatalog becomes -1 even if the open fails or the catalog is refused as encrypted.
void OpenStartupCatalog(CatalogState& st, const std::string& driveRoot) {
  st.Catalog.CatalogName = ReadCurrentCatalog(st.Paths, driveRoot);
  if (st.Catalog.CatalogName.empty()) return;
  st.Catalog.CatalogFileNo = OpenCatalog(st, st.Paths.CatalogDir, st.Catalog.CatalogName);
  if (st.Catalog.CatalogFileNo <= 0) {
    st.Catalog.CatalogName.clear();
  } else {
    const CatalogSettings settings =
        StoredCatalogSettings(*st.Files, st.Paths.CatalogDir + "/" + st.Catalog.CatalogName);
    // An encrypted catalog is closed again, and its name and file number are reset, so nothing
    // later treats it as the open catalog.
    if (settings.EncryptedFlag != 0) {
      plat::Ui().MessageBox("This catalog is encrypted. Please use the Lexmoor to view it.", "", plat::MsgButtons::OK,
                            plat::MsgIcon::Exclamation);
      CloseCatalog(st, st.Catalog.CatalogFileNo);
      st.Catalog.CatalogName.clear();
      st.Catalog.CatalogFileNo = 0;
    } else {
      UseCatalogSettings(st, settings);
    }
  }
  st.QView.NewCatalog = -1;
}

namespace {
// The program folder locked for one read, change and replace of a file in
// it (flock on the folder: the file itself is replaced, so a lock on it
// would not be seen by the next writer). Without the folder, no lock: the
// write then fails by itself.
class ProgramFolderLock {
public:
  // If the folder cannot be opened, fd_ stays negative and nothing is locked. The flock call is
  // retried only when a signal interrupts it.
  explicit ProgramFolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
  }
  // Closing the descriptor releases the flock.
  ~ProgramFolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProgramFolderLock(const ProgramFolderLock&) = delete;
  ProgramFolderLock& operator=(const ProgramFolderLock&) = delete;

private:
  int fd_;
};
}  // namespace

bool WriteProgramIni(const ProgramPaths& paths, const std::string& section, const std::string& key,
                     const std::string& value) {
  // The read-only check comes before the lock is taken. The lock is then held across the ini
  // file's read, change and replace.
  if (RefusedAsReadOnlyFile(paths.IniPath)) return false;
  ProgramFolderLock lock(paths.ProgramDir);
  return plat::WritePrivateProfileString(section, key, value, paths.IniPath);
}

int16_t ReadReportDest(const ProgramPaths& paths) {
  return static_cast<int16_t>(plat::GetPrivateProfileInt("Reports", "ReportDest", 0, paths.IniPath));
}
bool WriteReportDest(const ProgramPaths& paths, int16_t value) {
  return WriteProgramIni(paths, "Reports", "ReportDest", std::to_string(value));
}
bool SaveSingleListing(const ProgramPaths& paths, int16_t value) {
  return WriteProgramIni(paths, "Config", "SingleListing", std::to_string(value));
}
int16_t ReadSearchMode(const ProgramPaths& paths) {
  // An absent SearchMode reads as 1, while an absent ReportDest reads as 0.
  return static_cast<int16_t>(plat::GetPrivateProfileInt("Search", "SearchMode", 1, paths.IniPath));
}
bool WriteSearchMode(const ProgramPaths& paths, int16_t value) {
  return WriteProgramIni(paths, "Search", "SearchMode", std::to_string(value));
}

namespace {
struct IntKey {
  const char* key;
  int32_t qivlib::LOGFONT::*field;
};
struct ByteKey {
  const char* key;
  uint8_t qivlib::LOGFONT::*field;
};
// The read and write functions walk the same tables, so keys and their order always match between
// them.
const IntKey kIntKeys[] = {
    {"Height", &qivlib::LOGFONT::Height},         {"Width", &qivlib::LOGFONT::Width},
    {"Escapement", &qivlib::LOGFONT::Escapement}, {"Orientation", &qivlib::LOGFONT::Orientation},
    {"Weight", &qivlib::LOGFONT::Weight},
};
const ByteKey kByteKeys[] = {
    {"Italic", &qivlib::LOGFONT::Italic},
    {"Underline", &qivlib::LOGFONT::Underline},
    {"StrikeOut", &qivlib::LOGFONT::StrikeOut},
    {"CharSet", &qivlib::LOGFONT::CharSet},
    {"OutPrecision", &qivlib::LOGFONT::OutPrecision},
    {"ClipPrecision", &qivlib::LOGFONT::ClipPrecision},
    {"Quality", &qivlib::LOGFONT::Quality},
    {"PitchAndFamily", &qivlib::LOGFONT::PitchAndFamily},
};
}  // namespace

// Any key that is missing reads as 0.
void ReadPrinterFont(const ProgramPaths& paths, qivlib::LOGFONT& font) {
  for (const IntKey& k : kIntKeys) font.*k.field = plat::GetPrivateProfileInt("Font", k.key, 0, paths.IniPath);
  // A hand-edited byte value outside 0..255 is clamped into the byte.
  for (const ByteKey& k : kByteKeys) {
    int v = plat::GetPrivateProfileInt("Font", k.key, 0, paths.IniPath);
    font.*k.field = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  std::string face = plat::GetPrivateProfileString("Font", "FaceName", "", paths.IniPath, 98);
  // The name is cut to one byte less than the array, and the array is zeroed first, so FaceName
  // always ends in a NUL.
  std::memset(font.FaceName, 0, sizeof font.FaceName);
  std::memcpy(font.FaceName, face.data(), std::min(face.size(), sizeof font.FaceName - 1));
}

bool WritePrinterFont(const ProgramPaths& paths, const qivlib::LOGFONT& font) {
  bool ok = true;
  // With &&, writing stops at the first failure. Keys written before it keep their new values.
  for (const IntKey& k : kIntKeys) ok = ok && WriteProgramIni(paths, "Font", k.key, std::to_string(font.*k.field));
  for (const ByteKey& k : kByteKeys)
    ok = ok && WriteProgramIni(paths, "Font", k.key, std::to_string(static_cast<int>(font.*k.field)));
  return ok && WriteProgramIni(paths, "Font", "FaceName",
                               std::string(font.FaceName, strnlen(font.FaceName, sizeof font.FaceName)));
}

void ChoosePrinterFont(const ProgramPaths& paths, StartupState& ss, PrinterFontTarget* target) {
  qivlib::LOGFONT font;
  ReadPrinterFont(paths, font);
  int16_t pointSize = static_cast<int16_t>(plat::GetPrivateProfileInt("Font", "Size", 0, paths.IniPath));
  int16_t faceLength = 0;
  qivlib::GetFont(nullptr, nullptr, font, pointSize, faceLength);
  // A point size of 0 after GetFont means nothing was chosen, and both the ini file and the state
  // are left untouched.
  if (pointSize == 0) return;
  // errno is read straight after the failed write. Even when storing fails, the chosen font is
  // still copied into the state below.
  if (!WritePrinterFont(paths, font) || !WriteProgramIni(paths, "Font", "Size", std::to_string(pointSize)))
    plat::Ui().Message(WriteFailureText(paths.IniPath, WriteFailureReason(paths.IniPath, errno),
                                        "The printer font chosen holds until the program ends, but was not stored."),
                       kProgramTitle, plat::MsgIcon::Exclamation);
  // A negative faceLength counts as 0, and the name never reaches past the first NUL.
  const size_t len = std::min<size_t>(faceLength < 0 ? 0 : faceLength, strnlen(font.FaceName, sizeof font.FaceName));
  ss.PrinterFontName.assign(font.FaceName, len);
  ss.PrinterFontSize = pointSize;
  // Only a weight of exactly 700 counts as bold. The flags use -1 for on and 0 for off.
  ss.PrinterFontBold = font.Weight == 700 ? -1 : 0;
  ss.PrinterFontItalic = font.Italic != 0 ? -1 : 0;
  ss.PrinterFontUnderline = font.Underline != 0 ? -1 : 0;
  if (target) ApplyPrinterFont(ss, *target);
}

void ApplyPrinterFont(const StartupState& ss, PrinterFontTarget& target) {
  // With no font name there is nothing to apply, and the target is not touched. StartDocument is
  // called before SetFont.
  if (ss.PrinterFontName.empty()) return;
  target.StartDocument();
  target.SetFont(ss.PrinterFontName, static_cast<double>(ss.PrinterFontSize), ss.PrinterFontBold != 0,
                 ss.PrinterFontItalic != 0, ss.PrinterFontUnderline != 0);
}

}  // namespace qiv
