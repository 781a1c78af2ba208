/*
 * Provides the two report-format dialogs. frmRptMaintenance lists the stored formats and gives
 * each button to ReportMaintenanceRules, handing it two hooks: one asks for a name through
 * frmEnterName and one edits a format through a modal frmRptSetup. frmRptSetup shows the design of
 * a format as labels placed on picDesign, positioned from twip boxes held by ReportDesignRules.
 * Every handler changes the rules first and then redraws the widgets from them. syncing_ keeps
 * programmatic changes to the combo, spin and check boxes from flowing back into the rules.
 */
#include "ReportFormatForms.h"

#include "frmEnterName.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_frmRptMaintenance.h"
#include "ui_frmRptSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QToolButton>

namespace qiv {

// ---- frmRptMaintenance

frmRptMaintenance::frmRptMaintenance(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmRptMaintenance", "Report Maintenance", parent),
      rules_(ctx.st, ReportMaintenanceRules::Hooks{
                         [this](const std::string& caption, const std::string& label) -> std::optional<std::string> {
                           // The name hook returns nullopt when the user cancels, and otherwise
                           // the typed name, limited to 8 characters by the box.
                           frmEnterName f(this);
                           f.setWindowTitle(plat::FromAnsi(caption));
                           f.lblUserAction->setText(plat::FromAnsi(label));
                           f.txtName->setMaxLength(8);
                           f.Tag = "0";
                           if (!f.Ask()) return std::nullopt;
                           return plat::ToAnsi(f.txtName->text());
                         },
                         [this](const std::string& caption) {
                           // The edit hook reports whether the setup dialog closed accepted, which
                           // happens only through Save.
                           frmRptSetup f(ctx_, this);
                           f.setWindowTitle(plat::FromAnsi(caption));
                           plat::ShowModal(f);
                           return f.WasAccepted();
                         }}) {
  Ui::frmRptMaintenance ui;
  ui.setupUi(this);
  lstReports = ui.lstReports;
  lblCurrentName = ui.lblCurrentName;
  cmdNew = ui.cmdNew;
  cmdEdit = ui.cmdEdit;
  cmdCopy = ui.cmdCopy;
  cmdRename = ui.cmdRename;
  cmdDelete = ui.cmdDelete;
  cmdSelect = ui.cmdSelect;
  cmdExit = ui.cmdExit;
  // A read-only, single-selection list backed by a string model that Show rebuilds from
  // rules_.Items.
  model_ = new QStringListModel(this);
  lstReports->setModel(model_);
  lstReports->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstReports->setSelectionMode(QAbstractItemView::SingleSelection);
  // The rules are loaded and shown before the signals are connected, so the first selection Show
  // sets is not fed back through TakeHighlight.
  rules_.Load();
  Show();
  connect(lstReports->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { TakeHighlight(); });
  connect(lstReports, &QListView::doubleClicked, this, [this] { lstReports_DblClick(); });
  connect(cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  connect(cmdEdit, &QPushButton::clicked, this, [this] { cmdEdit_Click(); });
  connect(cmdCopy, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
  connect(cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(cmdSelect, &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
}

void frmRptMaintenance::Show() {
  QStringList items;
  for (const std::string& n : rules_.Items) items << plat::FromAnsi(n);
  // The model is replaced only when the names changed, because setStringList resets the model and
  // drops the current row.
  if (model_->stringList() != items) model_->setStringList(items);
  // When Selected is negative, the list's current row is left as it is.
  if (rules_.Selected >= 0)
    lstReports->setCurrentIndex(model_->index(rules_.Selected));
  lblCurrentName->setText(plat::FromAnsi(rules_.Current));
  const ReportMaintenanceRules::Buttons b = rules_.Enabled();
  cmdNew->setEnabled(b.New);
  cmdEdit->setEnabled(b.Edit);
  cmdCopy->setEnabled(b.Copy);
  cmdRename->setEnabled(b.Rename);
  cmdDelete->setEnabled(b.Delete);
  cmdSelect->setEnabled(b.Select);
}

void frmRptMaintenance::TakeHighlight() {
  // Only a valid current row is copied; with no highlight, rules_.Selected keeps its value.
  const QModelIndex i = lstReports->currentIndex();
  if (i.isValid()) rules_.Selected = i.row();
}

void frmRptMaintenance::cmdNew_Click() {
  // Every button first takes the highlighted row, so the rules act on the name the user sees
  // selected, then Show redraws the list, the name and the buttons.
  TakeHighlight();
  rules_.New();
  Show();
}
void frmRptMaintenance::cmdEdit_Click() {
  TakeHighlight();
  rules_.Edit();
  Show();
}
void frmRptMaintenance::cmdCopy_Click() {
  TakeHighlight();
  rules_.Copy();
  Show();
}
void frmRptMaintenance::cmdRename_Click() {
  TakeHighlight();
  rules_.Rename();
  Show();
}
void frmRptMaintenance::cmdDelete_Click() {
  TakeHighlight();
  rules_.Delete();
  Show();
}
void frmRptMaintenance::cmdSelect_Click() {
  TakeHighlight();
  rules_.Select();
  Show();
}
void frmRptMaintenance::cmdExit_Click() {
  // Every change is stored as it is made.
  Close(true);
}

// ---- frmRptSetup

frmRptSetup::frmRptSetup(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmRptSetup", "Edit Report Format", parent) {
  Ui::frmRptSetup ui;
  ui.setupUi(this);
  picDesign = ui.picDesign;
  cboFieldName = ui.cboFieldName;
  spnWidth = ui.spnWidth;
  spnLines = ui.spnLines;
  cmdUp = ui.cmdUp;
  cmdDown = ui.cmdDown;
  cmdLeft = ui.cmdLeft;
  cmdRight = ui.cmdRight;
  cmdScrollLeft = ui.cmdScrollLeft;
  cmdScrollRight = ui.cmdScrollRight;
  cmdRemove = ui.cmdRemove;
  cmdSave = ui.cmdSave;
  cmdCancel = ui.cmdCancel;
  chkShowTitles = ui.chkShowTitles;
  lblCol = ui.lblCol;
  lblRow = ui.lblRow;
  // Gives the design area a white background; installing the filter on it here lets eventFilter
  // draw its grid, change its cursor and take its clicks.
  QPalette p = picDesign->palette();
  p.setColor(QPalette::Window, Qt::white);
  picDesign->setPalette(p);
  picDesign->setMouseTracking(true);
  picDesign->installEventFilter(this);

  // The grid: the main window's character width and height.
  DesignMetrics m;
  const QFontMetrics fm = picDesign->fontMetrics();
  // Without a start-up measurement, the grid falls back to the design area's own font, converted
  // from pixels to twips.
  m.AveCharWidth = ctx_.ss && ctx_.ss->AveCharWidth > 0 ? ctx_.ss->AveCharWidth : fm.averageCharWidth() * kTwipsPerPixel;
  m.CharHeight = ctx_.ss && ctx_.ss->CharHeight > 0 ? ctx_.ss->CharHeight : fm.height() * kTwipsPerPixel;
  rules_.Load(ctx_.st, m);
  // One label per field is made hidden; LayoutLabels later places it and shows it only when its
  // box is Shown.
  for (int f = 0; f < ReportDesignRules::kFieldCount; ++f) {
    auto* l = new QLabel(picDesign);
    l->setObjectName(QString("lblField_%1").arg(f));
    l->setAutoFillBackground(true);
    l->setCursor(Qt::ArrowCursor);
    l->installEventFilter(this);
    l->hide();
    lblField[size_t(f)] = l;
  }
  // Handlers check syncing_ and return early while the form fills its own boxes.
  syncing_ = true;
  for (const std::string& item : rules_.FieldItems()) cboFieldName->addItem(plat::FromAnsi(item));
  cboFieldName->setCurrentIndex(0);
  spnLines->setValue(rules_.LinesPerEntry());
  chkShowTitles->setChecked(rules_.Titles);
  syncing_ = false;
  LayoutLabels();
  ShowSelection();
  plat::Ui().SetBusy(false);

  connect(cboFieldName, &QComboBox::currentIndexChanged, this, [this] { cboFieldName_Click(); });
  connect(cmdUp, &QToolButton::clicked, this, [this] { cmdUp_Click(); });
  connect(cmdDown, &QToolButton::clicked, this, [this] { cmdDown_Click(); });
  connect(cmdLeft, &QToolButton::clicked, this, [this] { cmdLeft_Click(); });
  connect(cmdRight, &QToolButton::clicked, this, [this] { cmdRight_Click(); });
  connect(cmdScrollLeft, &QToolButton::clicked, this, [this] { cmdScrollLeft_Click(); });
  connect(cmdScrollRight, &QToolButton::clicked, this, [this] { cmdScrollRight_Click(); });
  connect(spnWidth, &QSpinBox::valueChanged, this, [this] { spnWidth_Change(); });
  connect(spnLines, &QSpinBox::valueChanged, this, [this] { spnLines_Change(); });
  connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
  connect(chkShowTitles, &QCheckBox::clicked, this, [this] { chkShowTitles_Click(); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmRptSetup::LayoutLabels() {
  const std::vector<std::string> items = rules_.FieldItems();
  for (int f = 0; f < ReportDesignRules::kFieldCount; ++f) {
    QLabel* l = lblField[size_t(f)];
    const ReportDesignRules::LabelBox b = rules_.Box(f);
    l->setText(plat::FromAnsi(items[size_t(f)]));
    // Twips are converted to pixels by integer division, and a box narrower or shorter than one
    // pixel is widened to 1 so the label stays a real widget.
    l->setGeometry(b.X / kTwipsPerPixel, b.Y / kTwipsPerPixel, std::max(1, b.Width / kTwipsPerPixel),
                   std::max(1, b.Height / kTwipsPerPixel));
    QPalette p = palette();
    // The selected field is drawn white on black and the others dark on light grey, so this runs
    // after every change of selection.
    if (f == rules_.Selected) {
      p.setColor(QPalette::Window, Qt::black);
      p.setColor(QPalette::WindowText, Qt::white);
    } else {
      p.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    }
    l->setPalette(p);
    l->setVisible(b.Shown);
  }
  picDesign->update();
}

void frmRptSetup::ShowSelection() {
  syncing_ = true;
  const int f = rules_.Selected;
  // The combo is changed only when it differs, and the change is made under syncing_ so
  // cboFieldName_Click does not select the field again.
  if (cboFieldName->currentIndex() != f) cboFieldName->setCurrentIndex(f);
  // The range is set before the value so the width is not clamped to the previous field's maximum;
  // both the range and the value are at least 1.
  spnWidth->setRange(1, std::max(1, rules_.MaxWidth(f)));
  spnWidth->setValue(std::max<int>(1, rules_.Work[size_t(f)].Width));
  lblCol->setText(QString::number(rules_.Col()));
  lblRow->setText(QString::number(rules_.Row()));
  syncing_ = false;
  LayoutLabels();
}

bool frmRptSetup::eventFilter(QObject* obj, QEvent* e) {
  if (obj == picDesign) {
    if (e->type() == QEvent::Paint) {
      // A faint grid of the block's rows and of every tenth column, and the
      // end-of-entry line across the form, all under the labels.
      QPainter p(picDesign);
      // Every grid line stops at the end-of-entry line, whose pixel y comes from EndLineY in
      // twips.
      const int y = rules_.EndLineY() / kTwipsPerPixel;
      const ReportDesignRules::LabelBox cell = rules_.Box(0);
      const int rowPx = std::max(1, cell.Height / kTwipsPerPixel);
      p.setPen(QColor(0xE8, 0xE8, 0xF4));
      for (int r = rowPx; r < y; r += rowPx) p.drawLine(0, r, picDesign->width(), r);
      const int colTw = std::max(1, rules_.ColumnWidth());
      for (int c = 10; ; c += 10) {
        // A line is drawn every tenth column shifted by Offset; lines that fall at or left of the
        // area's edge are skipped, and the loop ends past the right edge.
        const int x = (c + rules_.Offset) * colTw / kTwipsPerPixel;
        if (x > picDesign->width()) break;
        if (x > 0) p.drawLine(x, 0, x, y);
      }
      p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
      p.drawLine(0, y, picDesign->width(), y);
      // The paint event is consumed here, so picDesign's own paint handler does not run.
      return true;
    }
    if (e->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(e);
      const int y = int(m->position().y()) * kTwipsPerPixel;
      // The cross cursor shows only between kClickTop and the end line, both compared in twips;
      // the move event is not consumed.
      picDesign->setCursor(y > ReportDesignRules::kClickTop && y < rules_.EndLineY() ? Qt::CrossCursor
                                                                                     : Qt::ArrowCursor);
    }
    if (e->type() == QEvent::MouseButtonPress) {
      const auto* m = static_cast<QMouseEvent*>(e);
      // A press of any button is consumed, but only the left button moves the selection.
      if (m->button() == Qt::LeftButton) picDesign_MouseDown(int(m->position().x()), int(m->position().y()));
      return true;
    }
  }
  if (e->type() == QEvent::MouseButtonPress) {
    for (int f = 0; f < ReportDesignRules::kFieldCount; ++f) {
      // A press on a field's label selects that field and is consumed, so it does not reach the
      // design area as a click on the grid.
      if (obj != lblField[size_t(f)]) continue;
      if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) lblField_MouseDown(f);
      return true;
    }
  }
  return ReportDialog::eventFilter(obj, e);
}

void frmRptSetup::cboFieldName_Click() {
  if (syncing_) return;
  rules_.Select(cboFieldName->currentIndex());
  ShowSelection();
}

void frmRptSetup::picDesign_MouseDown(int x, int y) {
  // The pixel point is converted to twips, and the form redraws only when ClickAt reports a
  // change.
  if (rules_.ClickAt(x * kTwipsPerPixel, y * kTwipsPerPixel)) ShowSelection();
}

void frmRptSetup::lblField_MouseDown(int field) {
  rules_.Select(field);
  ShowSelection();
}

void frmRptSetup::cmdUp_Click() {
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
  // SetWidth returns the width it accepted, which is written back under syncing_ so the box shows
  // it without calling this handler again.
  const int w = rules_.SetWidth(spnWidth->value());
  syncing_ = true;
  spnWidth->setValue(w);
  syncing_ = false;
  LayoutLabels();
}

void frmRptSetup::spnLines_Change() {
  if (syncing_) return;
  rules_.SetLines(spnLines->value());
  LayoutLabels();
}

void frmRptSetup::cmdRemove_Click() {
  rules_.Remove();
  ShowSelection();
}

void frmRptSetup::chkShowTitles_Click() {
  // SetTitles may refuse the change; the box is set to the state it returns.
  const bool ticked = rules_.SetTitles(chkShowTitles->isChecked());
  syncing_ = true;
  chkShowTitles->setChecked(ticked);
  syncing_ = false;
  LayoutLabels();
}

// The design is stored in the shared state before the dialog closes accepted, which is what the
// maintenance hook reports.
void frmRptSetup::cmdSave_Click() {
  rules_.Save(ctx_.st);
  Close(true);
}

void frmRptSetup::cmdCancel_Click() {
  // This overrides the base's cmdCancel_Click, and the base's reject calls it, so Escape and
  // Cancel both reach rules_.Cancel before the dialog closes not accepted.
  rules_.Cancel();
  Close(false);
}

}  // namespace qiv
