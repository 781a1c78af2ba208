#pragma once
// The memo and macro editors, the attachment editor and the picture
// window's scroll bars, without the windows.
#include "storage/CatalogState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// ---- memos (NAME.MEM)

// At most this many bytes (1252) of a memo, line breaks as CR LF.
constexpr int kMemoMaxBytes = 1420;
// The memo as the file keeps it (CR LF) and as the text box shows it (LF).
std::string MemoForFile(const std::string& shown);
std::string MemoForScreen(const std::string& stored);
// The memo of the entry on the screen, as the box shows it ("" for none).
std::string CurrentMemoText(CatalogState& st);
// OK: stores the memo (a new one gets the next record) and the entry's
// memo number. Returns 0 when stored, -1 when nothing was stored (a read-only catalog, a file error after its box).
int16_t StoreMemo(CatalogState& st, const std::string& shown);

// ---- macros (NAME.MCR)

// The 29 key texts of the macro editor; item k edits Macros(k).
const std::vector<std::string>& MacroKeyTexts();
// Macros(k) in its editable form.
std::string MacroEditText(const CatalogState& st, int k);
// Save: false after "No Macro Text Specified." (nothing changed); else
// Macros(k) takes the stored form and every macro is written.
bool SaveMacro(CatalogState& st, int k, const std::string& text);

// ---- the attachment line (line 21)

struct AttachmentNames {
  std::string Sound, Picture;
};
AttachmentNames SplitAttachmentLine(const std::string& line);
// The sound name, the character 1 and the picture name, each without its
// trailing blanks.
std::string AttachmentLine(const std::string& sound, const std::string& picture);
// Save: the line when it may be stored, else nullopt after the message
// (a name too long for the line's readers, a line wider than line 21).
std::optional<std::string> CheckAttachmentSave(const CatalogState& st, const std::string& sound,
                                               const std::string& picture);
// The file dialogs' filters.
extern const char* const kPictureFilter;
extern const char* const kSoundFilter;

// ---- the picture window's scroll bars

struct ScrollPlaces {
  bool HShown = false, VShown = false, CornerShown = false;
  // Each bar's place (pixels in the client area) and maximum.
  int HLeft = 0, HTop = 0, HWidth = 0, HHeight = 0, HMax = 0;
  int VLeft = 0, VTop = 0, VWidth = 0, VHeight = 0, VMax = 0;
};
// image: the picture's size; client: the window's inner size; hBarHeight
// and vBarWidth: the bars' thickness.
ScrollPlaces PictureScrollBars(int imageWidth, int imageHeight, int clientWidth, int clientHeight,
                               int hBarHeight, int vBarWidth);

}  // namespace qiv
