#include "app/CommandRules.h"

#include "app/NumberText.h"
#include "platform/UiServices.h"

namespace arvok {

namespace {

void Box(const std::string& text, const std::string& caption, plat::MsgIcon icon) {
  plat::Ui().MessageBox(text, caption, plat::MsgButtons::OK, icon);
}

// The list is read again when the file is no longer the one it shows and
// the call did not read it itself. A spanned set is left alone: its parts
// come through the disk prompts, and the disk in the drive may be another
// part by now.
bool ReadAgainWhenChanged(MainSession& s, bool listedByCall) {
  if (s.zip.ZipFilename().empty() || s.zip.LastDiskNumber != 0) return false;
  if (listedByCall || StampOf(s.zip.ZipFilename()) == s.listed) {
    NoteListing(s);
    return false;
  }
  s.zip.List();
  NoteListing(s);
  return true;
}

// One box: the change on disk first, then the complaints under the
// command's heading; a cancel is said as the command words it.
void Tell(const MainSession& s, const std::string& archive, const CommandReport& report, const CallOutcome& out) {
  std::string text = out.changedOnDisk ? ChangedOnDiskText(archive) : std::string();
  const bool failed = report.showErrors && !out.errors.empty();
  if (failed) text += (text.empty() ? "" : "\n\n") + report.failed + ":\n" + out.Text();
  const bool unsaid = out.failed && !report.unsaid.empty() && out.errors.empty() && out.refusals.empty() &&
                      !out.cancelled;
  if (unsaid) text += (text.empty() ? "" : "\n\n") + report.failed + ":\n" + report.unsaid;
  if (out.cancelled && !report.cancelled.empty()) text += (text.empty() ? "" : "\n\n") + report.cancelled;
  if (!text.empty())
    Box(text, s.caption, failed || unsaid ? plat::MsgIcon::Exclamation : plat::MsgIcon::Information);
  if (report.showErrors && !out.notes.empty())
    Box("Some names are not valid UTF-8. They were stored as they are, and come back from this program under "
        "other names:\n" +
            EngineMessageLog::Lines(out.notes, 12),
        s.caption, plat::MsgIcon::Information);
}

}  // namespace

std::string CallOutcome::Text(size_t maxLines) const { return EngineMessageLog::Lines(errors, maxLines); }

CommandReport OwnReport() { return {"", "", false}; }

CommandReport AddReport(const std::string& archive, bool newArchive) {
  return {"Some files could not be added",
          "The add was cancelled: " + archive + (newArchive ? " was not made." : " is unchanged."), true};
}

CommandReport DeleteReport(const std::string& archive) {
  return {"Some files could not be deleted", "The delete was cancelled: " + archive + " is unchanged.", true};
}

CommandReport ExtractReport(const std::string& folder) {
  return {"Some files could not be extracted",
          "The extract was cancelled before every file was extracted. The files extracted until then are in " +
              folder + "; the others were not extracted.",
          true};
}

std::string ChangedOnDiskText(const std::string& archive) {
  return archive + "\nwas changed or replaced by another program since it was shown. The list now shows what the "
                   "file holds.";
}

CallOutcome RunCommand(MainSession& s, MainView& view, const CommandReport& report,
                       const std::function<void()>& call) {
  return RunCheckedCommand(s, view, report, [&] {
    call();
    return true;
  });
}

CallOutcome RunCheckedCommand(MainSession& s, MainView& view, const CommandReport& report,
                              const std::function<bool()>& call) {
  CallOutcome out;
  out.failed = true;  // until the call says otherwise (a call that never ran failed)
  const std::string archive = s.zip.ZipFilename();
  {
    EngineMessageLog log(s.zip);
    view.RunComponentCall([&] {
      out.failed = !call();
      out.changedOnDisk = ReadAgainWhenChanged(s, log.Listed());
    });
    out.errors = log.Errors();
    out.notes = log.Notes();
    out.refusals = log.Refusals();
    out.cancelled = log.Cancelled();
  }
  Tell(s, archive, report, out);
  return out;
}

void NoteListing(MainSession& s) { s.listed = StampOf(s.zip.ZipFilename()); }

}  // namespace arvok
