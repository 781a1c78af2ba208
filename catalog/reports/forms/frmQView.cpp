/*
 * Shows the quick view as a table. QViewModel reads rows and cells straight from the QuickView
 * rules but reports only shown_ rows, so a page added by More appears through RowsAdded. A click
 * opens a frameless line edit over the cell. capture writes that edit back through Rules.Capture
 * and repaints the row, and it runs before anything that moves or hides the cell: scrolling,
 * resizing, clicks, grid focus, More, Export and Print All. Column widths are kept in twips and
 * converted at the horizontal DPI. They are set when the window opens and saved when it is
 * destroyed.
 */
#include "frmQView.h"

#include "FormUtils.h"
#include "platform/Numbers.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_frmQView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace qiv {

namespace {
// Room for the cell's margins beside the characters a column is sized for.
constexpr int kCellPadding = 10;
}  // namespace

// ---- the model

int QViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

// ColumnLines alone sets the column count; Headings and a row's Cells may be shorter, which data
// and headerData check.
int QViewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rules_.ColumnLines.size());
}

QVariant QViewModel::data(const QModelIndex& index, int role) const {
  // Rows beyond shown_ stay hidden even once rules_.Rows holds them, so data agrees with rowCount
  // until RowsAdded or Reset.
  if (!index.isValid() || index.row() >= shown_ || index.column() >= columnCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const auto& cells = rules_.Rows[size_t(index.row())].Cells;
  // A row with fewer cells than columns shows empty text in the rest.
  return size_t(index.column()) < cells.size() ? plat::FromAnsi(cells[size_t(index.column())]) : QString();
}

QVariant QViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    if (section < 0 || size_t(section) >= rules_.Headings.size()) return {};
    // The 14-character name; its trailing blanks would push a centred heading aside.
    std::string name = rules_.Headings[size_t(section)];
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return plat::FromAnsi(name);
  }
  if (section < 0 || section >= shown_) return {};
  // The vertical header shows each row's entry number rather than its position.
  return QString::fromStdString(plat::SingleToText(rules_.Rows[size_t(section)].EntryNo));
}

// Example: shown_ 23 and 46 rows now inserts rows 23 to 45 and sets shown_ to 46. A first below
// shown_ is raised to it, so no row is inserted twice. Nothing happens if the rows did not grow.
void QViewModel::RowsAdded(int first) {
  const int now = int(rules_.Rows.size());
  if (now <= shown_) return;
  beginInsertRows({}, std::max(first, shown_), now - 1);
  shown_ = now;
  endInsertRows();
}

void QViewModel::CellChanged(int row, int col) {
  const QModelIndex i = index(row, col);
  emit dataChanged(i, i);
}

void QViewModel::RowChanged(int row) {
  // Skipped with no columns, where the last column would be -1.
  if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Brings shown_ to every row at once, for when rows were replaced rather than appended.
void QViewModel::Reset() {
  beginResetModel();
  shown_ = int(rules_.Rows.size());
  endResetModel();
}

// ---- the window

frmQView::frmQView(CatalogState& st, const StartupState& ss, NeighbourServices* neighbours, MainWindowServices* main,
                   QWidget* parent)
    : QDialog(parent), Rules(st, neighbours, main), ui_(std::make_unique<Ui::frmQView>()), st_(st) {
  ui_->setupUi(this);
  setSizeGripEnabled(true);

  // The borderless edit box that floats over the cell being edited.
  Text1 = new QLineEdit(ui_->grdQV->viewport());
  Text1->setObjectName("Text1");
  Text1->setFrame(false);
  Text1->hide();
  // Keys in the box, presses on the viewport and focus arriving at the grid all pass through
  // eventFilter.
  Text1->installEventFilter(this);
  ui_->grdQV->viewport()->installEventFilter(this);
  ui_->grdQV->installEventFilter(this);

  // Load: the columns, their widths and the first page.
  ui_->cmdExport->hide();
  // A MaxCharWidth of 0 or less falls back to 120.
  Rules.Load(ss.MaxCharWidth > 0 ? ss.MaxCharWidth : 120);
  Model = new QViewModel(Rules, this);
  // Reset before setModel, so shown_ already counts the loaded page when the view first asks.
  Model->Reset();
  ui_->grdQV->setModel(Model);
  // Header and row heights match the edit box's height, so the box covers a cell exactly.
  ui_->grdQV->horizontalHeader()->setFixedHeight(Text1->sizeHint().height());
  ui_->grdQV->verticalHeader()->setMinimumWidth(TwipsToPixels(Rules.NumberColumnWidth));
  ui_->grdQV->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ui_->grdQV->verticalHeader()->setDefaultSectionSize(Text1->sizeHint().height());
  for (size_t c = 0; c < st_.QView.ColWidths.size(); ++c)
    ui_->grdQV->setColumnWidth(int(c), TwipsToPixels(st_.QView.ColWidths[c]) + kCellPadding);
  ui_->cmdMore->setVisible(Rules.MoreVisible);
  ApplyCounts();

  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdMore, &QPushButton::clicked, this, [this] { cmdMore_Click(); });
  connect(ui_->cmdPlayAll, &QPushButton::clicked, this, [this] { cmdPlayAll_Click(); });
  connect(ui_->cmdPrintAll, &QPushButton::clicked, this, [this] { cmdPrintAll_Click(); });
  connect(ui_->cmdExport, &QPushButton::clicked, this, [this] { cmdExport_Click(); });
  connect(ui_->grdQV, &QTableView::clicked, this, [this](const QModelIndex&) { MSFlexGridEdit(); });
  // Scrolling saves the edit first.
  for (QScrollBar* bar : {ui_->grdQV->verticalScrollBar(), ui_->grdQV->horizontalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      if (Text1->isVisible()) capture();
    });
  CenterForm(*this);
}

