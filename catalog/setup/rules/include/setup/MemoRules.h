#pragma once
// The "Edit Memo" window without its widgets: the memo of the entry on
// the screen (NAME.MEM), as the box shows it and as the file keeps it.
#include "storage/CatalogState.h"

#include <cstdint>
#include <string>

namespace qiv {

// At most this many bytes (1252) of a memo, line breaks as CR LF.
constexpr int kMemoMaxBytes = 1420;
// The memo as the file keeps it (CR LF) and as the text box shows it (LF).
std::string MemoForFile(const std::string& shown);
std::string MemoForScreen(const std::string& stored);
// The memo of the entry on the screen, as the box shows it ("" for none).
std::string CurrentMemoText(CatalogState& st);
// OK: stores the memo (a new one gets the next record) and the entry's
// memo number. Returns 0 when stored, -1 when nothing was stored (a read-only catalog, a file error after its box),
// 1 when another program changed the entry's memo or deleted the entry since it was shown and the user kept
// that: nothing was stored, and the entry shown takes the memo number and status the file holds.
int16_t StoreMemo(CatalogState& st, const std::string& shown);

}  // namespace qiv
