/*
 * Drives the line-map rows shared by the copy and export forms. Build finds each line's radio
 * button and four labels by name, fills them from the LineMapRules and wires the buttons and the
 * field box to the handlers. A click on a row selects it in the rules. A choice in cboFieldName
 * asks the rules for an exchange and redraws the rows it touched. The derived form supplies
 * cmdOK_Click and may supply ShowCopyBoxes.
 */
#include "LineMapForm.h"

#include "FormUtils.h"

#include "platform/QtUi.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace qiv {

namespace {
// A row's two target labels are red when rules_.Red says so, grey otherwise.
const char* kRed = "background-color: rgb(255, 0, 0); color: white;";
const char* kGrey = "background-color: rgb(128, 128, 128); color: white;";
}  // namespace

// Builds no widgets: Build runs later, once the .ui widgets it looks up by name exist.
LineMapForm::LineMapForm(CatalogState& st, bool exportMap, QWidget* parent)
    : QDialog(parent), st_(st), rules_(exportMap) {}

void LineMapForm::Build() {
  PointerBusy();
  for (int i = 0; i < kLineCount; ++i) {
    optCopyFrom_[size_t(i)] = LineWidget<QRadioButton>(*this, "optCopyFrom", i);
    lblCopyFrom_[size_t(i)] = LineWidget<QLabel>(*this, "lblCopyFrom", i);
    lblCopyFromLen_[size_t(i)] = LineWidget<QLabel>(*this, "lblCopyFromLen", i);
    lblCopyTo_[size_t(i)] = LineWidget<QLabel>(*this, "lblCopyTo", i);
    lblCopyToLen_[size_t(i)] = LineWidget<QLabel>(*this, "lblCopyToLen", i);
    // i is captured by value so each button reports its own row.
    connect(optCopyFrom_[size_t(i)], &QRadioButton::clicked, this, [this, i] { optCopyFrom_Click(i); });
  }
  Child<QLabel>("lblName1")->setText(plat::FromAnsi(st_.Copy.Source));
  Child<QLabel>("lblName2")->setText(plat::FromAnsi(st_.Copy.Target));
  auto* cboFieldName = Child<QComboBox>("cboFieldName");
  for (const std::string& n : rules_.FieldNames()) cboFieldName->addItem(plat::FromAnsi(n));
  for (int i = 0; i < kLineCount; ++i) ShowRow(i);
  optCopyFrom_[0]->setChecked(true);
  cboFieldName->setCurrentIndex(0);
  // activated fires only on a person's choice, so the setCurrentIndex(0) above starts no exchange.
  connect(cboFieldName, &QComboBox::activated, this, [this](int item) { cboFieldName_Click(item); });
  connect(Child<QPushButton>("cmdOK"), &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(Child<QPushButton>("cmdCancel"), &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
  PointerDefault();
}

void LineMapForm::ShowRow(int row) {
  const size_t r = size_t(row);
  lblCopyFrom_[r]->setText(plat::FromAnsi(rules_.FromName(row)));
  lblCopyFromLen_[r]->setText(plat::Q(rules_.FromLen(row)));
  lblCopyTo_[r]->setText(plat::FromAnsi(rules_.ToName(row)));
  lblCopyToLen_[r]->setText(plat::Q(rules_.ToLen(row)));
  const char* style = rules_.Red(row) ? kRed : kGrey;
  lblCopyTo_[r]->setStyleSheet(style);
  lblCopyToLen_[r]->setStyleSheet(style);
}

void LineMapForm::optCopyFrom_Click(int row) {
  rules_.SelectRow(row);
  // The button is checked here too, for calls that do not come from a click.
  optCopyFrom_[size_t(row)]->setChecked(true);
}

void LineMapForm::cboFieldName_Click(int item) {
  PointerBusy();
  // Rows are redrawn only when Choose returns a row (0 or more): the selected one and that other
  // one. The copy boxes follow in either case.
  const int other = rules_.Choose(item);
  if (other >= 0) {
    ShowRow(rules_.Selected);
    ShowRow(other);
  }
  ShowCopyBoxes();
  PointerDefault();
}

void LineMapForm::cmdCancel_Click() { done(QDialog::Rejected); }

}  // namespace qiv
