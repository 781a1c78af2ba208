#pragma once
// The self-extractor wizard's rules: its pages and buttons, the summary,
// and what its fields mean to the archive component.
#include "zip/ZipArchiver.h"

#include <functional>
#include <string>
#include <vector>

namespace arvok {

enum SfxPage { SfxIntro = 0, SfxUnZipTo, SfxCaption, SfxCommands, SfxOptions, SfxSummary, SfxFinished };
inline constexpr int kSfxLastPage = SfxFinished;

inline constexpr const char* kSfxDefaultCaption = "Arvok Self-Extractor";
inline constexpr const char* kSfxStubName = "ARVOK.SFX";
inline constexpr const char* kSfxTempMark = "><";
inline constexpr const char* kSfxAutoRunCaution =
    "This option should be used with caution. Files will be extracted without any user input.\n\nContinue Anyway?";

struct SfxFields {
  std::string extractTo;
  std::string caption = kSfxDefaultCaption;
  std::string command, params;
  bool runBox = true;
  bool autoRun = false;
  int overwrite = 1;  // 0 confirm, 1 always, 2 never
};

// The component's settings for the fields.
struct SfxSettings {
  zip::SFXOpts options;
  zip::OvrOpts overwrite = zip::OvrOpts::OvrAlways;
  std::string caption, defaultDir, commandLine;
};
SfxSettings MapSfxSettings(const SfxFields& f);

// The program's name: the archive less its extension plus ".exe".
std::string SfxExeName(const std::string& zipFilename);
// "Ready to create <name>" and the summary lines.
std::string SfxReadyText(const std::string& exeName);
std::vector<std::string> SfxSummaryLines(const SfxFields& f);
// The replace question for an existing program.
std::string SfxReplaceQuestion(const std::string& exeName);

struct SfxButtons {
  bool back = false, next = true, create = true;
};
SfxButtons SfxButtonsFor(int page);

// The page machine. The callbacks: the caution question (true = go on),
// building the summary, and creating the program (true = written).
class SfxWizardMachine {
public:
  std::function<bool()> confirmAutoRun;
  std::function<void()> buildSummary;
  std::function<bool()> create;
  std::function<bool()> autoRunChecked;

  int Page() const { return page_; }
  SfxButtons Buttons() const { return SfxButtonsFor(page_); }
  void SetPage(int page) { page_ = page; }
  void Next();
  void Back();
  void Create();

private:
  bool Caution() { return !(autoRunChecked && autoRunChecked()) || !confirmAutoRun || confirmAutoRun(); }
  int page_ = SfxIntro;
};

}  // namespace arvok
