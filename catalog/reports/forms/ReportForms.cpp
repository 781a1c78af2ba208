/*
 * Builds and drives the report module's dialogs. Each constructor lays out its controls in code or
 * through a generated form, then fills them from its rules' load calls on the shared CatalogState.
 * It then connects each control to a public handler, and each handler passes the control values on
 * to a rules call. Most OK handlers hand the returned DialogStep to Carry, which focuses a named
 * control, optionally setting its text, and may close the dialog accepted. ReportDialog holds the
 * shared plumbing: Close records the result before done(), closeEvent turns an unrequested close
 * into a cancel, showEvent centres the window and focuses firstBox_, and an event filter keeps
 * registered boxes digits-only.
 */
#include "ReportForms.h"

#include "FormUtils.h"
#include "forms/Prompts.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_frmReportDest.h"
#include "ui_frmSearch.h"
#include "ui_frmSearchReplace.h"
#include "ui_frmSortSetup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qiv {

namespace {
// A maxLength of zero or less leaves the line edit's own default limit in place.
QLineEdit* Box(QWidget* parent, const char* name, int maxLength = 0) {
  auto* b = new QLineEdit(parent);
  b->setObjectName(name);
  if (maxLength > 0) b->setMaxLength(maxLength);
  return b;
}
QLabel* Label(QWidget* parent, const QString& text, const char* name = "") {
  auto* l = new QLabel(text, parent);
  // Labels created without a name keep no object name, so findChild by name cannot reach them.
  if (*name) l->setObjectName(name);
  return l;
}
// Prefers the width measured in the start-up state when it is positive; otherwise it falls back to
// the dialog font's widest character.
int MaxCharPx(const ReportContext& ctx, const QWidget& w) {
  if (ctx.ss && ctx.ss->MaxCharWidthPx > 0) return ctx.ss->MaxCharWidthPx;
  return w.fontMetrics().maxWidth();
}
// Set Start and Set End: that end of the range, then its criteria.
void AskCriteria(ReportContext& ctx, QWidget* parent, bool start) {
  // The range end is recorded in the state before the criteria dialog opens, and the criteria
  // dialog's accepted result is not checked here.
  if (start) ListAlphaRules::SetStart(ctx.st);
  else ListAlphaRules::SetEnd(ctx.st);
  frmCriteria c(ctx, parent);
  plat::ShowModal(c);
}
}  // namespace

// ---- ReportDialog

ReportDialog::ReportDialog(ReportContext ctx, const char* name, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ctx_(ctx) {
  setObjectName(name);
  setWindowTitle(caption);
}

QPushButton* ReportDialog::Button(const QString& name, const QString& caption) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(name);
  // Without this, a focused push button would become the Enter target; turning auto-default off
  // leaves Enter to whichever button a dialog marks with setDefault.
  b->setAutoDefault(false);
  return b;
}

// reject() in the header routes Escape here, so subclasses that override this handler also catch
// Escape.
void ReportDialog::cmdCancel_Click() { Close(false); }

void ReportDialog::Close(bool accepted) {
  // accepted_ and closing_ are set before done(), so closeEvent and WasAccepted see this result
  // rather than the close-box default.
  accepted_ = accepted;
  closing_ = true;
  done(accepted ? QDialog::Accepted : QDialog::Rejected);
}

void ReportDialog::closeEvent(QCloseEvent* e) {
  // A close that did not come through Close, such as from the close box, is reported as not
  // accepted. A result already set by Close is left alone.
  if (!closing_) accepted_ = false;
  QDialog::closeEvent(e);
}

void ReportDialog::showEvent(QShowEvent* e) {
  // Cleared on every show so a reused dialog's close box counts as a cancel again.
  closing_ = false;
  QDialog::showEvent(e);
  // Centring runs after the base show handling so the window's size is final.
  CenterForm(*this);
  if (firstBox_) firstBox_->setFocus();
}

void ReportDialog::Carry(const DialogStep& step) {
  // An empty Focus skips the focus part. A name with no matching child does nothing, and SetText
  // is applied only when the target is a QLineEdit.
  if (!step.Focus.empty()) {
    if (auto* w = findChild<QWidget*>(QString::fromStdString(step.Focus))) {
      if (step.SetText)
        if (auto* box = qobject_cast<QLineEdit*>(w)) box->setText(plat::FromAnsi(*step.SetText));
      w->setFocus();
    }
  }
  // Close may follow the focus change in the same step, so a step can both set a box and close.
  if (step.Close) {
    Close(true);
  }
}

