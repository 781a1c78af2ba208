#include "app/CommandRules.h"

#include "app/NumberText.h"
#include "platform/FileIo.h"
#include "zip/ZipMessages.h"
#include "platform/UiServices.h"

#include <cerrno>
#include <cstring>

namespace arvok {

// The commands' one way to the session's component.
class CommandPath {
public:
  static zip::TZipArchiver& Zip(MainSession& s) { return s.zip_; }
};

namespace {

void Box(const std::string& text, const std::string& caption, plat::MsgIcon icon) {
  plat::Ui().MessageBox(text, caption, plat::MsgButtons::OK, icon);
}

// The list's file is one the window keeps track of: a set spanned over
// several parts is left alone, as its parts come through the disk prompts
// and the disk in the drive may be another part by now.
bool Tracked(const zip::TZipArchiver& z) { return !z.ZipFilename().empty() && z.LastDiskNumber == 0; }

// What became of the archive the list shows, when it is no longer a file
// on disk ("" while it is; a new archive not made yet is missing and
// fine). Gone stays gone for every later command until the file is back.
std::string WhatBecameOfShown(const MainSession& s) {
  const zip::TZipArchiver& z = s.Zip();
  if (!Tracked(z)) return {};
  const plat::io::PathKind kind = plat::io::KindOf(z.ZipFilename());
  const std::string reason = kind == plat::io::PathKind::Unreachable ? std::strerror(errno) : "";
  if (kind == plat::io::PathKind::Missing && !s.listed.exists && !s.listedGone) return {};
  return NotAFileText(z.ZipFilename(), kind, reason);
}

// After every command the list's file is noted as it is on disk, and read
// again first when it is no longer the one the list shows and the call did
// not read it itself. changedBefore: it was no longer that one when the
// call began (the call may have read it again, but the user has not seen
// the change). A name that holds no file now is read without the
// component's boxes (the command said what became of it).
bool ReadAgainWhenChanged(MainSession& s, bool listedByCall, bool changedBefore, bool notAFile) {
  zip::TZipArchiver& z = CommandPath::Zip(s);
  if (!Tracked(z)) return false;
  const bool changed = !listedByCall && StampOf(z.ZipFilename()) != s.listed;
  if (changed) {
    const bool unattended = z.Unattended;
    z.Unattended = unattended || notAFile;
    z.List();
    z.Unattended = unattended;
  }
  s.listedGone = notAFile && Tracked(z) && plat::io::KindOf(z.ZipFilename()) == plat::io::PathKind::Missing;
  s.listed = StampOf(z.ZipFilename());
  return changed || changedBefore;
}

// The archive shown was changed or replaced since the list was read, as
// the call begins (a call that reads it again itself does not say so).
bool ChangedSinceListed(const MainSession& s, const CommandReport& report) {
  return report.onShownArchive && Tracked(s.Zip()) && StampOf(s.Zip().ZipFilename()) != s.listed;
}

// What the engine and the component said during the call.
void Heard(const EngineMessageLog& log, CallOutcome& out) {
  out.errors = log.Errors();
  out.notes = log.Notes();
  out.refusals = log.Refusals();
  out.cancelled = log.Cancelled();
}

// One box: the change on disk first, then the complaints under the
// command's heading; a cancel is said as the command words it.
void Tell(const MainSession& s, const std::string& archive, const CommandReport& report, const CallOutcome& out) {
  std::string text = out.goneFromDisk    ? out.refusals.back()
                     : out.picksOutdated ? PicksOutdatedText(archive)
                     : out.changedOnDisk ? ChangedOnDiskText(archive)
                                         : std::string();
  const bool failed = report.showErrors && !out.errors.empty();
  if (failed) text += (text.empty() ? "" : "\n\n") + report.failed + ":\n" + out.Text();
  const bool unsaid =
      out.failed && !report.unsaid.empty() && out.errors.empty() && out.refusals.empty() && !out.cancelled;
  if (unsaid) text += (text.empty() ? "" : "\n\n") + report.failed + ":\n" + report.unsaid;
  if (out.cancelled && !report.cancelled.empty()) text += (text.empty() ? "" : "\n\n") + report.cancelled;
  if (!text.empty())
    Box(text, s.caption,
        failed || unsaid || out.goneFromDisk || out.picksOutdated ? plat::MsgIcon::Exclamation
                                                                  : plat::MsgIcon::Information);
  if (report.showErrors && !out.notes.empty())
    Box("Some names are not valid UTF-8. They were stored as they are, and come back from this program under "
        "other names:\n" +
            EngineMessageLog::Lines(out.notes, 12),
        s.caption, plat::MsgIcon::Information);
}

}  // namespace

std::string CallOutcome::Text(size_t maxLines) const { return EngineMessageLog::Lines(errors, maxLines); }

CommandReport OwnReport() { return {.showErrors = false}; }

CommandReport OpeningReport() { return {.showErrors = false, .onShownArchive = false}; }

CommandReport AddReport(const std::string& archive, bool newArchive) {
  return {.failed = "Some files could not be added",
          .cancelled = "The add was cancelled: " + archive + (newArchive ? " was not made." : " is unchanged.")};
}

CommandReport DeleteReport(const std::string& archive) {
  return {.failed = "Some files could not be deleted",
          .cancelled = "The delete was cancelled: " + archive + " is unchanged."};
}

CommandReport ExtractReport(const std::string& folder) {
  return {.failed = "Some files could not be extracted",
          .cancelled =
              "The extract was cancelled before every file was extracted. The files extracted until then "
              "are in " +
              folder + "; the others were not extracted."};
}

std::string ChangedOnDiskText(const std::string& archive) {
  return archive +
         "\nwas changed or replaced by another program since it was shown. The list now shows what the "
         "file holds.";
}

std::string GoneFromDiskText(const std::string& archive) {
  return archive +
         "\nis no longer there: another program moved or deleted it since it was shown, so nothing was "
         "done. The list is empty now.";
}

std::string NotAFileText(const std::string& archive, plat::io::PathKind kind, const std::string& reason) {
  using plat::io::PathKind;
  switch (kind) {
    case PathKind::File: return {};
    case PathKind::Missing: return GoneFromDiskText(archive);
    case PathKind::Folder:
      return archive +
             "\nis a folder now: another program put a folder in the place of the archive since it was shown, so "
             "nothing was done. The list is empty now.";
    case PathKind::Other:
      return archive +
             "\nis no longer a file: another program put something else (a pipe, a device or a socket) in the "
             "place of the archive since it was shown, so nothing was done. The list is empty now.";
    case PathKind::Unreachable:
      return archive + "\ncannot be reached now (" + reason + "), so nothing was done. The list is empty now.";
  }
  return {};
}

std::string PicksOutdatedText(const std::string& archive) {
  return ChangedOnDiskText(archive) +
         "\nNothing was done: the rows selected may stand for other entries now. Select them again.";
}

bool ShownArchiveIsThere(MainSession& s, MainView& view) {
  // Said, and the list read again, by a command that does nothing else.
  return WhatBecameOfShown(s).empty() || !RunCommand(s, view, OwnReport(), [](zip::TZipArchiver&) {}).goneFromDisk;
}

CallOutcome RunCommand(MainSession& s, MainView& view, const CommandReport& report, const ComponentStep& call) {
  return RunCommand(s, view, report, nullptr, call);
}

CallOutcome RunCommand(MainSession& s, MainView& view, const CommandReport& report, const ComponentStep& setUp,
                       const ComponentStep& call) {
  return RunCheckedCommand(s, view, report, setUp, [&](zip::TZipArchiver& z) {
    call(z);
    return true;
  });
}

namespace {

// The call is made only on a file that is still the archive shown
// (notThere: what became of it, "" while it is), and with picked entries
// only while the file is still the one they were picked from. Returns what
// stopped it ("" : nothing); the picks and specs of a stopped call are
// dropped.
std::string Stopped(MainSession& s, const CommandReport& report, const std::string& notThere, CallOutcome& out) {
  zip::TZipArchiver& z = CommandPath::Zip(s);
  out.goneFromDisk = !notThere.empty();
  out.picksOutdated = !out.goneFromDisk && !z.FPickedEntries.empty() && ChangedSinceListed(s, report);
  if (!out.goneFromDisk && !out.picksOutdated) return {};
  z.FPickedEntries.clear();
  z.FSpecArgs.clear();
  return out.goneFromDisk ? notThere : PicksOutdatedText(z.ZipFilename());
}

}  // namespace

CallOutcome RunCheckedCommand(MainSession& s, MainView& view, const CommandReport& report, const ComponentStep& setUp,
                              const CheckedComponentStep& call) {
  CallOutcome out;
  out.failed = true;  // until the call says otherwise (a call that never ran failed)
  zip::TZipArchiver& z = CommandPath::Zip(s);
  const std::string archive = z.ZipFilename();
  const zip::TMessageEvent listener = z.OnMessage;  // a listener of the command's own lasts as long as it
  const std::string notThere = report.onShownArchive ? WhatBecameOfShown(s) : std::string();
  if (setUp && notThere.empty()) setUp(z);
  const std::string stopped = Stopped(s, report, notThere, out);
  {
    EngineMessageLog log(z);
    view.RunComponentCall([&] {
      const bool changedBefore = ChangedSinceListed(s, report);
      if (stopped.empty()) out.failed = !call(z);
      out.changedOnDisk = ReadAgainWhenChanged(s, log.Listed(), changedBefore, out.goneFromDisk);
    });
    Heard(log, out);
  }
  // Said once, in the command's box; and a refusal for whoever lists them.
  if (!stopped.empty()) out.refusals.push_back(stopped);
  z.OnMessage = listener;
  z.Password.clear();
  Tell(s, archive, report, out);
  return out;
}

CallOutcome ExtractEverything(MainSession& s, MainView& view, const CommandReport& report, const std::string& folder,
                              zip::ExtrOpts options) {
  return RunCommand(
      s, view, report,
      [&](zip::TZipArchiver& z) {
        z.ExtrBaseDir = folder;
        z.FSpecArgs = {"*.*"};
        z.ExtrOptions = options;
      },
      [](zip::TZipArchiver& z) { z.ExtractFiles(); });
}

bool ExtractionFailed(const MainSession& s, const CallOutcome& out) {
  const zip::TZipArchiver& z = s.Zip();
  return !out.errors.empty() || !out.refusals.empty() ||
         (z.LastErrCode != 0 && zip::MessageIcon(z.LastErrCode) == plat::MsgIcon::Critical);
}

bool OpenArchive(MainSession& s, MainView& view, const std::string& path) {
  zip::TZipArchiver& z = CommandPath::Zip(s);
  const bool attended = !z.Unattended;
  RunCommand(
      s, view, OpeningReport(), [](zip::TZipArchiver& c) { c.Unattended = true; },
      [&](zip::TZipArchiver& c) { c.SetZipFilename(path); });
  z.Unattended = !attended;
  if (attended && z.ZipFilename().empty() && z.LastErrCode == zip::msg::UnattendedSpanning)
    RunCommand(s, view, OpeningReport(), [&](zip::TZipArchiver& c) { c.SetZipFilename(path); });
  else if (attended && z.LastErrCode != 0 && !z.LastMessage.empty())
    Box(path + "\n" + z.LastMessage, s.caption, zip::MessageIcon(z.LastErrCode));
  return !z.ZipFilename().empty();
}

}  // namespace arvok