frmQView::~frmQView() {
  // The unload keeps the user's column widths for the next quick view.
  std::vector<int16_t> widths;
  for (int c = 0; c < Model->columnCount(); ++c)
    widths.push_back(int16_t(std::clamp(PixelsToTwips(ui_->grdQV->columnWidth(c) - kCellPadding), 0, 32767)));
  Rules.Unload(widths);
}

int frmQView::TwipsToPixels(int twips) const {
  const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  // Adding 0.5 rounds to the nearest pixel. A DPI of 0 falls back to 96. Example: 1440 twips at
  // 120 dpi gives 120 px.
  return int(twips * dpi / 1440.0 + 0.5);
}

int frmQView::PixelsToTwips(int px) const {
  const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  return int(px * 1440.0 / dpi + 0.5);
}

void frmQView::ApplyCounts() {
  ui_->lblEntries->setText(QString::fromStdString(Rules.CountText()));
  ui_->lblDesc->setText(QString::fromStdString(Rules.DescText()));
}

void frmQView::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Form_Activate();
}

void frmQView::Form_Activate() {
  ApplyCounts();
  // Starts on the top-left cell; skipped on an empty grid.
  if (Model->rowCount() > 0 && Model->columnCount() > 0) ui_->grdQV->setCurrentIndex(Model->index(0, 0));
}

void frmQView::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  Form_Resize();
}

void frmQView::Form_Resize() {
  const int buttonHeight = ui_->cmdOK->height();
  // The grid takes all but two button heights, and the buttons and labels sit half a button below
  // it. Example: height 400 and buttons 30 give a 340 px grid, with the row at y 355. Only y
  // changes.
  const int gridHeight = std::max(0, height() - 2 * buttonHeight);
  ui_->grdQV->setGeometry(0, 0, width(), gridHeight);
  const int top = gridHeight + buttonHeight / 2;
  for (QWidget* w : std::initializer_list<QWidget*>{ui_->cmdOK, ui_->cmdMore, ui_->cmdPlayAll, ui_->cmdPrintAll,
                                                    ui_->cmdExport, ui_->lblEntries, ui_->lblDesc})
    w->move(w->x(), top);
  // Saved, since the box no longer sits over its cell.
  if (Text1->isVisible()) capture();
}

void frmQView::cmdOK_Click() {
  // Only a cell chosen since opening is written. reject routes Escape and the close box here too,
  // so they also keep the edit.
  if (Text1->isVisible() && editRow_ >= 0) Rules.CloseWithEdit(editRow_, editCol_, plat::ToAnsi(Text1->text()));
  HideEditor();
  hide();
  done(QDialog::Accepted);
}

