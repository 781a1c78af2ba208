#pragma once
// The one way the main window's commands call the archive component:
// RunCommand collects what the engine and the component say, tells the
// user under the command's own heading (a cancel as a cancel, with what was
// done), and reads the archive's directory again when the file on disk is
// no longer the one the list shows (another program replaced or changed
// it), so that after any command the list shows what the file holds.
#include "app/MainView.h"

#include "platform/FileIo.h"
#include "zip/ZipArchiver.h"

#include <functional>
#include <string>
#include <vector>

namespace arvok {

// How a command tells what its call came to; built by field name
// ({.failed = ..., .unsaid = ...}), each field left out keeps its default.
struct CommandReport {
  std::string failed{};     // heading of the engine's complaints ("Some files could not be deleted")
  std::string cancelled{};  // said after a cancel ("" : nothing more to say)
  bool showErrors = true;   // false: the command shows the complaints itself
  // Said under `failed` when the call failed and neither the engine nor the
  // component said anything ("" : nothing).
  std::string unsaid{};
  // The call acts on the archive the window shows (false: it opens or
  // closes one, so what became of the one shown is no matter). A shown
  // archive that is no longer a file on disk is then said, and the call is
  // not made.
  bool onShownArchive = true;
};

// What the call came to.
struct CallOutcome {
  std::vector<std::string> errors, notes;
  std::vector<std::string> refusals;  // the component's own, already in its box
  bool cancelled = false;
  bool changedOnDisk = false;  // another program had changed the archive: the list was read again
  bool failed = false;         // the call said it failed
  // The archive shown was no longer a file on disk (moved or deleted, a
  // folder or something else under its name, or out of reach): the call
  // was not made (said, and in refusals).
  bool goneFromDisk = false;
  // The call was given entries picked from the list's rows, and the file
  // had changed since the list was read, so that other entries may stand
  // at their places now: the call was not made, the list was read again
  // and that was said (the user selects again).
  bool picksOutdated = false;
  std::string Text(size_t maxLines = 12) const;
};

// A command that shows what the call came to itself (only a change of the
// archive on disk is said for it).
CommandReport OwnReport();
// A call that opens or closes an archive (it shows what it says itself).
CommandReport OpeningReport();
// The reports of the commands that say more than a heading.
CommandReport AddReport(const std::string& archive, bool newArchive);
CommandReport DeleteReport(const std::string& archive);
CommandReport ExtractReport(const std::string& folder);
// "<archive> was changed by another program ..." (the list shows it again).
std::string ChangedOnDiskText(const std::string& archive);
// "<archive> is no longer there ..." (the list was read again: empty).
std::string GoneFromDiskText(const std::string& archive);
// What is said when the archive shown is no longer a file on disk: gone
// (GoneFromDiskText), a folder in its place, another kind of file (a pipe,
// a device, a socket), or a name that cannot be looked at (reason: the
// system's). "" while it is a file there, or a new archive not made yet.
std::string NotAFileText(const std::string& archive, plat::io::PathKind kind, const std::string& reason = "");
// "<archive> was changed ... Nothing was done ... select them again."
std::string PicksOutdatedText(const std::string& archive);

// The one check every command that uses the archive shown goes through
// (RunCommand makes it before its call; a command that uses the file
// without the component, such as Mail, Move or Properties, calls this
// first): true while the archive shown is a file on disk (or a new
// archive not made yet). Else what became of it is said in one box, the
// list is read again (empty) and false is returned.
bool ShownArchiveIsThere(MainSession& s, MainView& view);

// What a command does with the session's component: each step is handed it.
using ComponentStep = std::function<void(zip::TZipArchiver&)>;
using CheckedComponentStep = std::function<bool(zip::TZipArchiver&)>;

// setUp (optional) sets what the call needs (specs, folders, options); the
// call then runs as the window's component call. A password set for the
// call is forgotten afterwards, whether the call ran or not.
CallOutcome RunCommand(MainSession& s, MainView& view, const CommandReport& report, const ComponentStep& call);
CallOutcome RunCommand(MainSession& s, MainView& view, const CommandReport& report, const ComponentStep& setUp,
                       const ComponentStep& call);
// The same for a call that gives whether it succeeded (a conversion's
// result): a failure nobody else said is said with report.unsaid.
CallOutcome RunCheckedCommand(MainSession& s, MainView& view, const CommandReport& report, const ComponentStep& setUp,
                              const CheckedComponentStep& call);

// Extracts every entry into folder with the options given.
CallOutcome ExtractEverything(MainSession& s, MainView& view, const CommandReport& report, const std::string& folder,
                              zip::ExtrOpts options);

// The extraction did not write everything: the engine complained, the
// component refused, or it ended with an error of its own.
bool ExtractionFailed(const MainSession& s, const CallOutcome& out);

// Opens the archive at path as the session's (empty: closes it). What the
// component says about the file is said in one box that names it; a set on
// removable disks is read again with the disk prompts. True when an
// archive is open.
bool OpenArchive(MainSession& s, MainView& view, const std::string& path);

}  // namespace arvok
