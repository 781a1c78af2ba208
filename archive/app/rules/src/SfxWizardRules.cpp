/*
 * Turns the self-extracting wizard's fields into archiver settings and summary text, and steps
 * through the wizard's pages. MapSfxSettings and SfxSummaryLines map the overwrite index the same
 * way, so the summary names the mode that is actually applied. SfxWizardMachine moves page_
 * between SfxIntro and kSfxLastPage. Leaving the options page needs Caution to pass, and leaving
 * the summary page needs the create callback to succeed.
 */
#include "app/SfxWizardRules.h"

#include "app/Paths.h"

namespace arvok {

SfxSettings MapSfxSettings(const SfxFields& f) {
  SfxSettings s;
  // Size checking is always on; the other options are added to it.
  s.options = zip::SFXOpts{zip::SFXOptsEnum::SFXCheckSize};
  s.caption = f.caption;
  if (f.autoRun) s.options.Include(zip::SFXOptsEnum::SFXAutoRun);
  // Asking for the command line is enabled only when there is a command to run.
  if (f.runBox && !f.command.empty()) s.options.Include(zip::SFXOptsEnum::SFXAskCmdLine);
  static const zip::OvrOpts modes[] = {zip::OvrOpts::OvrConfirm, zip::OvrOpts::OvrAlways, zip::OvrOpts::OvrNever};
  // Indexes 0, 1 and 2 pick Confirm, Always and Never; any other index, such as 5 or -1, falls
  // back to Always.
  s.overwrite = modes[f.overwrite >= 0 && f.overwrite <= 2 ? f.overwrite : 1];
  s.defaultDir = f.extractTo.empty() ? std::string(kSfxTempMark) : f.extractTo;
  // Command and parameters are joined by a bar, so setup.sh with -q gives "setup.sh|-q"; with no
  // command the line stays empty even when parameters were given.
  s.commandLine = f.command.empty() ? std::string() : f.command + "|" + f.params;
  return s;
}

std::string SfxExeName(const std::string& zipFilename) { return RemoveExtension(zipFilename) + ".exe"; }

std::string SfxReadyText(const std::string& exeName) { return "Ready to create " + FileNamePart(exeName); }

std::vector<std::string> SfxSummaryLines(const SfxFields& f) {
  static const char* const modes[] = {"Prompt", "Always", "Never"};
  return {
      "Default unzip folder: " + (f.extractTo.empty() ? std::string("<TEMP>") : f.extractTo),
      "Window title: " + f.caption,
      "Command to execute: " + f.command + " " + f.params,
      std::string("Overwrite Action: ") + modes[f.overwrite >= 0 && f.overwrite <= 2 ? f.overwrite : 1],
      std::string("Display run checkbox: ") + (f.runBox ? "yes" : "no"),
      std::string("Unzip automatically: ") + (f.autoRun ? "yes" : "no"),
  };
}

std::string SfxReplaceQuestion(const std::string& exeName) {
  // The path as it is: file names here tell letter case apart, so a path
  // in lower case would name another file.
  return exeName + "\n\nThis file already exists.\nReplace existing file?";
}

SfxButtons SfxButtonsFor(int page) {
  SfxButtons b;
  b.next = page < kSfxLastPage;
  b.back = page > SfxIntro;
  // Create is offered on every page that also offers Next.
  b.create = b.next;
  return b;
}

void SfxWizardMachine::Next() {
  if (page_ >= kSfxLastPage) return;
  if (page_ == SfxOptions) {
    if (!Caution()) return;
    if (buildSummary) buildSummary();
  }
  // The summary page is left only when create is set and returns true.
  if (page_ == SfxSummary && !(create && create())) return;
  ++page_;
}

void SfxWizardMachine::Back() {
  if (page_ <= SfxIntro) return;
  if (page_ == SfxOptions && !Caution()) return;
  // Going back from the finished page rebuilds the summary that it returns to.
  if (page_ == SfxFinished && buildSummary) buildSummary();
  --page_;
}

void SfxWizardMachine::Create() {
  if (page_ >= kSfxLastPage) return;
  if (!Caution()) return;
  // Create jumps straight to the finished page, skipping any pages in between.
  if (create && create()) page_ = SfxFinished;
}

}  // namespace arvok