void ReportDialog::DigitsOnly(QLineEdit* box) {
  // The box must also have this dialog as its event filter, which installEventFilter does; the
  // vector tells eventFilter which watched objects to police.
  digitBoxes_.push_back(box);
  box->installEventFilter(this);
}

// Only key presses on registered boxes are checked. Backspace always passes, and a single
// printable non-digit character beeps and is swallowed by returning true. Other keys, such as
// arrows or keys with no text, fall through to the base filter.
bool ReportDialog::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    for (QLineEdit* b : digitBoxes_) {
      if (obj != b) continue;
      auto* k = static_cast<QKeyEvent*>(e);
      const QString t = k->text();
      if (k->key() == Qt::Key_Backspace) return false;
      if (t.size() == 1 && t[0].isPrint() && !DigitKey(t[0].unicode())) {
        plat::Ui().Beep();
        return true;
      }
    }
  }
  return QDialog::eventFilter(obj, e);
}

void ReportDialog::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // Only visible line edits whose parent is the dialog itself get a frame; boxes inside a child
  // widget such as LineRows are skipped.
  for (QLineEdit* b : findChildren<QLineEdit*>())
    if (b->isVisible() && b->parentWidget() == this) DrawSunkenFrame(*this, *b);
}

void ReportDialog::OpenReportSetup() {
  frmReportDest dest(ctx_, this);
  plat::ShowModal(dest);
}

// ---- frmListRange

frmListRange::frmListRange(ReportContext ctx, QWidget* parent) : ReportDialog(ctx, "frmListRange", "List Range", parent) {
  auto* g = new QGridLayout(this);
  txtStartRec = Box(this, "txtStartRec", 9);
  txtEndRec = Box(this, "txtEndRec", 9);
  // Both record-number boxes accept only digits, up to the nine characters set just above.
  DigitsOnly(txtStartRec);
  DigitsOnly(txtEndRec);
  // The labels name the boxes, for screen readers too.
  QLabel* lblStart = Label(this, "Start #");
  QLabel* lblEnd = Label(this, "End #");
  lblStart->setBuddy(txtStartRec);
  lblEnd->setBuddy(txtEndRec);
  g->addWidget(lblStart, 0, 0);
  g->addWidget(txtStartRec, 0, 1);
  g->addWidget(lblEnd, 1, 0);
  g->addWidget(txtEndRec, 1, 1);
  cmdOK = Button("cmdOK", "&OK");
  cmdOK->setDefault(true);
  cmdCancel = Button("cmdCancel", "&Cancel");
  cmdReportSetup = Button("cmdReportSetup", "&Report Setup");
  auto* h = new QHBoxLayout;
  h->addWidget(cmdOK);
  h->addWidget(cmdCancel);
  h->addWidget(cmdReportSetup);
  g->addLayout(h, 2, 0, 1, 2);
  // The rules supply both texts at once as a pair, unpacked into the start and end values.
  const auto [s, en] = ListRangeRules::LoadTexts(ctx_.st);
  txtStartRec->setText(QString::fromStdString(s));
  txtEndRec->setText(QString::fromStdString(en));
  // showEvent focuses this box each time the dialog appears.
  firstBox_ = txtStartRec;
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdReportSetup, &QPushButton::clicked, this, [this] { cmdReportSetup_Click(); });
}

void frmListRange::cmdOK_Click() {
  // The box texts are converted with plat::ToAnsi before the rules see them; the step that comes
  // back decides the focus and whether to close.
  Carry(ListRangeRules::Ok(ctx_.st, plat::ToAnsi(txtStartRec->text()), plat::ToAnsi(txtEndRec->text())));
}

// ---- LineRows

LineRows::LineRows(const std::vector<CriteriaRow>& rows, int maxCharWidthPx, QWidget* parent) : QWidget(parent) {
  setObjectName("rows");
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 0, 0, 0);
  g->setVerticalSpacing(3);
  const QFontMetrics fm = fontMetrics();
  for (const CriteriaRow& r : rows) {
    auto* l = new QLabel(plat::FromAnsi(r.Name), this);
    // Names carry r.Line so a DialogStep's Focus can target a particular row's box.
    l->setObjectName(QString("lblFieldName_%1").arg(r.Line));
    // 14 maximum character widths less the gap the original left.
    l->setFixedWidth(std::max(40, 14 * maxCharWidthPx - 800 / 15));
    auto* b = new QLineEdit(plat::FromAnsi(r.Text), this);
    b->setObjectName(QString("txtFieldData_%1").arg(r.Line));
    // The box takes the label's trimmed text as its accessible name, since the label is not set as
    // its buddy.
    b->setAccessibleName(l->text().trimmed());
    // Forty average characters plus two pixels each: a 7-pixel average gives 40 * 9 = 360 pixels.
    b->setFixedWidth(40 * (fm.averageCharWidth() + 2));
    g->addWidget(l, r.Line, 0);
    g->addWidget(b, r.Line, 1);
    // Hidden rows stay in both vectors, so vector positions keep matching the order of the rows
    // passed in.
    l->setVisible(r.Visible);
    b->setVisible(r.Visible);
    lblFieldName.push_back(l);
    txtFieldData.push_back(b);
  }
  // No row is marked at first; frmSearch and frmCriteria set their own mark afterwards.
  MarkKeyLine(-1);
}

