#pragma once
// The command-line verbs: one command on the path that follows the switch
// (-e, -t, -h, -d here; -a, -x and -s through the drop rules), with the
// main window hidden, over the main window's seam.
#include "app/DropRules.h"
#include "app/MainView.h"

#include <string>
#include <vector>

namespace arvok {

// What a verb given without the argument it needs says (the run fails):
// the same words a running window's hand-over gives a lone "-r". ("-s"
// alone does nothing and says nothing.)
std::string LoneVerbText(const std::string& verb);

class VerbRules {
public:
  // A verb changes the session's caption with the component's.
  VerbRules(MainSession& session, DropRules& drops, MainView& view) : s_(session), drops_(drops), view_(view) {}

  // Runs the verb args[0] on the arguments after it; the code the run ends
  // with (0 done; 1 when the verb failed, or had no argument to work on).
  // A failed run takes away the empty folders it made to extract into.
  int Run(const std::vector<std::string>& args);

private:
  void ExtractTo(const std::string& P);        // -e: through the Extract dialog
  void ExtractToFolder(const std::string& P);  // -t: the folder beside the archive
  void ExtractHere(const std::string& P);      // -h: the archive's own folder
  // -d: P and the later arguments into a new archive beside P.
  void QuickAdd(const std::string& P, const std::vector<std::string>& args);
  // Opens the verb's archive; false when the component refused it (it said
  // why), which fails the run.
  bool OpenArchive(const std::string& path);
  // Makes the target folder when missing; false after the reason was shown.
  bool MakeFolder(const std::string& folder);
  void RemoveMadeFolders();
  // Extracts everything into folder (the component's options as set).
  void ExtractAll(const std::string& folder, zip::ExtrOpts options);
  void SetTitle(const std::string& title);
  void Fail(const std::string& why);

  MainSession& s_;
  DropRules& drops_;
  MainView& view_;
  int code_ = 0;
  std::vector<std::string> made_;  // folders MakeFolder made, innermost first
};

}  // namespace arvok
