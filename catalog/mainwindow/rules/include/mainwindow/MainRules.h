#pragma once
// The main window's decisions that need no window: which commands are
// enabled, the security check, the layout of the entry lines, the places of
// the thumbnail and the exit button, the macro keys, the overtype
// selection, Enter between the boxes, the about box's texts and the paths
// of attached files.
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// ---- commands

// The six menus, the 47 menu items and the 12 buttons, in the window's order.
const std::vector<std::string>& MenuNames();
const std::vector<std::string>& MenuItemNames();
const std::vector<std::string>& ButtonNames();
// The menu an item belongs to ("" for a menu or a button).
std::string MenuOf(const std::string& item);

// What a command needs beyond the rights: "" when the window itself carries
// it out, else the name of the neighbour's form or procedure, or the name
// of a part of the window: "searches", "sorting" or "listings".
std::string CommandNeeds(const std::string& name);

// Whether what CommandNeeds names is there: a window part, or a neighbour
// whose slot is set. A name that is neither throws std::invalid_argument.
bool NeedsAvailable(const std::string& needs, const NeighbourServices& neighbours);

struct CommandContext {
  bool catalogOpen = false;
  bool viewOnly = false;
  // Whether what CommandNeeds names is there (never asked for "").
  std::function<bool(const std::string&)> available;
};

// The enabled state of a menu, menu item or button. An item is never
// enabled inside a disabled menu, so its shortcut cannot run it either.
bool CommandEnabled(const std::string& name, const CommandContext& c);

// Hidden at every load (and never shown by this window).
bool HiddenAtLoad(const std::string& name);

// ---- the security check

// The program-wide settings file holds a security code only when it is
// long enough to hold one.
bool ProgramSettingsHoldCode(const std::string& programDir);
inline bool SecurityCheckNeeded(bool codeStored, int16_t code) { return codeStored && code < 501; }

enum class Access { Full, ViewOnly, Denied };
// answer: the digits typed, nullopt when the prompt was cancelled.
Access SecurityOutcome(int16_t code, const std::optional<std::string>& answer);

// Status panel "RptDest" for a destination code.
std::string ReportDestText(int16_t dest);
// Status panel "SearchMode" for a browse mode.
std::string BrowseModeText(int16_t mode);

// ---- LayoutFields

struct LineIcon {
  int16_t X = 0;      // pixels from the window's left edge
  int16_t Y = 0;      // pixels from its top edge
  int16_t Shown = 0;  // -1 drawn
};
using IconTable = std::array<LineIcon, kLineCount>;

struct LayoutMetrics {
  int maxCharWidthTw = 0;  // widest character of the window's font, twips
  double twipsPerPixelX = 15;
  double twipsPerPixelY = 15;
  int boxLeftTw = 0;                         // left edge of the boxes, twips
  int windowWidthTw = 0;                     // inner width of the window, twips
  std::array<int, kLineCount> labelTopPx{};  // top of each line's label, pixels
};

struct LineLayout {
  bool shown = false;
  bool locked = false;  // a calculated line
  int widthTw = 0;
  int maxLength = 0;
  std::string caption;  // the 14-character name (1252)
  int tabIndex = -1;
};

struct FieldLayout {
  std::array<LineLayout, kLineCount> lines;
  IconTable KeyIcons{}, SumIcons{}, CalcIcons{};
  std::array<int16_t, 3> SpeedSearchLines{-1, -1, -1};
  std::array<std::string, 3> SpeedSearchCaptions;
  int speedCount = 0;
};

FieldLayout ComputeLayout(const CatalogState& st, const LayoutMetrics& m);
// A distance in twips as pixels (rounded, halves to even).
int TwipsToPixels(double twips, double twipsPerPixel);

// ---- Resize

struct ResizePlaces {
  int image1Top = 0, image1Left = 0;
  int image2Top = 0, image2Left = 0;
  int meterTop = 0;
};
ResizePlaces ComputeResize(int innerWidth, int innerHeight, int statusHeight, int image1Width, int image1Height,
                           int image2Width);

// ---- keys

// Key codes the key handler works with (virtual-key numbers).
constexpr int kKeyBack = 8, kKeyEnter = 13, kKeyAlt = 18, kKeyPgUp = 33, kKeyPgDn = 34, kKeyEnd = 35, kKeyHome = 36,
              kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyInsert = 45, kKeyF3 = 114;
constexpr int kShiftBit = 1, kCtrlBit = 2, kAltBit = 4;

// The macro an Alt key plays: its number 0 to 28, or -1.
int MacroNumberForKey(const CatalogState& st, int keyCode);

// The box Enter moves to: the next visible one after i (after box 20 comes
// box 0), i itself when no other is visible.
int NextVisibleBox(int i, const std::array<bool, kLineCount>& visible);

// The overtype rules of the entry boxes on a text of length n.
struct Selection {
  int start = 0;
  int length = 0;
  bool operator==(const Selection&) const = default;
};
// One character from start (none at the end of the text).
Selection OneCharAt(int start, int n);
// Key up after the box handled the key. before: the selection before the
// key; caretAfter: the caret after the box handled it. Returns the
// selection to set, nullopt for none; Insert switches insertMode.
std::optional<Selection> OvertypeKeyUp(int keyCode, int n, Selection before, int caretAfter, int16_t& insertMode);

// ---- about box

std::string VersionText(const std::string& release);    // "Linux v6.1"
std::string ProcessorText(const std::string& machine);  // "80386", "80486", "Pentium" or the name
// Kilobytes after the pattern "###,###,###" and "K".
std::string MemoryText(uint64_t totalBytes, const std::string& groupSeparator);

// ---- exit picture

struct Point {
  int x = 0, y = 0;
};
Point EndButtonPlace(int windowWidth, int windowHeight, int buttonWidth, int buttonHeight);

// ---- attached files

// A name from an entry as a path: "\" reads as "/", a name beginning with
// "/" stands as it is, any other joins catalogDir.
std::string AttachmentPath(const std::string& catalogDir, const std::string& name);
// The sound and picture names of an attachment line ("" for none).
std::string SoundName(const std::string& line);
std::string PictureName(const std::string& line);

// The help pages and the bundled manual, relative to the data folder.
inline constexpr const char* kHelpContents = "help/index.html";
inline constexpr const char* ManualAddress = "help/manual.html";

}  // namespace qiv