void frmQView::cmdMore_Click() {
  if (Text1->isVisible()) capture();
  plat::Ui().SetBusy(true);
  // Taken before FillNextPage, so RowsAdded inserts exactly the new rows and the scroll lands on
  // the first of them.
  const int first = int(Rules.Rows.size());
  const int added = Rules.FillNextPage(-1);
  plat::Ui().SetBusy(false);
  Model->RowsAdded(first);
  if (added > 0) ui_->grdQV->scrollTo(Model->index(first, 0), QAbstractItemView::PositionAtTop);
  ui_->cmdMore->setVisible(Rules.MoreVisible);
  ApplyCounts();
}

std::pair<int, int> frmQView::VisibleRows() const {
  const int rows = Model->rowCount();
  // {0, -1} is an empty range. rowAt gives -1 past the last row, so a viewport taller than its
  // rows ends at the last row.
  if (rows == 0) return {0, -1};
  int top = ui_->grdQV->rowAt(0);
  int bottom = ui_->grdQV->rowAt(ui_->grdQV->viewport()->height() - 1);
  if (top < 0) top = 0;
  if (bottom < 0) bottom = rows - 1;
  return {top, bottom};
}

void frmQView::cmdPlayAll_Click() {
  const auto [first, last] = VisibleRows();
  Rules.PlayAll(first, last);
}

void frmQView::cmdExport_Click() {
  if (Text1->isVisible()) capture();
  // Without a current cell, the export starts from row 0.
  Rules.Export(ui_->grdQV->currentIndex().isValid() ? ui_->grdQV->currentIndex().row() : 0);
}

void frmQView::cmdPrintAll_Click() {
  if (Text1->isVisible()) capture();
  Rules.PrintAll();
}

void frmQView::MSFlexGridEdit() {
  const QModelIndex cur = ui_->grdQV->currentIndex();
  if (!cur.isValid()) return;
  editRow_ = cur.row();
  editCol_ = cur.column();
  Text1->setText(Model->data(cur).toString());
  Text1->setGeometry(ui_->grdQV->visualRect(cur));
  // Kept at 1 or more, even when the rules give 0 or less.
  Text1->setMaxLength(std::max(1, Rules.MaxLength(editCol_)));
  // Locked columns still open the box, but read-only.
  Text1->setReadOnly(Rules.CellLocked(editCol_));
  Text1->show();
  Text1->setFocus();
  Text1->selectAll();
}

bool frmQView::EditKeyCode(int key) {
  switch (key) {
    case Qt::Key_Escape: HideEditor(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Example: editing row 5, Up gives row 4 and Down gives row 6.
      const int row = editRow_ + (key == Qt::Key_Up ? -1 : 1);
      // At the first or last row the key is swallowed; the edit stays open and unsaved.
      if (row < 0 || row >= Model->rowCount()) return true;
      capture();  // before the current cell changes
      ui_->grdQV->setCurrentIndex(Model->index(row, editCol_));
      MSFlexGridEdit();
      return true;
    }
    case Qt::Key_Return:
    // Swallowed so the key never reaches the box or the dialog.
    case Qt::Key_Enter: return true;  // Enter is ignored
    default: return false;
  }
}

void frmQView::capture() {
  // A save brings the other lines of the entry as the file holds them too.
  if (editRow_ >= 0) {
    Rules.Capture(editRow_, editCol_, plat::ToAnsi(Text1->text()));
    Model->RowChanged(editRow_);
  }
  HideEditor();
}

void frmQView::HideEditor() {
  // Hiding the focused box would pass the focus on to the grid as if by Tab,
  // and the grid would move its current cell one column on.
  const bool focused = Text1->hasFocus();
  if (focused) Text1->clearFocus();
  Text1->hide();
  if (focused) ui_->grdQV->setFocus();
}

bool frmQView::eventFilter(QObject* obj, QEvent* e) {
  if (obj == Text1 && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Only handled keys are swallowed; the rest reach the box as typing.
    if (EditKeyCode(k->key())) return true;
  }
  // A click on the grid saves the open edit before the current cell moves.
  if (obj == ui_->grdQV->viewport() && e->type() == QEvent::MouseButtonPress && Text1->isVisible()) capture();
  // Focus reaching the grid, as by Tab out of the box, also saves.
  if (obj == ui_->grdQV && e->type() == QEvent::FocusIn && Text1->isVisible()) capture();
  // The filter never swallows these events, so the click still moves the current cell after the
  // save.
  return QDialog::eventFilter(obj, e);
}

}  // namespace qiv
