#include "setup/MemoRules.h"

#include "forms/Prompts.h"
#include "mainwindow/EntryScreen.h"
#include "platform/UiServices.h"
#include "qivlib/Macros.h"
#include "qivlib/TextOps.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/EntrySave.h"
#include "storage/FileProc.h"

namespace qiv {

std::string MemoForFile(const std::string& shown) {
  std::string out;
  out.reserve(shown.size() + 16);
  for (size_t i = 0; i < shown.size(); ++i) {
    const char c = shown[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < shown.size() && shown[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string MemoForScreen(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    out += stored[i];
  }
  return out;
}

std::string CurrentMemoText(CatalogState& st) {
  if (st.Catalog.CurrentEntry.MemoNo < 1) return {};
  return MemoForScreen(ReadMemo(st, st.Catalog.CurrentEntry.MemoNo));
}

int16_t StoreMemo(CatalogState& st, const std::string& shown) {
  // A catalog that cannot be written keeps its memos as they are; the user
  // is told, and the editor keeps the text.
  if (st.Catalog.CatalogReadOnly == -1) {
    ShowReadOnlyRefusal(st, "The memo cannot be saved.");
    return -1;
  }
  std::string text = MemoForFile(shown);
  if (text.size() > size_t(kMemoMaxBytes)) text.resize(size_t(kMemoMaxBytes));
  float memoNo = st.Catalog.CurrentEntry.MemoNo;
  if (const int error = WriteMemo(st, memoNo, text); error != 0) {
    ShowWriteError(error);
    return -1;
  }
  // The entry names its memo only once the record is whole in the file. An
  // entry that cannot be written leaves the new record unnamed (a whole
  // record no entry uses, as a removed memo is) and the entry as it was.
  EntryRecord entry = st.Catalog.CurrentEntry;
  entry.MemoNo = memoNo;
  const SaveResult saved = SaveEntryAs(st, st.Catalog.CurrentEntryNo, st.Catalog.CurrentEntry, entry, entry.Status);
  if (!saved.Saved()) {
    if (saved.WriteError != 0) ShowWriteError(saved.WriteError);
    if (saved.Outcome == SaveOutcome::LayoutChanged)
      plat::Ui().Message(LayoutChangedText(st, EntryRecord{}), kProgramTitle, plat::MsgIcon::Exclamation);
    return -1;
  }
  st.Catalog.CurrentEntry = entry;
  return 0;
}

}  // namespace qiv
