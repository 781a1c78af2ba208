#pragma once
// Next and Previous by entry number and in the walks of browse modes 2 to
// 7 (the search hits, the global search, the listed range, the
// alphabetical list and the deleted entries), Select Number, and the
// opening of an alphabetical walk that the searches and listings share.
#include "mainwindow/EntryScreen.h"

#include <cstdint>
#include <string>

namespace qiv {

class BrowseRules : public EntryScreen {
public:
  explicit BrowseRules(WindowParts parts) : EntryScreen(parts) {}

  void Next();
  void Previous();
  void SelectNumber();

  // The walks of browse modes 2 to 7 (BrowseRulesWalks.cpp): each fills
  // entry and returns the entry found, or, after its end message,
  // CurrentEntryNo or 0.
  float NextSearchMatch(EntryRecord& entry);
  float PrevSearchMatch(EntryRecord& entry);
  float NextAlphaMatch(EntryRecord& entry);
  float PrevAlphaMatch(EntryRecord& entry);
  float NextGlobalMatch(EntryRecord& entry);
  float PrevGlobalMatch(EntryRecord& entry);
  float NextInRange(EntryRecord& entry);
  float PrevInRange(EntryRecord& entry);
  float NextInAlphaList(EntryRecord& entry);
  float PrevInAlphaList(EntryRecord& entry);
  float NextDeletedEntry(EntryRecord& entry);
  float PrevDeletedEntry(EntryRecord& entry);

private:
  float WalkFor(bool forward, EntryRecord& entry);
  void AfterWalk(float n, EntryRecord& entry);
};

// Opens Search.Line's index into handle, sets alphaKey from the criteria
// and returns in first the first entry at or after it (0 when none or the
// index failed).
void StartAlphaSearch(CatalogState& st, std::string& alphaKey, int16_t& handle, float& first);
// Cuts key to the search line's width, 24 characters at most.
void TrimSearchKey(const CatalogState& st, std::string& key);

}  // namespace qiv
