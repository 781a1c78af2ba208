#pragma once
// The catalog manager's start: its paths, the settings file QIV.INI (printer
// font, current catalog, report destination, search mode), the text metrics
// of the main window's font and the reopening of the last catalog.
#include "storage/CatalogState.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qivlib {
struct LOGFONT;
}

namespace qiv {

// What the start-up owns besides the catalog state.
struct StartupState {
  // Text metrics of the main window's font (twips where the name says so;
  // 1440 twips to the inch).
  int16_t MaxCharWidthPx = 0;
  int16_t MaxCharWidth = 0;
  int16_t AveCharWidth = 0;
  int16_t CharHeight = 0;
  int16_t LineHeight = 0;
  int16_t DialogBaseUnitX = 0;
  // The printer font chosen in this run ("" until one is chosen).
  std::string PrinterFontName;
  int16_t PrinterFontSize = 0;
  int16_t PrinterFontBold = 0;
  int16_t PrinterFontItalic = 0;
  int16_t PrinterFontUnderline = 0;
};

// The program folder: $QIV_PROGRAM_DIR when set, else $XDG_DATA_HOME/qiv
// (~/.local/share/qiv), made when missing. No trailing "/".
std::string DefaultProgramDir();

// Sets ProgramDir (DefaultProgramDir unless programDir is given), IniPath
// and CatalogDir; readies the index engine and the macro keys.
void InitPaths(CatalogState& st, const std::string& programDir = "");

// The font facts InitTextMetrics needs (pixels), and the screen's twips per
// pixel across and down.
struct FontFacts {
  int maxCharWidthPx = 0;
  int aveCharWidthPx = 0;
  int heightPx = 0;
  int dialogBaseUnits = 0;  // horizontal unit in the low 16 bits
  double twipsPerPixelX = 15;
  double twipsPerPixelY = 15;
};
void InitTextMetrics(StartupState& ss, const FontFacts& facts);

// The mount point holding a path (the drive root of a Linux path).
std::string DriveRootOf(const std::string& path);

// The catalog to open at start (its name, "" for none); sets CatalogDrive
// and, when the stored path has a folder, CatalogDir. The stored path is
// tried first, then VORBUND/CDS, VORBUND/LPS and VORBUND/VORBUND under the
// drive root of ProgramDir (driveRoot overrides that root, for tests).
std::string ReadCurrentCatalog(ProgramPaths& paths, const std::string& driveRoot = "");

// Reopens the remembered catalog; an encrypted one is refused with its
// message and closed.
void OpenStartupCatalog(CatalogState& st, const std::string& driveRoot = "");

// Writes one key of QIV.INI (IniPath), over the file as it is now, under
// the program folder's lock, so that two programs writing keys at once keep
// both. A QIV.INI the read-only rule calls read-only is not replaced (for
// root too): false with errno EACCES (EROFS on a read-only disk), as for
// any other failure, the old file as it was.
bool WriteProgramIni(const ProgramPaths& paths, const std::string& section, const std::string& key,
                     const std::string& value);

int16_t ReadReportDest(const ProgramPaths& paths);
bool WriteReportDest(const ProgramPaths& paths, int16_t value);
// [Config] SingleListing (written by the report options' OK, read by no one).
bool SaveSingleListing(const ProgramPaths& paths, int16_t value);
int16_t ReadSearchMode(const ProgramPaths& paths);
bool WriteSearchMode(const ProgramPaths& paths, int16_t value);

void ReadPrinterFont(const ProgramPaths& paths, qivlib::LOGFONT& font);
bool WritePrinterFont(const ProgramPaths& paths, const qivlib::LOGFONT& font);

// Where ApplyPrinterFont sends the font (the printer object of a job).
class PrinterFontTarget {
public:
  virtual ~PrinterFontTarget() = default;
  virtual void StartDocument() = 0;
  virtual void SetFont(const std::string& name, double points, bool bold, bool italic, bool underline) = 0;
};

// The printer font dialog: cancel changes nothing; a choice is written to
// QIV.INI and applied to target (when given).
void ChoosePrinterFont(const ProgramPaths& paths, StartupState& ss, PrinterFontTarget* target);
void ApplyPrinterFont(const StartupState& ss, PrinterFontTarget& target);

}  // namespace qiv
