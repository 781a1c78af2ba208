#pragma once
// Drag and drop on the main window: files dropped on the archive list or
// the history (open an archive, or add them through the drop dialog),
// entries dragged out, and the verbs -a, -x and -s that lead to the same
// windows; over the main window's seam.
#include "app/DragDropRules.h"
#include "app/MainView.h"

#include <string>
#include <vector>

namespace arvok {

class DropRules {
public:
  DropRules(MainSession& session, MainView& view) : s_(session), view_(view) {}

  // Files dropped on the archive list, or on the history list (onHistory)
  // whose selected row is historyRow (-1 for none).
  void FilesDropped(const std::vector<std::string>& files, bool onHistory, int historyRow);
  // The entries dragged out are extracted into the temporary folder; false
  // when the archive shown had changed or gone since the rows were listed
  // (said): nothing was extracted then, and nothing is to be handed over.
  bool ExtractDraggedOut(const std::vector<DragRow>& rows);
  // -a: the paths are added to the archive named after the first.
  void AddDialogVerb(const std::vector<std::string>& paths);
  // -x: the wizard for the self-extractor of path.
  void MakeSfxVerb(const std::string& path);
  // -s: the registration is reset.
  void ResetRegistrationVerb();

private:
  bool OpenHistoryTarget(const std::vector<std::string>& files, int historyRow);
  bool OpenDroppedArchive(const std::vector<std::string>& files);
  bool HaveTargetArchive(const std::vector<std::string>& files);
  // The path spelt out in full; "" after the reason was shown.
  std::string LongForm(const std::string& path, const std::string& title) const;
  MainSession& s_;
  MainView& view_;
};

}  // namespace arvok
