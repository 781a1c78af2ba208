#pragma once
// Small utilities every form of the catalog manager uses.
#include <QWidget>
#include <vector>

class QAbstractItemView;
class QPainter;

namespace qiv {

// Centres the form on its screen (plat::CenterOnScreen); a form larger
// than the screen gets negative left and top edges.
void CenterForm(QWidget& form);

// Draws the sunken frame round control on form (call from paintEvent):
// dark above and on the left, light below and on the right, three pixels
// clear at the sides, one above, on the first row below.
void DrawSunkenFrame(QWidget& form, const QWidget& control);
void DrawSunkenFrame(QPainter& painter, const QRect& control);

// The hourglass; does not nest: one PointerDefault ends any number of
// PointerBusy.
void PointerBusy();
void PointerDefault();

// Tab stops (in dialog units) for a list whose items hold TAB-separated
// columns.
void SetTabStops(QAbstractItemView& list, const std::vector<int>& tabStops);
// Selectable, copyable, not editable.
void SetReadOnly(QWidget& textBox);

// Row i of a form's line rows, laid out in its .ui as prefix_i.
template <class W>
W* LineWidget(QWidget& form, const char* prefix, int i) {
  return form.findChild<W*>(QString("%1_%2").arg(prefix).arg(i), Qt::FindDirectChildrenOnly);
}

// The main window's browse commands (its View menu and the Previous, Next,
// Alpha, Clear and Sequential buttons).
class BrowseCommands {
public:
  virtual ~BrowseCommands() = default;
  virtual void SetBrowseEnabled(bool enabled) = 0;
};
void DisableBrowse(BrowseCommands& mainWindow);

}  // namespace qiv
