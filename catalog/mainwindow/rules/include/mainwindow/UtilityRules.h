#pragma once
// The commands on the open catalog as a whole: Utilities > ReIndex,
// Eliminate Deleted, Copy Entries, Set Security Code, Sort
// (UtilityRulesSort.cpp) and Setup Macro, View > Search & Replace
// (UtilityRulesReplace.cpp), File > Catalog Maintenance and the hidden
// Export.
#include "mainwindow/EntryScreen.h"

#include <cstdint>
#include <string>

namespace qiv {

class UtilityRules : public EntryScreen {
public:
  explicit UtilityRules(WindowParts parts) : EntryScreen(parts) {}

  void ReIndex();
  void EliminateDeleted();
  void CopyEntries();
  void SetSecurityCode();
  void Sort();
  void Replace();
  void ReplaceInLine();
  void ReplaceInAllLines();
  void CatalogMaintenance();
  void SetupMacro();
  void Export();

private:
  void StoreSecurityCode(int16_t code);
  // Copy Entries' steps.
  struct CopyRun;
  bool CopyTargetRefused(const CopyRun& run);
  bool OpenCopyFiles(CopyRun& run);
  void BeginTargetChange(CopyRun& run);
  int ReadTargetCount(CopyRun& run);
  void OpenTargetKeys(CopyRun& run);
  void CopyEach(CopyRun& run);
  void FinishCopy(CopyRun& run);
  bool CountCopies(CopyRun& run);
  void TellHowTheCopyEnded(const CopyRun& run, bool copied, bool whole, const std::string& markProblem);
  std::string NothingCopiedText(const CopyRun& run) const;
  void ShowCopyWriteError(const CopyRun& run, int error);

  void ReplaceRun(bool allLines);
};

}  // namespace qiv
