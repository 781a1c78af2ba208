/*
 * Shared helpers for the catalog's forms: centring a form, drawing a sunken frame round a control,
 * the busy pointer, read-only text boxes and switching off the main window's browse commands. Most
 * of them hand the work to the platform services or to the BrowseCommands interface. SetTabStops
 * turns dialog units into pixels once, from the list's font at the time of the call, and installs
 * a delegate that paints each item's TAB-separated columns at those pixel stops.
 */
#include "FormUtils.h"

#include "platform/QtFormPlacement.h"
#include "platform/UiServices.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTextEdit>

namespace qiv {

void CenterForm(QWidget& form) { plat::CenterOnScreen(form); }

void DrawSunkenFrame(QPainter& p, const QRect& c) {
  const int left = c.x(), top = c.y(), width = c.width(), height = c.height();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 1));
  // The lines lie outside the rectangle: 3 pixels clear at the sides, one row above, and the
  // bottom line on row top+height, the first row below. save/restore hands the caller's pen and
  // hints back unchanged.
  p.drawLine(left - 3, top - 1, left + width + 3, top - 1);  // top
  p.drawLine(left - 3, top - 1, left - 3, top + height);     // left
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(left - 3, top + height, left + width + 3, top + height);     // bottom
  p.drawLine(left + width + 3, top - 1, left + width + 3, top + height);  // right
  p.restore();
}

// control.geometry() is in its parent's coordinates, so the frame lands round the control only
// when form is that parent; the painter needs form's paintEvent.
void DrawSunkenFrame(QWidget& form, const QWidget& control) {
  QPainter p(&form);
  DrawSunkenFrame(p, control.geometry());
}

void PointerBusy() { plat::Ui().SetBusy(true); }
void PointerDefault() { plat::Ui().SetBusy(false); }

namespace {
// Paints TAB-separated columns at fixed stops.
class TabStopDelegate : public QStyledItemDelegate {
public:
  TabStopDelegate(std::vector<int> stopsPx, QObject* parent)
      : QStyledItemDelegate(parent), stops_(std::move(stopsPx)) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QString text = opt.text;
    opt.text.clear();
    // The item is drawn with its text cleared, so the style paints the background, selection and
    // focus, and the columns below are drawn by hand.
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    const QStringList cols = text.split('\t');
    p->save();
    p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    int x = opt.rect.left() + 2;
    for (int i = 0; i < cols.size(); ++i) {
      if (i > 0) {
        int stop = 0;
        // With one stop of 40 px, columns 2 and 3 start at 40 and 80; with several, column i
        // starts at stops_[i-1]; past the last stop, a column starts 10 px after the end of the
        // previous text. std::max never lets a column start inside the previous column's text.
        if (stops_.size() == 1) stop = stops_[0] * i;  // one stop: equal spacing
        else if (size_t(i - 1) < stops_.size()) stop = stops_[i - 1];
        else stop = x - opt.rect.left() + 8;
        x = std::max(x, opt.rect.left() + 2 + stop);
      }
      p->drawText(QRect(x, opt.rect.top(), opt.rect.right() - x, opt.rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                  cols[i]);
      x += p->fontMetrics().horizontalAdvance(cols[i]);
    }
    p->restore();
  }
private:
  std::vector<int> stops_;
};
}  // namespace

void SetTabStops(QAbstractItemView& list, const std::vector<int>& tabStops) {
  // Dialog units: a quarter of the average character width across.
  const int ave = QFontMetrics(list.font()).averageCharWidth();
  std::vector<int> px;
  for (int t : tabStops) px.push_back(t * ave / 4);
  // The delegate is parented to the list, which deletes it. Later font changes do not move the
  // stops.
  list.setItemDelegate(new TabStopDelegate(std::move(px), &list));
}

void SetReadOnly(QWidget& textBox) {
  // A widget of any other type is left unchanged.
  if (auto* e = qobject_cast<QLineEdit*>(&textBox)) e->setReadOnly(true);
  else if (auto* t = qobject_cast<QTextEdit*>(&textBox)) t->setReadOnly(true);
  else if (auto* pt = qobject_cast<QPlainTextEdit*>(&textBox)) pt->setReadOnly(true);
}

void DisableBrowse(BrowseCommands& mainWindow) { mainWindow.SetBrowseEnabled(false); }

}  // namespace qiv
