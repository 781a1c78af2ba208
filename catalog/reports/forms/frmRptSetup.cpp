/*
 * Edits a report format on a character grid. ReportDesignRules holds the work copy and every
 * decision; this dialog draws it and forwards input. Positions are kept in twips, divided by
 * kTwipsPerPixel to place widgets, and mouse pixels are multiplied back. The design area and the
 * field labels made in code send their mouse presses through eventFilter. syncing_ is raised
 * whenever code sets the combo, spin or check boxes, so their change handlers do not feed the
 * value back into the rules.
 */
#include "frmRptSetup.h"

#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_frmRptSetup.h"

#include <QMouseEvent>
#include <QPainter>

namespace qiv {

frmRptSetup::frmRptSetup(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmRptSetup", "Edit Report Format", parent), ui_(std::make_unique<Ui::frmRptSetup>()) {
  ui_->setupUi(this);
  QPalette p = ui_->picDesign->palette();
  p.setColor(QPalette::Window, Qt::white);
  ui_->picDesign->setPalette(p);
  // Mouse tracking lets MouseMove arrive with no button held, so the cursor can change as it
  // hovers.
  ui_->picDesign->setMouseTracking(true);
  ui_->picDesign->installEventFilter(this);

  // The grid: the main window's character width and height.
  DesignMetrics m;
  const QFontMetrics fm = ui_->picDesign->fontMetrics();
  // A positive value from the shared settings wins. Otherwise the design area's font is used, so
  // an 8-pixel average width becomes 8 * 15 = 120 twips.
  m.AveCharWidth =
      ctx_.ss && ctx_.ss->AveCharWidth > 0 ? ctx_.ss->AveCharWidth : fm.averageCharWidth() * kTwipsPerPixel;
  m.CharHeight = ctx_.ss && ctx_.ss->CharHeight > 0 ? ctx_.ss->CharHeight : fm.height() * kTwipsPerPixel;
  // Load must come before the labels and controls are filled, since FieldItems, Box and
  // LinesPerEntry read the loaded state.
  rules_.Load(ctx_.st, m);
  // Labels start hidden and empty; LayoutLabels later gives each its text, geometry, colours and
  // visibility from Box.
  for (int f = 0; f < ReportDesignRules::kFieldCount; ++f) {
    auto* l = new QLabel(ui_->picDesign);
    l->setObjectName(QString("lblField_%1").arg(f));
    l->setAutoFillBackground(true);
    l->setCursor(Qt::ArrowCursor);
    l->installEventFilter(this);
    l->hide();
    lblField_[size_t(f)] = l;
  }
  // The signals are connected only at the end of the constructor, so these first values reach no
  // handler whatever the flag says.
  syncing_ = true;
  for (const std::string& item : rules_.FieldItems()) ui_->cboFieldName->addItem(plat::FromAnsi(item));
  ui_->cboFieldName->setCurrentIndex(0);
  ui_->spnLines->setValue(rules_.LinesPerEntry());
  ui_->chkShowTitles->setChecked(rules_.Titles);
  syncing_ = false;
  LayoutLabels();
  ShowSelection();
  plat::Ui().SetBusy(false);

  connect(ui_->cboFieldName, &QComboBox::currentIndexChanged, this, [this] { cboFieldName_Click(); });
  connect(ui_->cmdUp, &QToolButton::clicked, this, [this] { cmdUp_Click(); });
  connect(ui_->cmdDown, &QToolButton::clicked, this, [this] { cmdDown_Click(); });
  connect(ui_->cmdLeft, &QToolButton::clicked, this, [this] { cmdLeft_Click(); });
  connect(ui_->cmdRight, &QToolButton::clicked, this, [this] { cmdRight_Click(); });
  connect(ui_->cmdScrollLeft, &QToolButton::clicked, this, [this] { cmdScrollLeft_Click(); });
  connect(ui_->cmdScrollRight, &QToolButton::clicked, this, [this] { cmdScrollRight_Click(); });
  connect(ui_->spnWidth, &QSpinBox::valueChanged, this, [this] { spnWidth_Change(); });
  connect(ui_->spnLines, &QSpinBox::valueChanged, this, [this] { spnLines_Change(); });
  connect(ui_->cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
  connect(ui_->chkShowTitles, &QCheckBox::clicked, this, [this] { chkShowTitles_Click(); });
  connect(ui_->cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// Field 0's box at X 300 with Width 1200 twips becomes x 20 and width 80 pixels. A width or height
// under 15 twips is raised to 1 pixel, so no label gets zero size.
void frmRptSetup::LayoutLabels() {
  const std::vector<std::string> items = rules_.FieldItems();
  for (int f = 0; f < ReportDesignRules::kFieldCount; ++f) {
    QLabel* l = lblField_[size_t(f)];
    const ReportDesignRules::LabelBox b = rules_.Box(f);
    l->setText(plat::FromAnsi(items[size_t(f)]));
    l->setGeometry(b.X / kTwipsPerPixel, b.Y / kTwipsPerPixel, std::max(1, b.Width / kTwipsPerPixel),
                   std::max(1, b.Height / kTwipsPerPixel));
    QPalette p = palette();
    if (f == rules_.Selected) {
      p.setColor(QPalette::Window, Qt::black);
      p.setColor(QPalette::WindowText, Qt::white);
    } else {
      p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    }
    l->setPalette(p);
    l->setVisible(b.Shown);
  }
  // update() repaints the grid and end line drawn under the labels in eventFilter.
  ui_->picDesign->update();
}

// The width range is set before the value, so a width above the old maximum is not clipped. The
// range is at least 1..1 even when MaxWidth gives 0 or less.
void frmRptSetup::ShowSelection() {
  syncing_ = true;
  const int f = rules_.Selected;
  if (ui_->cboFieldName->currentIndex() != f) ui_->cboFieldName->setCurrentIndex(f);
  ui_->spnWidth->setRange(1, std::max(1, rules_.MaxWidth(f)));
  ui_->spnWidth->setValue(std::max<int>(1, rules_.Work[size_t(f)].Width));
  ui_->lblCol->setText(QString::number(rules_.Col()));
  ui_->lblRow->setText(QString::number(rules_.Row()));
  syncing_ = false;
  LayoutLabels();
}

bool frmRptSetup::eventFilter(QObject* obj, QEvent* e) {
  if (obj == ui_->picDesign) {
    if (e->type() == QEvent::Paint) {
      // A faint grid of the block's rows and of every tenth column, and the
      // end-of-entry line across the form, all under the labels.
      QPainter p(ui_->picDesign);
      // Row lines repeat at field 0's label height above the end line. Column lines fall every
      // tenth column shifted by Offset: with Offset -5 and 120-twip columns, column 10 lands at
      // (10 - 5) * 120 / 15 = 40 pixels. Lines at x 0 or less are skipped.
      const int y = rules_.EndLineY() / kTwipsPerPixel;
      const ReportDesignRules::LabelBox cell = rules_.Box(0);
      const int rowPx = std::max(1, cell.Height / kTwipsPerPixel);
      p.setPen(QColor(0xE8, 0xE8, 0xF4));
      for (int r = rowPx; r < y; r += rowPx) p.drawLine(0, r, ui_->picDesign->width(), r);
      const int colTw = std::max(1, rules_.ColumnWidth());
      for (int c = 10;; c += 10) {
        const int x = (c + rules_.Offset) * colTw / kTwipsPerPixel;
        if (x > ui_->picDesign->width()) break;
        if (x > 0) p.drawLine(x, 0, x, y);
      }
      p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
      p.drawLine(0, y, ui_->picDesign->width(), y);
      // Returning true means the design area's own painting is replaced; the labels are child
      // widgets and paint themselves on top.
      return true;
    }
    if (e->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(e);
      // The cursor is a cross only strictly between kClickTop and EndLineY, both compared in
      // twips.
      const int y = int(m->position().y()) * kTwipsPerPixel;
      ui_->picDesign->setCursor(y > ReportDesignRules::kClickTop && y < rules_.EndLineY() ? Qt::CrossCursor
                                                                                          : Qt::ArrowCursor);
    }
    if (e->type() == QEvent::MouseButtonPress) {
      const auto* m = static_cast<QMouseEvent*>(e);
      // Every press on the design area is consumed here; only the left button reaches the rules.
      if (m->button() == Qt::LeftButton) picDesign_MouseDown(int(m->position().x()), int(m->position().y()));
      return true;
    }
  }
  // A press on any field label is consumed, and a left press selects that field. Presses on other
  // objects fall through to ReportDialog.
  if (e->type() == QEvent::MouseButtonPress) {
    for (int f = 0; f < ReportDesignRules::kFieldCount; ++f) {
      if (obj != lblField_[size_t(f)]) continue;
      if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) lblField_MouseDown(f);
      return true;
    }
  }
  return ReportDialog::eventFilter(obj, e);
}

void frmRptSetup::cboFieldName_Click() {
  // Ignored while code sets the combo, so only a user's choice changes the selection.
  if (syncing_) return;
  rules_.Select(ui_->cboFieldName->currentIndex());
  ShowSelection();
}

void frmRptSetup::picDesign_MouseDown(int x, int y) {
  // The view is refreshed only when ClickAt reports that something changed.
  if (rules_.ClickAt(x * kTwipsPerPixel, y * kTwipsPerPixel)) ShowSelection();
}

void frmRptSetup::lblField_MouseDown(int field) {
  rules_.Select(field);
  ShowSelection();
}

void frmRptSetup::cmdUp_Click() {
  // Each move or scroll rule returns whether anything changed; only then are the controls and
  // labels refreshed.
  if (rules_.MoveUp()) ShowSelection();
}
void frmRptSetup::cmdDown_Click() {
  if (rules_.MoveDown()) ShowSelection();
}
void frmRptSetup::cmdLeft_Click() {
  if (rules_.MoveLeft()) ShowSelection();
}
void frmRptSetup::cmdRight_Click() {
  if (rules_.MoveRight()) ShowSelection();
}
void frmRptSetup::cmdScrollLeft_Click() {
  if (rules_.ScrollLeft()) ShowSelection();
}
void frmRptSetup::cmdScrollRight_Click() {
  if (rules_.ScrollRight()) ShowSelection();
}

void frmRptSetup::spnWidth_Change() {
  if (syncing_) return;
  // SetWidth returns the width that stands, which may differ from the one asked. The box is set
  // back to it under syncing_, so this handler does not run SetWidth again.
  const int w = rules_.SetWidth(ui_->spnWidth->value());
  syncing_ = true;
  ui_->spnWidth->setValue(w);
  syncing_ = false;
  LayoutLabels();
}

void frmRptSetup::spnLines_Change() {
  if (syncing_) return;
  rules_.SetLines(ui_->spnLines->value());
  LayoutLabels();
}

void frmRptSetup::cmdRemove_Click() {
  // Removing can change what is shown for the selected field, so the whole selection view is
  // refreshed.
  rules_.Remove();
  ShowSelection();
}

void frmRptSetup::chkShowTitles_Click() {
  // SetTitles returns the state that stands, which may differ from the tick. The box is reset to
  // it under syncing_.
  const bool ticked = rules_.SetTitles(ui_->chkShowTitles->isChecked());
  syncing_ = true;
  ui_->chkShowTitles->setChecked(ticked);
  syncing_ = false;
  LayoutLabels();
}

void frmRptSetup::cmdSave_Click() {
  // The design is written into ctx_.st.Report before the store callback runs, so the callback sees
  // it.
  rules_.Save(ctx_.st.Report);
  if (store_ && !store_()) return;
  Close(true);
}

void frmRptSetup::cmdCancel_Click() {
  // The rules discard the work copy before the dialog closes unaccepted.
  rules_.Cancel();
  Close(false);
}

frmRptSetup::~frmRptSetup() = default;

}  // namespace qiv
