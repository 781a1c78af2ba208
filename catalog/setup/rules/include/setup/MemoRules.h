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
// The memo editor of the entry on the screen: the entry and its memo as
// the file held them when the editor opened, which its OK compares with
// the file's under the catalog's lock.
class MemoEditor {
public:
  explicit MemoEditor(CatalogState& st);
  // The memo as the box shows it when the editor opens.
  std::string Text() const { return MemoForScreen(shownMemo_); }
  // OK: stores the memo (a new one gets the next record) and the entry's
  // memo number. Returns 0 when stored, -1 when nothing was stored (a
  // read-only catalog, a file error after its box, entries renumbered
  // since the editor opened), 1 when another program changed the entry's
  // memo text or deleted the entry since the editor opened and the user
  // kept that: nothing was stored, the entry shown takes the memo number
  // and status the file holds, and the next OK asks again while the memo
  // differs from the one the editor opened with.
  int16_t Store(const std::string& typed);

private:
  CatalogState& st_;
  EntryRecord shown_;      // the entry the editor opened on
  bool isNew_ = false;     // one not saved yet
  std::string shownMemo_;  // its memo as the file kept it then
};

}  // namespace qiv
