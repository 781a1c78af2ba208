#pragma once
// The "Edit Picture/Sound" window without its widgets: the attachment
// line (line 21) split into its names, put together, and checked on Save.
#include "storage/CatalogState.h"

#include <optional>
#include <string>

namespace qiv {

struct AttachmentNames {
  std::string Sound, Picture;
};
AttachmentNames SplitAttachmentLine(const std::string& line);
// The sound name, the character 1 and the picture name, each without its
// trailing blanks.
std::string AttachmentLine(const std::string& sound, const std::string& picture);
// Save: the line when it may be stored, else nullopt after the message
// (a name too long for the line's readers, a line wider than line 21).
std::optional<std::string> CheckAttachmentSave(const CurrentCatalog& cat, const std::string& sound,
                                               const std::string& picture);
// The file dialogs' filters.
extern const char* const kPictureFilter;
extern const char* const kSoundFilter;

}  // namespace qiv
