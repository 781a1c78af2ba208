#pragma once
// The "Edit Macro" window without its widgets: the keys, each macro in
// its editable form, and Save (NAME.MCR).
#include "storage/CatalogState.h"

#include <string>
#include <vector>

namespace qiv {

// The 29 key texts of the macro editor; item k edits Macros(k).
const std::vector<std::string>& MacroKeyTexts();
// Macros(k) in its editable form.
std::string MacroEditText(const MacroTable& macros, int k);
// Save: false after "No Macro Text Specified." (nothing changed), on a
// read-only catalog (after its message) and when NAME.MCR could not be
// written (after a message; Macros(k) as it was); else Macros(k) takes the
// stored form and every macro is written.
bool SaveMacro(CatalogState& st, int k, const std::string& text);

}  // namespace qiv
