#pragma once
// Keyboard macros: the editable form a user types in the macro editor, the
// stored form kept in the macro file and sent as keystrokes, and the
// keystrokes the stored form stands for.
//
// Editable form: characters stand for themselves; a key or a key with
// modifiers is written in angle brackets: <Enter> <Tab> <Esc> <BS> <Del>
// <Ins> <Home> <End> <PgUp> <PgDn> <Up> <Down> <Left> <Right> <F1>..<F12>,
// and <Ctrl+C>, <Alt+F>, <Shift+Tab>, <Ctrl+Alt+Del> (names and modifiers in
// any letter case; Escape, Backspace, Delete, Insert, PageUp, PageDown and
// Return are accepted too). "<<" is the character "<"; a "<" that starts no
// key is the character itself.
//
// Stored form: characters stand for themselves except + ^ % ~ { } ( ),
// which are written in braces ({+}); a named key is {ENTER}, {TAB}, {ESC},
// {BS}, {DEL}, {INS}, {HOME}, {END}, {PGUP}, {PGDN}, {UP}, {DOWN}, {LEFT},
// {RIGHT}, {F1}..{F12}; the prefixes ^ (Ctrl), % (Alt) and + (Shift), in
// that order, apply to the one key that follows (a letter then in lower case).
//
// FilterMacro turns an editable text into the stored form, UnFilterMacro
// back; each undoes the other (the editable form comes back in its canonical
// spelling). Either form is cut at the last whole key that fits the buffer.
#include <cstdint>
#include <string>
#include <vector>

namespace qivlib {

// Write the result at the start of buffer (its length is the room, 64 in the
// catalog manager; the rest becomes blanks) and return the result's length.
int16_t FilterMacro(const std::string& text, std::string& buffer);
int16_t UnFilterMacro(const std::string& text, std::string& buffer);

// The stored form of an editable text for a macro of room places (64 in
// the catalog manager), for the callers that store macros: a text whose
// stored form does not fit is refused, never stored cut (each of
// + ^ % ~ { } ( ) takes 3 places, a named key its name and braces).
struct MacroFit {
  bool whole = false;       // the stored form of all of text fits
  std::string stored;       // the stored form of what fits, cut at a whole key
  size_t needed = 0;        // the places text's whole stored form takes
  std::string editableFit;  // the start of text that fits (all of it when whole)
};
MacroFit FitMacro(const std::string& text, size_t room);

// One keystroke of a stored macro: a named key ("ENTER", "F3", ...) or one
// character, with its modifiers.
struct MacroKey {
  std::string key;
  bool named = false;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool operator==(const MacroKey&) const = default;
};

// The keystrokes of a stored macro, in order. Text that does not follow the
// stored form is taken character by character.
std::vector<MacroKey> ParseMacroKeys(const std::string& stored);

}  // namespace qivlib
