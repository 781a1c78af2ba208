/*
 * Carries out the main window's settings and conversion commands: the customize dialog, a single
 * offer to associate ZIP files, making a self-extracting program from the shown archive, and
 * making a .zip back from such a program. A customize round first takes a snapshot of the current
 * state and lets the view ask the user. It then derives the changes with ApplyCustomize and writes
 * them into the shared state s_, the view and the stored settings, ending with
 * view_.StoreSettings. Both conversions go through RunCheckedCommand, which is given the failure
 * texts and the archiver calls.
 */
#include "app/SettingsRules.h"

#include "app/CommandRules.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/UiServices.h"


namespace arvok {

namespace {
// An OK-only box whose answer is not used.
void Box(const std::string& text, const std::string& caption, plat::MsgIcon icon) {
  plat::Ui().MessageBox(text, caption, plat::MsgButtons::OK, icon);
}
// True only for a Yes answer; any other result counts as No.
bool Ask(const std::string& text, const std::string& caption, plat::MsgIcon icon) {
  return plat::Ui().MessageBox(text, caption, plat::MsgButtons::YesNo, icon) == plat::MsgResult::Yes;
}
// A conversion writes the file beside its input, under the other
// extension; when it fails without a word, that file is what failed.
std::string UnwrittenText(const std::string& input, const std::string& extension) {
  // For an input whose extension-less form is /d/pack and the extension .exe, the text is
  // "/d/pack.exe" followed by a line saying it could not be made.
  return RemoveExtension(input) + extension + "\ncould not be made.";
}
}  // namespace

// Gathers each setting from where it lives now: s_, its settings block, the view, the stored
// viewer and virus settings, and the association object. ApplyCustomize later gets this snapshot
// together with the user's choices.
CustomizeState SettingsRules::CurrentCustomizeState() const {
  CustomizeState s;
  s.extendedStyles = s_.extendedStyles;
  s.reuseWindows = s_.settings.ReuseWindows;
  s.classicStyle = s_.settings.ClassicStyle;
  s.showHeader = view_.HeaderShown();
  s.font = view_.ListFont();
  s.useCustomViewer = s_.settings.UseCustomViewer;
  s.viewer = ReadCustomViewer();
  ReadVirusSettings(s.virus);
  s.associated = s_.association->IsAssociated();
  s.contextMenus = s_.association->IsContextMenuRegistered();
  return s;
}

void SettingsRules::Customize(CustomizePage firstPage) {
  const CustomizeState state = CurrentCustomizeState();
  // The second argument tells FillCustomize whether the dialog opens on the applications page.
  const std::optional<CustomizeChoices> choices =
      view_.AskCustomize(FillCustomize(state, firstPage == PageApplications), firstPage);
  // A cancelled dialog changes nothing.
  if (!choices) return;
  const CustomizeApply a = ApplyCustomize(*choices, state);
  s_.settings.ReuseWindows = a.reuseWindows;
  if (a.setClassicStyle) view_.SetClassicStyle(*a.setClassicStyle);
  std::string error;
  // A failed association change is reported, but the remaining changes are still applied.
  if (!RunAssociationChanges(a, *s_.association, &error)) Box(error, s_.caption, plat::MsgIcon::Critical);
  view_.ClearSelection();
  s_.extendedStyles = a.extendedStyles;
  view_.ApplyListLook(a.extendedStyles, a.font, a.showHeader);
  s_.settings.FileHeader = a.showHeader;
  s_.settings.UseCustomViewer = a.useCustomViewer;
  WriteCustomViewer(a.viewer);
  WriteVirusSettings(a.virus);
  // Comes last, so everything set above is stored in one go.
  view_.StoreSettings();
}

void SettingsRules::OfferZipAssociation() {
  // The offer is made at most once, because the flag is cleared before asking; answering No also
  // ends the offers.
  if (!s_.offerAssociation || !s_.association || s_.association->IsAssociated()) return;
  s_.offerAssociation = false;
  if (!Ask("Arvok is not currently associated with ZIP files.\n"
           "Do you want to associate Arvok with ZIP files now?",
           s_.caption, plat::MsgIcon::Question))
    return;
  std::string error;
  // The context menu is registered only after associating succeeded, so error holds the text of
  // whichever step failed.
  if (!s_.association->Associate(&error) || !s_.association->RegisterContextMenu(&error))
    Box(error, s_.caption, plat::MsgIcon::Critical);
}

// Returns the archiver's result (0 on success), or -1 when RunCheckedCommand never reached
// MakeSelfExtracting.
int SettingsRules::MakeSfx(const SfxFields& fields) {
  const SfxSettings sfx = MapSfxSettings(fields);
  // The stub is taken from the program's own folder.
  const std::string stub = FolderPart(view_.ProgramPath()) + kSfxStubName;
  int result = -1;
  RunCheckedCommand(
      s_, view_,
      {.failed = "Unable to make the self-extracting archive", .unsaid = UnwrittenText(s_.Zip().ZipFilename(), ".exe")},
      [&](zip::TZipArchiver& z) {
        // The first callback only prepares the archiver; the second runs it, and its 0 result is
        // what counts as success.
        z.SFXOptions = sfx.options;
        z.SFXPath = stub;
        z.SFXCaption = sfx.caption;
        z.SFXOverWriteMode = sfx.overwrite;
        z.SFXDefaultDir = sfx.defaultDir;
        z.SFXCommandLine = sfx.commandLine;
      },
      [&](zip::TZipArchiver& z) { return (result = z.MakeSelfExtracting()) == 0; });
  return result;
}

void SettingsRules::MakeZip() {
  const std::string program = s_.Zip().ZipFilename();
  if (program.empty() || !ShownArchiveIsThere(s_, view_)) return;
  if (!Ask("Create a .ZIP archive from " + program + " ?", s_.caption, plat::MsgIcon::Question)) return;
  const std::string zip = RemoveExtension(program) + ".zip";
  // A .zip already beside the program is replaced only after the user agrees; declining stops the
  // command.
  if (plat::io::Exists(zip) && !Ask(SfxReplaceQuestion(zip), s_.caption, plat::MsgIcon::Exclamation)) return;
  int result = -1;
  // A failure is said once: by the engine's lines, the component's own box
  // or, when neither said it, by the file that could not be made.
  RunCheckedCommand(s_, view_,
                    {.failed = "Error while creating .Zip archive", .unsaid = UnwrittenText(program, ".zip")}, nullptr,
                    [&](zip::TZipArchiver& z) { return (result = z.MakeZipFromSelfExtracting()) == 0; });
  // Shown only on a 0 result; a failure has already been reported through RunCheckedCommand.
  if (result == 0) Box("Archive successfully created from " + program + ".", s_.caption, plat::MsgIcon::Information);
}

}  // namespace arvok
