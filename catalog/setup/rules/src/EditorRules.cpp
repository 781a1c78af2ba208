/*
 * Supports the entry editor. It converts memo text between screen form, with bare line breaks, and
 * file form, with CR LF, and stores a memo and rewrites the entry that points to it. It also edits
 * Alt-key macros and packs a sound and a picture file name into the attachment line. Finally it
 * places scroll bars around a picture.
 */
#include "setup/EditorRules.h"

#include "forms/Prompts.h"
#include "mainwindow/MainWindowRules.h"
#include "platform/UiServices.h"
#include "qivlib/Macros.h"
#include "qivlib/TextOps.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include <optional>

namespace qiv {

namespace {
constexpr size_t kNameRoom = 65;     // what GetWAVName and GetBMPName can return
constexpr size_t kMacroRoom = 64;

// Fixed-size name buffers leave blanks or NULs after the name; both are stripped from the end.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
}  // namespace

// ---- memos

std::string MemoForFile(const std::string& shown) {
  // Every line break becomes CR LF, a CR LF pair counting as one break: "a\rb\nc\r\nd" becomes
  // "a\r\nb\r\nc\r\nd".
  std::string out;
  out.reserve(shown.size() + 16);
  for (size_t i = 0; i < shown.size(); ++i) {
    const char c = shown[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < shown.size() && shown[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string MemoForScreen(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    // Drops the CR of each CR LF pair, so "a\r\nb" shows as "a\nb"; a lone CR stays.
    if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    out += stored[i];
  }
  return out;
}

std::string CurrentMemoText(CatalogState& st) {
  // A MemoNo below 1 means the entry has no memo.
  if (st.CurrentEntry.MemoNo < 1) return {};
  return MemoForScreen(ReadMemo(st, st.CurrentEntry.MemoNo));
}

int16_t StoreMemo(CatalogState& st, const std::string& shown) {
  // A catalog that cannot be written keeps its memos as they are.
  if (st.CatalogReadOnly == -1) return -1;
  std::string text = MemoForFile(shown);
  // The cut falls after the CR LF conversion, so each break counts two bytes against
  // kMemoMaxBytes.
  if (text.size() > size_t(kMemoMaxBytes)) text.resize(size_t(kMemoMaxBytes));
  float memoNo = st.CurrentEntry.MemoNo;
  if (const int error = WriteMemo(st, memoNo, text); error != 0) {
    ShowWriteError(error);
    return -1;
  }
  // The entry takes the memo number left in memoNo after WriteMemo and is rewritten so the file
  // points to the memo.
  st.CurrentEntry.MemoNo = memoNo;
  WriteEntry(st, st.CurrentEntry, st.CurrentHeader, st.CurrentEntryNo, st.CatalogFileNo);
  return 0;
}

// ---- macros

const std::vector<std::string>& MacroKeyTexts() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> v;
    for (char c = '1'; c <= '9'; ++c) v.push_back(std::string("Alt + ") + c);
    v.push_back("Alt + 0");
    for (char c : std::string("ABCDGIJKLMNPQSTWXYZ")) v.push_back(std::string("Alt + ") + c);
    return v;
  }();
  return keys;
}

std::string MacroEditText(const CatalogState& st, int k) {
  if (k < 0 || k >= int(MacroKeyTexts().size())) return {};
  std::string buffer(kMacroRoom, ' ');
  const int16_t n = qivlib::UnFilterMacro(st.Macros[size_t(k)], buffer);
  return buffer.substr(0, size_t(std::max<int16_t>(0, n)));
}

bool SaveMacro(CatalogState& st, int k, const std::string& text) {
  if (text.empty()) {
    plat::Ui().Message("No Macro Text Specified.", kProgramTitle);
    return false;
  }
  if (k < 0 || k >= int(MacroKeyTexts().size())) return false;
  std::string buffer(kMacroRoom, ' ');
  const int16_t n = qivlib::FilterMacro(text, buffer);
  // A negative length from FilterMacro stores an empty macro.
  st.Macros[size_t(k)] = buffer.substr(0, size_t(std::max<int16_t>(0, n)));
  WriteMacros(st);
  return true;
}

// ---- the attachment line

AttachmentNames SplitAttachmentLine(const std::string& line) {
  AttachmentNames names;
  std::string buffer(kNameRoom, ' ');
  // Each name is read into a fresh blank buffer of kNameRoom; a nonzero return leaves that name
  // unset.
  if (qivlib::GetWAVName(line, buffer) == 0) names.Sound = TrimRight(buffer);
  buffer.assign(kNameRoom, ' ');
  if (qivlib::GetBMPName(line, buffer) == 0) names.Picture = TrimRight(buffer);
  return names;
}

std::string AttachmentLine(const std::string& sound, const std::string& picture) {
  // The trimmed names are joined by a \x01 byte, so "a.wav" and "b.bmp" give "a.wav\x01b.bmp".
  return TrimRight(sound) + '\x01' + TrimRight(picture);
}

std::optional<std::string> CheckAttachmentSave(const CatalogState& st, const std::string& sound,
                                               const std::string& picture) {
  // A longer name could not be read back from the line.
  if (TrimRight(sound).size() > kNameRoom || TrimRight(picture).size() > kNameRoom) {
    plat::Ui().Message("File name is longer than 65 characters.", kProgramTitle);
    return std::nullopt;
  }
  const std::string line = AttachmentLine(sound, picture);
  // The joined line must fit the width stored for the last line, index kLineCount - 1. Either
  // refusal shows its message and returns no line.
  if (int(line.size()) > st.CurrentHeader.LineLengths[kLineCount - 1]) {
    plat::Ui().Message(
        "The length of the file paths are longer than the length of field 21.\n\nPlease increase the size of field "
        "21.",
        kProgramTitle);
    return std::nullopt;
  }
  return line;
}

// Each entry is a label followed by its patterns in parentheses, and entries are separated by ;;.
const char* const kPictureFilter =
    "All Picture Files (*.bmp *.dib *.gif *.jpg *.wmf *.emf *.ico *.cur *.png);;"
    "Bitmap (*.bmp,*.dib) (*.bmp *.dib);;GIF Images (*.gif) (*.gif);;JPEG Images (*.jpg) (*.jpg);;"
    "Metafiles (*.wmf,*.emf) (*.wmf *.emf);;Icons (*.ico,*.cur) (*.ico *.cur);;All Files (*.*) (*)";
const char* const kSoundFilter = "Wave (*.wav) (*.wav);;MP3 (*.mp3) (*.mp3)";

// ---- scroll bars

ScrollPlaces PictureScrollBars(int imageWidth, int imageHeight, int clientWidth, int clientHeight,
                               int hBarHeight, int vBarWidth) {
  ScrollPlaces p;
  bool h = imageWidth > clientWidth;
  // The vertical bar is needed when the image is taller than the client area, or when a horizontal
  // bar takes hBarHeight from that height.
  const bool v = imageHeight > clientHeight || (h && imageHeight > clientHeight - hBarHeight);
  // The vertical bar, needed by the height alone, narrows the client area.
  if (v && !h) h = imageWidth > clientWidth - vBarWidth;
  // Example with client 400 by 300, bars 16 and image 390 by 310: h starts false and v is true,
  // then 390 > 384 makes h true. That gives HWidth 384 with HMax 6, and VHeight 284 with VMax 26.
  p.HShown = h;
  p.VShown = v;
  if (h) {
    p.HLeft = 0;
    p.HHeight = hBarHeight;
    p.HTop = clientHeight - hBarHeight;
    p.HWidth = clientWidth - (v ? vBarWidth : 0);
    // The scroll range is how far the image is wider than the bar, never below 0.
    p.HMax = std::max(0, imageWidth - p.HWidth);
  }
  if (v) {
    p.VTop = 0;
    p.VWidth = vBarWidth;
    p.VLeft = clientWidth - vBarWidth;
    p.VHeight = clientHeight - (h ? hBarHeight : 0);
    p.VMax = std::max(0, imageHeight - p.VHeight);
  }
  // The corner square is shown only when both bars are.
  p.CornerShown = h && v;
  return p;
}

}  // namespace qiv
