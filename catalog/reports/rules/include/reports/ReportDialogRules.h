#pragma once
// What the rules of the search, list and report dialogs share: the step a
// dialog takes after a button, whether a catalog is open or the run only
// looks, the number boxes' typing filter and the lines' names. Texts are
// Windows-1252 as the catalog holds them; message boxes go through
// plat::Ui(). Each dialog's own rules are in <Subject>Rules.h beside this.
#include "mainwindow/Services.h"
#include "storage/CatalogFiles.h"
#include "storage/CatalogState.h"
#include "storage/Startup.h"

#include <optional>
#include <string>

namespace qiv {

// What a dialog does after a button: the message already shown, then the
// control to focus ("" none), a text to put into it first, and whether the
// dialog closes (accepted: Cancel is the dialog's own).
struct DialogStep {
  std::string Focus;
  std::optional<std::string> SetText;
  bool Close = false;
  bool operator==(const DialogStep&) const = default;
};

// A catalog is open; the run is view-only (only looking, nothing written).
bool CatalogIsOpen(const CurrentCatalog& cat);
bool ViewOnlyRun(const ProgramSettings& program);
// Stores the parts of the open catalog's settings a report dialog changed
// (what: a text such as "The report options"), over the settings as the
// file holds them: on a read-only catalog, or when NAME.SET cannot be
// written, says once that the change holds only until the catalog is
// closed. True when stored (or no catalog is open, or nothing changed).
bool StoreReportSettings(CatalogState& st, SettingsParts parts, const std::string& what);

// The typing filter of the number boxes: digits and Backspace.
bool DigitKey(char32_t ch);
// A box's whole text as the filter would have let it in (pasted text).
bool AllDigits(const std::string& text);

// A line's 14-character name, trimmed of trailing blanks.
std::string TrimmedLineName(const CurrentCatalog& cat, int line);
bool LineInUse(const CurrentCatalog& cat, int line);

}  // namespace qiv