std::vector<std::string> LineRows::Texts() const {
  std::vector<std::string> t;
  // A hidden box yields an empty string instead of being dropped, so the result always has one
  // entry per row.
  for (QLineEdit* b : txtFieldData) t.push_back(b->isHidden() ? std::string() : plat::ToAnsi(b->text()));
  return t;
}

void LineRows::MarkKeyLine(int line) {
  for (size_t i = 0; i < txtFieldData.size(); ++i) {
    // The line is compared with the position in these vectors, not with r.Line. Any value that
    // matches no position, such as -1 or -2, leaves every row unmarked.
    const bool key = int(i) == line;
    QPalette lp = lblFieldName[i]->palette();
    lp.setColor(QPalette::WindowText, key ? Qt::red : Qt::black);
    lblFieldName[i]->setPalette(lp);
    QPalette bp = txtFieldData[i]->palette();
    // The key row's label and box turn red, and every other row gets a fixed light background with
    // black label text.
    bp.setColor(QPalette::Base, key ? Qt::red : QColor(0xC0, 0xC0, 0xC0));
    txtFieldData[i]->setPalette(bp);
  }
}

// ---- frmListAlpha

frmListAlpha::frmListAlpha(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmListAlpha", "List Alphabetically", parent) {
  auto* v = new QVBoxLayout(this);
  auto* h = new QHBoxLayout;
  h->addWidget(Label(this, "Key Field:"));
  cboKeyFields = new QComboBox(this);
  cboKeyFields->setObjectName("cboKeyFields");
  h->addWidget(cboKeyFields);
  v->addLayout(h);
  cmdSetStart = Button("cmdSetStart", "Set &Start");
  cmdSetEnd = Button("cmdSetEnd", "Set &End");
  cmdOK = Button("cmdOK", "&OK");
  cmdOK->setDefault(true);
  cmdCancel = Button("cmdCancel", "&Cancel");
  cmdReportSetup = Button("cmdReportSetup", "&Report Setup");
  auto* b1 = new QHBoxLayout;
  b1->addWidget(cmdSetStart);
  b1->addWidget(cmdSetEnd);
  v->addLayout(b1);
  auto* b2 = new QHBoxLayout;
  b2->addWidget(cmdOK);
  b2->addWidget(cmdCancel);
  b2->addWidget(cmdReportSetup);
  v->addLayout(b2);
  // Loaded() reports this result; the opener uses it to decide whether the dialog is shown at all.
  loaded_ = ListAlphaRules::Load(ctx_.st);
  keys_ = KeyedLinesOf(ctx_.st);
  // Each combo item stores its line number as item data, while the OK handler passes the combo
  // position into keys_.
  for (const KeyedLine& k : keys_.Items) cboKeyFields->addItem(plat::FromAnsi(k.Text), k.Line);
  // With no selection the combo keeps Qt's default, which is the first added item.
  if (keys_.Selected >= 0) cboKeyFields->setCurrentIndex(keys_.Selected);
  connect(cmdSetStart, &QPushButton::clicked, this, [this] { cmdSetStart_Click(); });
  connect(cmdSetEnd, &QPushButton::clicked, this, [this] { cmdSetEnd_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdReportSetup, &QPushButton::clicked, this, [this] { cmdReportSetup_Click(); });
}

void frmListAlpha::cmdSetStart_Click() {
  AskCriteria(ctx_, this, true);
}
void frmListAlpha::cmdSetEnd_Click() {
  AskCriteria(ctx_, this, false);
}
void frmListAlpha::cmdOK_Click() { Carry(ListAlphaRules::Ok(ctx_.st, keys_, cboKeyFields->currentIndex())); }

// ---- frmSearch

frmSearch::frmSearch(ReportContext ctx, QWidget* parent) : ReportDialog(ctx, "frmSearch", "Search", parent) {
  Ui::frmSearch ui;
  ui.setupUi(this);
  // The rows are built from the search criteria in the state, limited by SearchRules::kLastLine.
  rows = new LineRows(CriteriaRows(ctx_.st, ctx_.st.SearchCriteria, ctx_.st.SearchCriteriaCount, SearchRules::kLastLine),
                      MaxCharPx(ctx_, *this), ui.rowsHost);
  ui.layRows->addWidget(rows);
  optAlpha = ui.optAlpha;
  optSequential = ui.optSequential;
  cboKeyFields = ui.cboKeyFields;
  lblExplain = ui.lblExplain;
  lblExplain->setText(SearchRules::ExplanatoryText());
  cmdSetStart = ui.cmdSetStart;
  cmdSetEnd = ui.cmdSetEnd;
  cmdClear = ui.cmdClear;
  cmdStartSearch = ui.cmdStartSearch;
  cmdCancel = ui.cmdCancel;
  cmdReportSetup = ui.cmdReportSetup;

  keys_ = KeyedLinesOf(ctx_.st);
  for (const KeyedLine& k : keys_.Items) cboKeyFields->addItem(plat::FromAnsi(k.Text), k.Line);
  if (keys_.Selected >= 0) cboKeyFields->setCurrentIndex(keys_.Selected);
  // Loaded after the combo is filled, because the alpha choice depends on the keyed lines.
  const SearchLoad l = SearchRules::Load(ctx_.st, keys_);
  optAlpha->setEnabled(l.AlphaEnabled);
  (l.AlphaSelected ? optAlpha : optSequential)->setChecked(true);
  // Runs after the radio button is set so the key controls and the red mark match the chosen kind.
  ApplyKind(l.AlphaSelected);
  for (QLineEdit* b : rows->txtFieldData)
    if (!b->isHidden() && !firstBox_) firstBox_ = b;

  connect(optAlpha, &QRadioButton::clicked, this, [this] { optAlpha_Click(); });
  connect(optSequential, &QRadioButton::clicked, this, [this] { optSequential_Click(); });
  // activated fires only on user choices, so the setCurrentIndex call above does not run this
  // handler.
  connect(cboKeyFields, &QComboBox::activated, this, [this] { cboKeyFields_Click(); });
  connect(cmdSetStart, &QPushButton::clicked, this, [this] { cmdSetStart_Click(); });
  connect(cmdSetEnd, &QPushButton::clicked, this, [this] { cmdSetEnd_Click(); });
  connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
  connect(cmdStartSearch, &QPushButton::clicked, this, [this] { cmdStartSearch_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdReportSetup, &QPushButton::clicked, this, [this] { cmdReportSetup_Click(); });
}

int frmSearch::KeyLine() const {
  // Returns the selected item's line number, or -1 when the combo is empty or nothing is selected.
  return cboKeyFields->count() > 0 && cboKeyFields->currentIndex() >= 0 ? cboKeyFields->currentData().toInt() : -1;
}

void frmSearch::ApplyKind(bool alpha) {
  cmdSetStart->setEnabled(alpha);
  cmdSetEnd->setEnabled(alpha);
  cboKeyFields->setEnabled(alpha);
  // In sequential mode the key controls are disabled and no row is marked red.
  rows->MarkKeyLine(alpha ? KeyLine() : -1);
}

void frmSearch::optAlpha_Click() {
  // Checking the button here keeps direct calls from tests in step with a real click.
  optAlpha->setChecked(true);
  ApplyKind(true);
}
void frmSearch::optSequential_Click() {
  optSequential->setChecked(true);
  ApplyKind(false);
}
// This marks the key row even if sequential mode is active; a real click cannot happen then,
// because the combo is disabled.
void frmSearch::cboKeyFields_Click() { rows->MarkKeyLine(KeyLine()); }
void frmSearch::cmdSetStart_Click() {
  AskCriteria(ctx_, this, true);
}
void frmSearch::cmdSetEnd_Click() {
  AskCriteria(ctx_, this, false);
}
void frmSearch::cmdClear_Click() {
  // Only visible boxes are cleared; hidden boxes already count as empty in Texts().
  for (QLineEdit* b : rows->txtFieldData)
    if (!b->isHidden()) b->clear();
}
void frmSearch::cmdStartSearch_Click() {
  // The alpha flag and key line go along even in sequential mode, where KeyLine still reads the
  // disabled combo.
  Carry(SearchRules::StartSearch(ctx_.st, rows->Texts(), optAlpha->isChecked(), KeyLine()));
}

// ---- frmCriteria

frmCriteria::frmCriteria(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmCriteria", QString::fromStdString(CriteriaRules::Caption(ctx.st.CriteriaMode)), parent) {
  auto* v = new QVBoxLayout(this);
  // The caption comes from the state's CriteriaMode, and the rows from CriteriaRules::Load.
  rows = new LineRows(CriteriaRules::Load(ctx_.st), MaxCharPx(ctx_, *this), this);
  // -2 matches no row position, so the criteria rows get no red key mark.
  rows->MarkKeyLine(-2);
  v->addWidget(rows);
  cmdOK = Button("cmdOK", "&OK");
  cmdOK->setDefault(true);
  cmdCancel = Button("cmdCancel", "&Cancel");
  auto* h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(cmdOK);
  h->addWidget(cmdCancel);
  v->addLayout(h);
  for (QLineEdit* b : rows->txtFieldData)
    if (!b->isHidden() && !firstBox_) firstBox_ = b;
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmCriteria::cmdOK_Click() { Carry(CriteriaRules::Ok(ctx_.st, rows->Texts())); }

// ---- frmGlobalSearch

frmGlobalSearch::frmGlobalSearch(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmGlobalSearch", "Global Search", parent) {
  auto* v = new QVBoxLayout(this);
  QLabel* lblSearchFor = Label(this, "Search for:");
  v->addWidget(lblSearchFor);
  // The search text is limited to 255 characters.
  txtGlobalString = Box(this, "txtGlobalString", 255);
  lblSearchFor->setBuddy(txtGlobalString);
  txtGlobalString->setMinimumWidth(320);
  v->addWidget(txtGlobalString);
  chkCaseSensitive = new QCheckBox("Case Sensiti&ve", this);
  chkCaseSensitive->setObjectName("chkCaseSensitive");
  v->addWidget(chkCaseSensitive);
  cmdOK = Button("cmdOK", "&OK");
  cmdOK->setDefault(true);
  cmdCancel = Button("cmdCancel", "&Cancel");
  cmdReportSetup = Button("cmdReportSetup", "&Report Setup");
  auto* h = new QHBoxLayout;
  h->addWidget(cmdOK);
  h->addWidget(cmdCancel);
  h->addWidget(cmdReportSetup);
  v->addLayout(h);
  txtGlobalString->setText(plat::FromAnsi(ctx_.st.SearchText));
  // Only the stored value -1 checks the box; any other value leaves it clear.
  chkCaseSensitive->setChecked(ctx_.st.CaseSensitive == -1);
  firstBox_ = txtGlobalString;
  connect(chkCaseSensitive, &QCheckBox::clicked, this, [this] { chkCaseSensitive_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  connect(cmdReportSetup, &QPushButton::clicked, this, [this] { cmdReportSetup_Click(); });
}

// The case choice is handed to the rules at click time rather than when OK is pressed.
void frmGlobalSearch::chkCaseSensitive_Click() { GlobalSearchRules::CaseChanged(ctx_.st, chkCaseSensitive->isChecked()); }
void frmGlobalSearch::cmdOK_Click() { Carry(GlobalSearchRules::Ok(ctx_.st, plat::ToAnsi(txtGlobalString->text()))); }

// ---- frmSearchReplace

frmSearchReplace::frmSearchReplace(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmSearchReplace", "Search and Replace", parent) {
  Ui::frmSearchReplace ui;
  ui.setupUi(this);
  txtSearch = ui.txtSearch;
  txtReplace = ui.txtReplace;
  txtStart = ui.txtStart;
  DigitsOnly(txtStart);
  optField = ui.optField;
  optGlobal = ui.optGlobal;
  cboFields = ui.cboFields;
  cmdOK = ui.cmdOK;
  cmdCancel = ui.cmdCancel;
  txtSearch->setText(plat::FromAnsi(ctx_.st.SearchText));
  const std::vector<std::string> items = SearchReplaceRules::FieldItems(ctx_.st);
  // Item data is the list position, and the OK handler passes currentIndex, which is that same
  // number.
  for (size_t i = 0; i < items.size(); ++i) cboFields->addItem(plat::FromAnsi(items[i]), int(i));
  // With an empty item list this index is -1.
  cboFields->setCurrentIndex(0);
  optField->setChecked(true);
  // The start position defaults to "1" on every open and accepts digits only.
  txtStart->setText("1");
  firstBox_ = txtSearch;
  connect(optField, &QRadioButton::clicked, this, [this] { optField_Click(); });
  connect(optGlobal, &QRadioButton::clicked, this, [this] { optGlobal_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmSearchReplace::optField_Click() {
  optField->setChecked(true);
  cboFields->setEnabled(true);
}
void frmSearchReplace::optGlobal_Click() {
  optGlobal->setChecked(true);
  cboFields->setEnabled(false);
}
void frmSearchReplace::cmdOK_Click() {
  Carry(SearchReplaceRules::Ok(ctx_.st, plat::ToAnsi(txtSearch->text()), plat::ToAnsi(txtReplace->text()),
                               cboFields->currentIndex(), optGlobal->isChecked(), plat::ToAnsi(txtStart->text())));
}

// ---- frmReportDest

frmReportDest::frmReportDest(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmReportDest", "Select Report Options", parent) {
  Ui::frmReportDest ui;
  ui.setupUi(this);
  fraDest = ui.fraDest;
  fraPaper = ui.fraPaper;
  fraFormat = ui.fraFormat;
  // Each button's position in the vector is the Dest value it stands for, and likewise for
  // optPaper below.
  optDest = {ui.optDest_0, ui.optDest_1, ui.optDest_2, ui.optDest_3, ui.optDest_4};
  optPaper = {ui.optPaper_0, ui.optPaper_1, ui.optPaper_2};
  lblPaperNote = ui.lblPaperNote;
  chkPrintMemos = ui.chkPrintMemos;
  chkPrintImages = ui.chkPrintImages;
  chkDashed = ui.chkDashed;
  chkColHeadings = ui.chkColHeadings;
  chkLockTop = ui.chkLockTop;
  chkNoSpace = ui.chkNoSpace;
  chkPageNumbers = ui.chkPageNumbers;
  chkSingleListing = ui.chkSingleListing;
  // Kept for its object name but never shown, and Options() does not read it.
  chkSingleListing->hide();
  lstZoom = ui.lstZoom;
  // Zoom rows follow ZoomList's order, so ZoomIndex is a row position here.
  for (int16_t z : ReportDestRules::ZoomList()) lstZoom->addItem(QString("%1%").arg(z));
  txtQVWidth = ui.txtQVWidth;
  txtTopMargin = ui.txtTopMargin;
  DigitsOnly(txtQVWidth);
  DigitsOnly(txtTopMargin);
  cmdFonts = ui.cmdFonts;
  cmdOK = ui.cmdOK;
  cmdCancel = ui.cmdCancel;

  const ReportDestLoad l = ReportDestRules::Load(ctx_.st);
  const ReportOptions& o = l.Options;
  // Without file output, destinations 1 and 3 cannot be chosen.
  if (!l.FileOutput) {
    optDest[1]->setEnabled(false);
    optDest[3]->setEnabled(false);
  }
  // A value out of range leaves every destination button unchecked.
  if (o.Dest >= 0 && o.Dest < 5) optDest[size_t(o.Dest)]->setChecked(true);
  if (o.Paper >= 0 && o.Paper < 3) optPaper[size_t(o.Paper)]->setChecked(true);
  chkPrintMemos->setChecked(o.PrintMemos);
  chkPrintImages->setChecked(o.PrintImages);
  chkDashed->setChecked(o.Dashed);
  chkColHeadings->setChecked(o.ColHeadings);
  chkLockTop->setChecked(o.LockTop);
  chkNoSpace->setChecked(o.NoSpace);
  // NoSpace is usable only while LockTop is on; chkLockTop_Click keeps that rule after load.
  chkNoSpace->setEnabled(o.LockTop);
  chkPageNumbers->setChecked(o.PageNumbers);
  if (o.ZoomIndex >= 0) lstZoom->setCurrentRow(o.ZoomIndex);
  txtQVWidth->setText(QString::fromStdString(o.QVWidth));
  txtTopMargin->setText(QString::fromStdString(o.TopMargin));
  // View-only mode disables the option frames, which disables their children, plus Fonts and OK.
  // The numeric boxes become read-only, and Cancel turns default so Enter leaves without saving.
  if (l.ViewOnly) {
    for (QWidget* w : {static_cast<QWidget*>(fraDest), static_cast<QWidget*>(fraPaper),
                       static_cast<QWidget*>(fraFormat), static_cast<QWidget*>(cmdFonts), static_cast<QWidget*>(cmdOK)})
      w->setEnabled(false);
    SetReadOnly(*txtQVWidth);
    SetReadOnly(*txtTopMargin);
    cmdCancel->setDefault(true);
  }
  connect(chkLockTop, &QCheckBox::clicked, this, [this] { chkLockTop_Click(); });
  connect(cmdFonts, &QPushButton::clicked, this, [this] { cmdFonts_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmReportDest::chkLockTop_Click() {
  // Turning LockTop off also clears NoSpace, so a disabled NoSpace is never left checked.
  if (!chkLockTop->isChecked()) chkNoSpace->setChecked(false);
  chkNoSpace->setEnabled(chkLockTop->isChecked());
}

void frmReportDest::cmdFonts_Click() {
  // Choosing a font needs the start-up state, so without it the button does nothing.
  if (!ctx_.ss) return;
  ChoosePrinterFont(ctx_.st, *ctx_.ss, nullptr);
}

ReportOptions frmReportDest::Options() const {
  ReportOptions o;
  for (size_t i = 0; i < optDest.size(); ++i)
    if (optDest[i]->isChecked()) o.Dest = int16_t(i);
  for (size_t i = 0; i < optPaper.size(); ++i)
    if (optPaper[i]->isChecked()) o.Paper = int16_t(i);
  o.PrintMemos = chkPrintMemos->isChecked();
  o.PrintImages = chkPrintImages->isChecked();
  o.Dashed = chkDashed->isChecked();
  o.ColHeadings = chkColHeadings->isChecked();
  o.LockTop = chkLockTop->isChecked();
  o.NoSpace = chkNoSpace->isChecked();
  o.PageNumbers = chkPageNumbers->isChecked();
  // -1 when the list has no current item or that item is not selected.
  o.ZoomIndex = lstZoom->currentItem() && lstZoom->currentItem()->isSelected() ? lstZoom->currentRow() : -1;
  o.QVWidth = plat::ToAnsi(txtQVWidth->text());
  o.TopMargin = plat::ToAnsi(txtTopMargin->text());
  return o;
}

void frmReportDest::cmdOK_Click() {
  // Handlers are public and may be called directly, so the disabled OK of view-only mode is
  // checked here too.
  if (!cmdOK->isEnabled()) return;
  Carry(ReportDestRules::Ok(ctx_.st, Options(), ctx_.main));
}

// ---- frmRTitle

frmRTitle::frmRTitle(ReportContext ctx, QWidget* parent) : ReportDialog(ctx, "frmRTitle", "Report Title", parent) {
  auto* v = new QVBoxLayout(this);
  lblTitle = Label(this, "Enter Report Title:", "lblTitle");
  v->addWidget(lblTitle);
  txtRptTitle = Box(this, "txtRptTitle", RTitleRules::kMaxLength);
  txtRptTitle->setMinimumWidth(380);
  v->addWidget(txtRptTitle);
  cmdOK = Button("cmdOK", "&OK");
  cmdOK->setToolTip("Use the above as the report title");
  cmdNoTitle = Button("cmdNoTitle", "&No Title");
  cmdNoTitle->setToolTip("Print report without a title");
  cmdCancel = Button("cmdCancel", "&Cancel");
  cmdCancel->setToolTip("Exit without printing a report");
  // Cancel is the default button too: Enter and Escape both cancel.
  cmdCancel->setDefault(true);
  auto* h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(cmdOK);
  h->addWidget(cmdNoTitle);
  h->addWidget(cmdCancel);
  v->addLayout(h);
  firstBox_ = txtRptTitle;
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdNoTitle, &QPushButton::clicked, this, [this] { cmdNoTitle_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmRTitle::cmdOK_Click() {
  // When the rules reject the text, the dialog stays open.
  if (!RTitleRules::Ok(plat::ToAnsi(txtRptTitle->text()), Tag)) return;
  Close(true);
}
void frmRTitle::cmdNoTitle_Click() {
  // The rules record the no-title choice in Tag, and the dialog then closes accepted.
  RTitleRules::NoTitle(Tag);
  Close(true);
}
void frmRTitle::cmdCancel_Click() {
  // Cancel also goes through the rules with Tag before closing not accepted; Escape reaches here
  // through reject().
  RTitleRules::Cancel(Tag);
  Close(false);
}

// ---- frmPrintReport

frmPrintReport::frmPrintReport(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmPrintReport", "Print Report", parent) {
  auto* v = new QVBoxLayout(this);
  for (const PrintChoiceButton& b : PrintReportButtons(ctx_.main)) {
    QPushButton* p = Button(QString::fromStdString(b.Name), plat::FromAnsi(b.Caption));
    p->setVisible(b.Visible);
    p->setMinimumWidth(200);
    if (!b.Visible) p->hide();
    v->addWidget(p);
    const int tag = b.Tag;
    // Each button's tag is captured by value, so a click reports its own tag.
    connect(p, &QPushButton::clicked, this, [this, tag] { Choose(tag); });
    Buttons.push_back(p);
  }
  // Tag 0 means no choice; Escape and the close box lead to Choose(0).
  Tag = 0;
}

void frmPrintReport::Choose(int tag) {
  Tag = tag;
  // Only a non-zero tag counts as accepted.
  Close(tag != 0);
}

// ---- frmSortSetup

frmSortSetup::frmSortSetup(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmSortSetup", "Sort Setup", parent) {
  Ui::frmSortSetup ui;
  ui.setupUi(this);
  cboFieldName = ui.cboFieldName;
  cmdAdd = ui.cmdAdd;
  cmdRemove = ui.cmdRemove;
  cmdClearAll = ui.cmdClearAll;
  staircase = ui.staircase;
  // Leaves room for nine rows of text height plus 3 pixels each, plus 12: a 16-pixel font gives 9
  // * 19 + 12 = 183 pixels.
  staircase->setMinimumHeight(9 * (fontMetrics().height() + 3) + 12);
  lblNote = ui.lblNote;
  lblNote->setText(SortSetupRules::Note());
  cmdOK = ui.cmdOK;
  cmdCancel = ui.cmdCancel;
  // The rules are loaded before the combo is filled from their Items, and each item stores its
  // line number as data.
  Rules.Load(ctx_.st);
  for (const SortSetupRules::Item& i : Rules.Items) cboFieldName->addItem(plat::FromAnsi(i.Name), i.Line);
  if (cboFieldName->count() > 0) cboFieldName->setCurrentIndex(0);
  ShowLevels();
  connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
  connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
  connect(cmdClearAll, &QPushButton::clicked, this, [this] { cmdClearAll_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmSortSetup::ShowLevels() {
  // Every change rebuilds the staircase, so the old labels and arrows are deleted before the
  // vectors are cleared.
  for (QLabel* l : lblLevel) delete l;
  for (QLabel* a : imgArrow) delete a;
  lblLevel.clear();
  imgArrow.clear();
  const int lh = fontMetrics().height();
  for (size_t i = 0; i < Rules.Levels.size(); ++i) {
    auto* l = new QLabel(plat::FromAnsi(Rules.LevelName(i)), staircase);
    l->setObjectName(QString("lblLevel_%1").arg(i));
    // Level i sits at x = i*40 + 4 and y = i*(lh + 3) + 4; with lh = 16, level 2 goes to (84, 42).
    l->move(int(i) * 40 + 4, int(i) * (lh + 3) + 4);
    l->adjustSize();
    l->show();
    if (i > 0) {
      // The arrow runs from the level above down to this one.
      auto* a = new QLabel(QString::fromUtf8("\u21b3"), staircase);
      a->setObjectName(QString("imgArrow_%1").arg(i));
      // The arrow starts under the level above: for i = 2 it is at (47, 42), and the level's label
      // then moves right by 10 to (94, 42).
      a->move(int(i - 1) * 40 + 4 + 3, int(i) * (lh + 3) + 4);
      a->adjustSize();
      a->show();
      imgArrow.push_back(a);
      l->move(l->x() + 10, l->y());
    }
    lblLevel.push_back(l);
  }
  // Remove is possible only while at least one level exists.
  cmdRemove->setEnabled(!Rules.Levels.empty());
}

void frmSortSetup::cmdAdd_Click() {
  // Nothing is added while the combo has no selection.
  if (cboFieldName->currentIndex() < 0) return;
  // The rules receive the field's line number, and the staircase is redrawn only when they report
  // an addition.
  if (Rules.Add(cboFieldName->currentData().toInt())) ShowLevels();
}
void frmSortSetup::cmdRemove_Click() {
  // The staircase is redrawn after every removal, which also updates the Remove button.
  Rules.Remove();
  ShowLevels();
}
void frmSortSetup::cmdClearAll_Click() {
  Rules.ClearAll();
  ShowLevels();
}
void frmSortSetup::cmdOK_Click() {
  // The chosen levels are written to the state only here; Cancel instead calls Rules.Cancel.
  Rules.Ok(ctx_.st);
  Close(true);
}
void frmSortSetup::cmdCancel_Click() {
  Rules.Cancel();
  Close(false);
}

}  // namespace qiv
