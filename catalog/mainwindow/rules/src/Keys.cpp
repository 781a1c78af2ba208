// Macro keys, Enter between the boxes and the overtype selection.
#include "mainwindow/MainRules.h"

#include <algorithm>

namespace qiv {

int MacroNumberForKey(const CatalogState& st, int keyCode) {
  // Alt with these letters opens the menus.
  switch (keyCode) {
    case 'E':
    case 'F':
    case 'H':
    case 'O':
    case 'U':
    case 'V':
    case 'R': return -1;
    default: break;
  }
  if (keyCode >= '0' && keyCode <= '9') return st.Macro.MacroDigitKeys[size_t(keyCode - '0')];
  if (keyCode >= 'A' && keyCode <= 'Z') return st.Macro.MacroLetterKeys[size_t(keyCode - 'A')];
  return -1;
}

int NextVisibleBox(int i, const std::array<bool, kLineCount>& visible) {
  for (int step = 1; step < kLineCount; ++step) {
    const int j = (i + step) % kLineCount;
    if (visible[size_t(j)]) return j;
  }
  return i;
}

Selection OneCharAt(int start, int n) {
  start = std::clamp(start, 0, std::max(n, 0));
  return {start, start < n ? 1 : 0};
}

std::optional<Selection> OvertypeKeyUp(int keyCode, int n, Selection before, int caretAfter, int16_t& insertMode) {
  if (keyCode == kKeyInsert) {
    if (insertMode == 0) {
      insertMode = 1;
      return Selection{std::clamp(caretAfter, 0, std::max(n, 0)), 0};
    }
    insertMode = 0;
    return OneCharAt(caretAfter, n);
  }
  if (insertMode != 0) return std::nullopt;
  switch (keyCode) {
    case kKeyPgUp:
    case kKeyPgDn:
    case kKeyEnd:
    case kKeyHome:
    case kKeyUp:
    case kKeyDown: return OneCharAt(caretAfter, n);
    case kKeyLeft: {
      // The caret lands one place left of the selection's end, then one more
      // unless it is at the start: the character before becomes selected.
      int c = std::max(before.start + before.length - 1, 0);
      if (c > 0) --c;
      return OneCharAt(c, n);
    }
    case kKeyRight: {
      int c = std::min(before.start + before.length + 1, std::max(n, 0));
      if (c > 0) --c;
      return OneCharAt(c, n);
    }
    default: return std::nullopt;
  }
}

}  // namespace qiv
