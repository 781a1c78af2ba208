#pragma once
// The "Edit Macro" window without its widgets: the keys, each macro in
// its editable form, and Save (NAME.MCR).
#include "qivlib/Macros.h"
#include "storage/CatalogState.h"

#include <string>
#include <vector>

namespace qiv {

// The 29 key texts of the macro editor; item k edits Macros(k).
const std::vector<std::string>& MacroKeyTexts();
// Macros(k) in its editable form.
std::string MacroEditText(const MacroTable& macros, int k);
// Save: false after "No Macro Text Specified." (nothing changed), on a
// read-only catalog (after its message), when the stored form does not fit
// a macro (after a message that says how much of the text fits; nothing
// changed) and when NAME.MCR could not be written (after a message;
// Macros(k) as it was); else Macros(k) takes the stored form and every
// macro is written.
bool SaveMacro(CatalogState& st, int k, const std::string& text);
// What a text whose stored form does not fit room places says: the places
// it takes, the room, and the start of the text that fits.
std::string MacroTooLongText(const qivlib::MacroFit& fit, size_t room);

}  // namespace qiv
