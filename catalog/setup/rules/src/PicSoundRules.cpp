/*
 * Splits a stored attachment line into its sound and picture names, joins the two names back into
 * that line, and checks a pending pair against the catalog's last line before it is saved; names
 * are right-trimmed both when joined and when read back.
 */
#include "setup/PicSoundRules.h"

#include "forms/Prompts.h"
#include "mainwindow/EntryScreen.h"
#include "platform/UiServices.h"
#include "qivlib/Macros.h"
#include "qivlib/TextOps.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include <optional>

namespace qiv {

namespace {
constexpr size_t kNameRoom = 65;  // what GetWAVName and GetBMPName can return

// Drops trailing blanks and NUL bytes, so a name left in the blank-filled buffer comes out bare.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
}  // namespace

AttachmentNames SplitAttachmentLine(const std::string& line) {
  AttachmentNames names;
  // The buffer is refilled with kNameRoom blanks before each call; a name is kept only when its
  // call returns 0, otherwise that field stays empty.
  std::string buffer(kNameRoom, ' ');
  if (qivlib::GetWAVName(line, buffer) == 0) names.Sound = TrimRight(buffer);
  buffer.assign(kNameRoom, ' ');
  if (qivlib::GetBMPName(line, buffer) == 0) names.Picture = TrimRight(buffer);
  return names;
}

std::string AttachmentLine(const std::string& sound, const std::string& picture) {
  // Sound comes first, then a single \x01 separator, then the picture, so two empty names give a
  // one-character line.
  return TrimRight(sound) + '\x01' + TrimRight(picture);
}

std::optional<std::string> CheckAttachmentSave(const CurrentCatalog& cat, const std::string& sound,
                                               const std::string& picture) {
  // A longer name could not be read back from the line.
  if (TrimRight(sound).size() > kNameRoom || TrimRight(picture).size() > kNameRoom) {
    plat::Ui().Message("File name is longer than 65 characters.", kProgramTitle);
    return std::nullopt;
  }
  const std::string line = AttachmentLine(sound, picture);
  // Example: a 10-character sound and a 12-character picture make a 23-character line, which is
  // refused when the last line is 16 wide.
  if (int(line.size()) > cat.CurrentHeader.LineLengths[kLineCount - 1]) {
    plat::Ui().Message(
        "The length of the file paths are longer than the length of field 21.\n\nPlease increase the size of field "
        "21.",
        kProgramTitle);
    return std::nullopt;
  }
  return line;
}

const char* const kPictureFilter =
    "All Picture Files (*.bmp *.dib *.gif *.jpg *.wmf *.emf *.ico *.cur *.png);;"
    "Bitmap (*.bmp,*.dib) (*.bmp *.dib);;GIF Images (*.gif) (*.gif);;JPEG Images (*.jpg) (*.jpg);;"
    "Metafiles (*.wmf,*.emf) (*.wmf *.emf);;Icons (*.ico,*.cur) (*.ico *.cur);;All Files (*.*) (*)";
const char* const kSoundFilter = "Wave (*.wav) (*.wav);;MP3 (*.mp3) (*.mp3)";

}  // namespace qiv
