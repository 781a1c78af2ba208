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

MemoEditor::MemoEditor(CatalogState& st)
    : st_(st),
      shown_(st.Catalog.CurrentEntry),
      isNew_(st.Catalog.CurrentEntryNo == st.Catalog.CurrentHeader.EntryCount + 1) {
  if (shown_.MemoNo >= 1) shownMemo_ = ReadMemo(st, shown_.MemoNo);
}

int16_t MemoEditor::Store(const std::string& typed) {
  // A catalog that cannot be written keeps its memos as they are; the user
  // is told, and the editor keeps the text.
  if (st_.Catalog.CatalogReadOnly == -1) {
    ShowReadOnlyRefusal(st_, "The memo cannot be saved.");
    return -1;
  }
  std::string text = MemoForFile(typed);
  if (text.size() > size_t(kMemoMaxBytes)) text.resize(size_t(kMemoMaxBytes));
  // The memo goes into the record the entry names as the file holds it
  // under the catalog's lock (a new record when it names none). The entry
  // names a new record only once it is whole in the file; an entry that
  // cannot be written leaves the record unnamed and the entry as it was.
  // An entry not saved yet was read under no numbering: it becomes the
  // next entry, with nothing another program could have changed.
  EntryEdit edit = isNew_ ? EntryEdit() : EntryEdit(shown_);
  edit.ShowMemo(shownMemo_).WriteMemo(text);
  const SaveResult saved = SaveEntryAsking(st_, st_.Catalog.CurrentEntryNo, edit);
  if (saved.Saved() || saved.Outcome == SaveOutcome::Clashed) {
    st_.Catalog.CurrentEntry.MemoNo = saved.Entry.MemoNo;
    st_.Catalog.CurrentEntry.Status = saved.Entry.Status;
  }
  if (saved.Outcome == SaveOutcome::Clashed) return 1;
  if (saved.Saved()) {
    // An OK again (the editor left open) goes over what this one stored.
    if (!isNew_) shown_ = saved.Entry;
    shownMemo_ = text;
    return 0;
  }
  // What the user answered Yes to stays answered for the next OK.
  if (edit.Shown()) shown_ = *edit.Shown();
  shownMemo_ = *edit.ShownMemo();
  if (saved.WriteError != 0) ShowWriteError(saved.WriteError);
  if (saved.Outcome == SaveOutcome::LayoutChanged)
    plat::Ui().Message(LayoutChangedText(st_, EntryRecord{}), kProgramTitle, plat::MsgIcon::Exclamation);
  if (saved.Outcome == SaveOutcome::Renumbered)
    plat::Ui().Message(RenumberedText(st_, saved.EntryNo), kProgramTitle, plat::MsgIcon::Exclamation);
  return -1;
}

}  // namespace qiv
