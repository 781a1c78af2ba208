#include "app/VerbRules.h"

#include "app/AddRules.h"
#include "app/CommandRules.h"
#include "app/OperationsRules.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/UiServices.h"
#include "zip/ZipMessages.h"

#include <unistd.h>

namespace arvok {

namespace {

// The folder above path ("/" for a name in the root, "" for a bare name).
std::string FolderOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string LoneVerbText(const std::string& verb) {
  if (verb == "-a" || verb == "-d") return "The parameter is incorrect: no file or folder was named.";
  return "The parameter is incorrect: no archive was named.";
}

int VerbRules::Run(const std::vector<std::string>& args) {
  code_ = 0;
  made_.clear();
  if (args.empty()) return code_;
  // "-s" alone resets nothing, as before; every other verb without its
  // argument is a failure that is said.
  if (args.size() < 2) {
    if (args[0] != "-s") Fail(LoneVerbText(args[0]));
    return code_;
  }
  const std::string& v = args[0];
  std::string P;
  try {
    // The registration reset takes no file: its argument need name none
    // (expanded, a word that is no path stopped it with an error box).
    if (!args[1].empty() && v != "-s") P = ExpandLongPath(args[1]);
  } catch (const LongPathError& e) {
    Fail(e.what());
    return code_;
  }
  if (v == "-e") ExtractTo(P);
  else if (v == "-x") drops_.MakeSfxVerb(P);
  else if (v == "-t") ExtractToFolder(P);
  else if (v == "-a") drops_.AddDialogVerb(std::vector<std::string>(args.begin() + 1, args.end()));
  else if (v == "-d") QuickAdd(P, args);
  else if (v == "-h") ExtractHere(P);
  else if (v == "-s") drops_.ResetRegistrationVerb();
  if (code_ != 0) RemoveMadeFolders();
  return code_;
}

void VerbRules::Fail(const std::string& why) {
  plat::Ui().MessageBox(why, s_.caption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
  code_ = 1;
}

void VerbRules::SetTitle(const std::string& title) {
  s_.caption = title;
  s_.SetComponentTitle(title);
}

// As the window opens it (a refusal names the file); a file that is no
// archive fails the run.
bool VerbRules::OpenArchive(const std::string& path) {
  if (arvok::OpenArchive(s_, view_, path)) return true;
  code_ = 1;
  return false;
}

bool VerbRules::MakeFolder(const std::string& folder) {
  // The folders this run makes, innermost first, so that a failed run can
  // take them away again.
  std::vector<std::string> missing;
  for (std::string f = folder; !f.empty() && f != "/" && !plat::io::Exists(f); f = FolderOf(f)) missing.push_back(f);
  try {
    if (!plat::io::IsFolder(folder)) ForceFolder(folder);
  } catch (const std::exception& e) {
    Fail(e.what());
    return false;
  }
  made_ = std::move(missing);
  return true;
}

// A failed run leaves no empty folder of its own behind; a folder that
// holds anything (a part of the extraction) stays.
void VerbRules::RemoveMadeFolders() {
  for (const std::string& f : made_)
    if (::rmdir(f.c_str()) != 0) break;
  made_.clear();
}

// Every entry the engine refused is listed as the window lists it, and
// fails the run, as does a refusal of the component itself.
void VerbRules::ExtractAll(const std::string& folder, zip::ExtrOpts options) {
  const CallOutcome out = ExtractEverything(s_, view_, ExtractReport(folder), folder, options);
  if (out.cancelled || ExtractionFailed(s_, out)) code_ = 1;
}

void VerbRules::ExtractTo(const std::string& P) {
  SetTitle("Arvok - Extract to");
  if (!OpenArchive(P)) return;
  const std::optional<ExtractChoice> choice = view_.AskExtractTo(RemoveExtension(s_.Zip().ZipFilename()));
  if (!choice || !MakeFolder(choice->folder)) return;
  zip::ExtrOpts options;
  if (choice->overwrite) options.Include(zip::ExtrOptsEnum::ExtrOverWrite);
  if (choice->dirNames) options.Include(zip::ExtrOptsEnum::ExtrDirNames);
  ExtractAll(choice->folder, options);
}

// -t and -h ask nothing before they extract, and so replace nothing: a
// file already there is the user's and stays; the engine names each one
// kept ("NAME: exists, not overwritten"), the closing box lists them and
// the run fails, as an entry was not extracted.
void VerbRules::ExtractToFolder(const std::string& P) {
  if (!OpenArchive(P)) return;
  const std::string folder = RemoveExtension(s_.Zip().ZipFilename());
  if (!MakeFolder(folder)) return;
  ExtractAll(folder, {zip::ExtrOptsEnum::ExtrDirNames});
}

void VerbRules::ExtractHere(const std::string& P) {
  if (!OpenArchive(P)) return;
  ExtractAll(FolderPart(s_.Zip().ZipFilename()), {zip::ExtrOptsEnum::ExtrDirNames});
}

void VerbRules::QuickAdd(const std::string& P, const std::vector<std::string>& args) {
  // Never an existing archive: base.zip, else base[2].zip, base[3].zip ...
  const std::string name =
      QuickAddArchiveName(P, [](const std::string& p) { return !p.empty() && plat::io::Exists(p); });
  std::vector<std::string> list;
  for (size_t i = 1; i < args.size(); ++i) {
    try {
      list.push_back(i == 1 ? P : ExpandLongPath(args[i]));
    } catch (const LongPathError& e) {
      Fail(e.what());
      return;
    }
  }
  SetTitle("Arvok - Add to Archive");
  RunCommand(s_, view_, OpeningReport(), [&](zip::TZipArchiver& z) { z.SetZipFilename(name); });
  AddChoices c;
  c.AddActionIndex = 0;
  c.AddCompressionIndex = 0;
  c.AddIncludeFolders = true;
  c.AddSaveFolderInfo = false;
  c.AddUsePassword = false;
  c.AddSpanIndex = 2;
  view_.AddWithChoices(list, true, c);
}

}  // namespace arvok
