/*
 * Edits each line's name and width through CatSetupRules. The constructor finds every line's radio
 * button, name box, width box and formula label by name, and each edit goes to the rules first and
 * is then shown back. Selecting a line, by its button or by entering either of its boxes, updates
 * the key and sum boxes and the sample panel. The panel's width is the rules' twips converted to
 * pixels at the screen's DPI. The key and sum marks and the sunken frames are painted by hand.
 */
#include "frmCatSetup.h"

#include "frmEditFormula.h"

#include "FormUtils.h"
#include "forms/Prompts.h"
#include "ui_frmCatSetup.h"

#include "platform/QtUi.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

// Q_INIT_RESOURCE must be called outside any namespace, hence this helper; it makes the :/qiv
// pictures painted below available.
static void InitSetupResources() { Q_INIT_RESOURCE(mainwindow); }

namespace qiv {

frmCatSetup::frmCatSetup(CatalogState& st, int aveCharWidthTw, QWidget* parent)
    : QDialog(parent), st_(st), ui_(new Ui::frmCatSetup), rules_(st), aveCharWidthTw_(aveCharWidthTw) {
  InitSetupResources();
  ui_->setupUi(this);
  for (int i = 0; i < kLineCount; ++i) {
    optField[size_t(i)] = LineWidget<QRadioButton>(*this, "optField", i);
    txtFieldName[size_t(i)] = LineWidget<QLineEdit>(*this, "txtFieldName", i);
    txtFieldLength[size_t(i)] = LineWidget<QLineEdit>(*this, "txtFieldLength", i);
    lblFormula[size_t(i)] = LineWidget<QLabel>(*this, "lblFormula", i);
  }
  // Tab order: each name box, then its width box, line by line (the .ui
  // names each box for its line, having no caption of its own).
  for (int i = 0; i < kLineCount; ++i) {
    // The chain runs name, width, next name; the last width box gets no successor here.
    QWidget::setTabOrder(txtFieldName[size_t(i)], txtFieldLength[size_t(i)]);
    if (i + 1 < kLineCount) QWidget::setTabOrder(txtFieldLength[size_t(i)], txtFieldName[size_t(i + 1)]);
    connect(optField[size_t(i)], &QRadioButton::clicked, this, [this, i] { optField_Click(i); });
    connect(txtFieldLength[size_t(i)], &QLineEdit::textEdited, this, [this, i] { txtFieldLength_Change(i); });
    connect(txtFieldName[size_t(i)], &QLineEdit::textEdited, this, [this, i] { txtFieldName_Change(i); });
    // The filter selects a line when either box gains focus, and handles Enter and width keys.
    txtFieldName[size_t(i)]->installEventFilter(this);
    txtFieldLength[size_t(i)]->installEventFilter(this);
  }
  connect(ui_->optKey, &QCheckBox::clicked, this, [this] { optKey_Click(); });
  connect(ui_->optSum, &QCheckBox::clicked, this, [this] { optSum_Click(); });
  connect(ui_->cmdEditFormula, &QPushButton::clicked, this, [this] { cmdEditFormula_Click(); });
  connect(ui_->cmdRemoveFormula, &QPushButton::clicked, this, [this] { cmdRemoveFormula_Click(); });
  connect(ui_->cmdAddLength, &QPushButton::clicked, this, [this] { cmdAddLength_Click(); });
  connect(ui_->cmdSubtractLength, &QPushButton::clicked, this, [this] { cmdSubtractLength_Click(); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  // 1440 twips per inch: at 96 DPI a pixel is 15 twips. Without a screen the member keeps its
  // initial value.
  if (QScreen* s = screen()) twipsPerPixel_ = 1440.0 / s->logicalDotsPerInchX();
  Form_Load();
}

frmCatSetup::~frmCatSetup() = default;

void frmCatSetup::Form_Load() {
  PointerBusy();
  rules_.Load();
  // While showing_ is set, txtFieldLength_Change ignores the box.
  showing_ = true;
  for (int i = 0; i < kLineCount; ++i) {
    txtFieldName[size_t(i)]->setText(plat::FromAnsi(rules_.Names[size_t(i)]));
    txtFieldLength[size_t(i)]->setText(plat::Q(rules_.Widths[size_t(i)]));
    ShowFormula(i);
  }
  showing_ = false;
  ShowSelection();
  CenterForm(*this);
  PointerDefault();
}

void frmCatSetup::ShowSelection() {
  optField[size_t(rules_.Selected)]->setChecked(true);
  ui_->optKey->setChecked(rules_.KeyOn);
  ui_->optSum->setChecked(rules_.SumOn);
  ShowSample();
  update();
}

void frmCatSetup::ShowSample() {
  // At 15 twips per pixel, 1500 twips give 100 pixels; zero or less hides the panel.
  const int tw = rules_.SampleWidthTw(aveCharWidthTw_);
  const int px = int(std::lround(tw / twipsPerPixel_));
  ui_->panSample->setFixedWidth(std::max(px, 0));
  ui_->panSample->setVisible(px > 0);
}

void frmCatSetup::optField_Click(int i) {
  PointerBusy();
  rules_.SelectLine(i);
  ShowSelection();
  PointerDefault();
}

void frmCatSetup::optKey_Click() {
  rules_.SetKey(ui_->optKey->isChecked());
  // The box is set back from KeyOn, since the rules may refuse the change.
  ui_->optKey->setChecked(rules_.KeyOn);
  update();
}

void frmCatSetup::optSum_Click() {
  rules_.SetSum(ui_->optSum->isChecked());
  update();
}

void frmCatSetup::txtFieldName_Change(int i) {
  rules_.Names[size_t(i)] = plat::ToAnsi(txtFieldName[size_t(i)]->text());
  // Every line's formula label is rebuilt, not only line i's.
  for (int l = 0; l < kLineCount; ++l) ShowFormula(l);
}

void frmCatSetup::txtFieldLength_Change(int i) {
  if (showing_) return;
  // WidthChanged returns the text the box should hold. It is written back only when it differs, so
  // an accepted keystroke leaves the cursor where it is.
  const std::string now = rules_.WidthChanged(i, txtFieldLength[size_t(i)]->text().toStdString());
  if (plat::Q(now) != txtFieldLength[size_t(i)]->text()) txtFieldLength[size_t(i)]->setText(plat::Q(now));
  if (i == rules_.Selected) ShowSample();
}

void frmCatSetup::cmdAddLength_Click() {
  rules_.AddLength();
  txtFieldLength[size_t(rules_.Selected)]->setText(plat::Q(rules_.Widths[size_t(rules_.Selected)]));
  ShowSample();
}

void frmCatSetup::cmdSubtractLength_Click() {
  rules_.SubtractLength();
  txtFieldLength[size_t(rules_.Selected)]->setText(plat::Q(rules_.Widths[size_t(rules_.Selected)]));
  ShowSample();
}

void frmCatSetup::ShowFormula(int i) {
  const std::string text = rules_.FormulaLabel(i);
  lblFormula[size_t(i)]->setText(plat::FromAnsi(text));
  lblFormula[size_t(i)]->setVisible(!text.empty());
}

void frmCatSetup::cmdEditFormula_Click() {
  // The editor opens only when the rules agree; afterwards the selected line's label shows the
  // result.
  if (!rules_.BeginEditFormula()) return;
  frmEditFormula f(st_, rules_, this);
  plat::ShowModal(f);
  ShowFormula(rules_.Selected);
}

void frmCatSetup::cmdRemoveFormula_Click() {
  rules_.RemoveFormula();
  ShowFormula(rules_.Selected);
}

void frmCatSetup::cmdOK_Click() {
  // A refused Ok leaves the window open.
  if (rules_.Ok()) done(QDialog::Accepted);
}

void frmCatSetup::cmdCancel_Click() { done(QDialog::Rejected); }

void frmCatSetup::reject() { cmdCancel_Click(); }

QPoint frmCatSetup::KeyMarkAt(int i) const {
  // The key mark sits 2400 twips from the left (160 pixels at 15 twips per pixel), level with the
  // line's name box. The sum mark sits at 2700 twips (180 pixels).
  return {int(std::lround(2400 / twipsPerPixel_)), txtFieldName[size_t(i)]->y()};
}
QPoint frmCatSetup::SumMarkAt(int i) const {
  return {int(std::lround(2700 / twipsPerPixel_)), txtFieldName[size_t(i)]->y()};
}

void frmCatSetup::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  QPainter p(this);
  for (int i = 0; i < kLineCount; ++i) {
    DrawSunkenFrame(p, txtFieldName[size_t(i)]->geometry());
    DrawSunkenFrame(p, txtFieldLength[size_t(i)]->geometry());
  }
  // Loaded once, at the first paint, and kept for every later one.
  static const QPixmap key(":/qiv/picKey.png"), sum(":/qiv/picSum.png");
  for (int i = 0; i < kLineCount; ++i) {
    if (rules_.KeyShown[size_t(i)]) p.drawPixmap(QRect(KeyMarkAt(i), QSize(16, 16)), key);
    if (rules_.SumShown[size_t(i)]) p.drawPixmap(QRect(SumMarkAt(i), QSize(16, 16)), sum);
  }
}

bool frmCatSetup::eventFilter(QObject* obj, QEvent* e) {
  for (int i = 0; i < kLineCount; ++i) {
    const bool name = obj == txtFieldName[size_t(i)], width = obj == txtFieldLength[size_t(i)];
    if (!name && !width) continue;
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress) {
      // The line is selected before the box handles the event, which then proceeds.
      if (rules_.Selected != i) optField_Click(i);
      return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter moves from a name box to its width box, and from a width box to the next line's name
    // box. The last line wraps to the first, since (last + 1) % kLineCount is 0. The key is
    // consumed.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (name) txtFieldLength[size_t(i)]->setFocus();
      else txtFieldName[size_t((i + 1) % kLineCount)]->setFocus();
      return true;
    }
    // Name boxes, keys without text such as arrows, and Tab pass untouched.
    if (!width || k->text().isEmpty() || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) return false;
    // Backspace counts as character 8 for the check; Delete always passes.
    const char32_t ch = k->key() == Qt::Key_Backspace ? 8 : char32_t(k->text().at(0).unicode());
    if (k->key() == Qt::Key_Delete || CatSetupRules::WidthKeyAccepted(ch)) return false;
    // Any other character in a width box beeps and is swallowed.
    plat::Ui().Beep();
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

}  // namespace qiv
