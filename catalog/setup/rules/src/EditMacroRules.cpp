/*
 * Edits the macros bound to Alt keys. MacroKeyTexts gives the key labels, and their order indexes
 * Macros. MacroEditText turns a stored macro back into editable text. SaveMacro fits new text into
 * the stored form and writes the macro file, refusing read-only catalogs and texts that do not
 * fit.
 */
#include "setup/EditMacroRules.h"

#include "forms/Prompts.h"
#include "mainwindow/EntryScreen.h"
#include "platform/UiServices.h"
#include "qivlib/Macros.h"
#include "qivlib/TextOps.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include "platform/FileNumbers.h"

#include <cerrno>

namespace qiv {

const std::vector<std::string>& MacroKeyTexts() {
  // Built once on first use: 29 labels, Alt + 1 to Alt + 9, then Alt + 0, then the 19 listed
  // letters, and k counts in this order.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> v;
    for (char c = '1'; c <= '9'; ++c) v.push_back(std::string("Alt + ") + c);
    v.push_back("Alt + 0");
    for (char c : std::string("ABCDGIJKLMNPQSTWXYZ")) v.push_back(std::string("Alt + ") + c);
    return v;
  }();
  return keys;
}

std::string MacroEditText(const MacroTable& macros, int k) {
  if (k < 0 || k >= int(MacroKeyTexts().size())) return {};
  std::string buffer(kMacroRoom, ' ');
  const int16_t n = qivlib::UnFilterMacro(macros.Macros[size_t(k)], buffer);
  // A negative length from UnFilterMacro gives empty text.
  return buffer.substr(0, size_t(std::max<int16_t>(0, n)));
}

std::string MacroTooLongText(const qivlib::MacroFit& fit, size_t room) {
  return "The macro takes " + std::to_string(fit.needed) + " places and a macro holds " + std::to_string(room) +
         " (each of + ^ % ~ { } ( ) takes 3, a key such as <Enter> its name and braces). Only \"" + fit.editableFit +
         "\" fits.";
}

bool SaveMacro(CatalogState& st, int k, const std::string& text) {
  if (text.empty()) {
    plat::Ui().Message("No Macro Text Specified.", kProgramTitle);
    return false;
  }
  if (k < 0 || k >= int(MacroKeyTexts().size())) return false;
  if (st.Catalog.CatalogReadOnly == -1) {
    ShowReadOnlyRefusal(st, "The macro was not saved.");
    return false;
  }
  // A macro that does not fit whole is refused, and the message quotes the part that would fit.
  const qivlib::MacroFit fit = qivlib::FitMacro(text, kMacroRoom);
  if (!fit.whole) {
    plat::Ui().Message(MacroTooLongText(fit, kMacroRoom) + " The macro was not saved.", kProgramTitle,
                       plat::MsgIcon::Exclamation);
    return false;
  }
  std::string& macro = st.Macro.Macros[size_t(k)];
  const std::string old = macro;
  macro = fit.stored;
  // errno is read straight after the failed write, before other calls can change it.
  if (WriteMacros(st)) return true;
  // The key keeps the macro the file holds; the editor keeps the text.
  const int err = errno;
  macro = old;
  const std::string path = JoinPath(st.Paths.CatalogDir, st.Catalog.CatalogName + ".MCR");
  plat::Ui().Message(WriteFailureText(path, WriteFailureReason(path, err), "The macro was not saved."), kProgramTitle,
                     plat::MsgIcon::Exclamation);
  return false;
}

}  // namespace qiv
