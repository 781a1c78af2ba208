#include "LineMapForm.h"

#include "frmConfigExport.h"

#include "FormUtils.h"

#include "platform/QtUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace qiv {

namespace {
template <class W> W* CloneAt(W* proto, const QString& name, int dy) {
  auto* w = new W(proto->parentWidget());
  w->setObjectName(name);
  w->setGeometry(proto->geometry().translated(0, dy));
  return w;
}
const char* kRed = "background-color: rgb(255, 0, 0); color: white;";
const char* kGrey = "background-color: rgb(128, 128, 128); color: white;";
}  // namespace

LineMapForm::LineMapForm(CatalogState& st, bool exportMap, QWidget* parent)
    : QDialog(parent), st_(st), rules_(exportMap) {}

void LineMapForm::Build() {
  PointerBusy();
  const int step = lblCopyFrom[0]->height() + 3;
  for (int i = 1; i < kLineCount; ++i) {
    optCopyFrom[size_t(i)] = CloneAt(optCopyFrom[0], QString("optCopyFrom_%1").arg(i), i * step);
    lblCopyFrom[size_t(i)] = CloneAt(lblCopyFrom[0], QString("lblCopyFrom_%1").arg(i), i * step);
    lblCopyFromLen[size_t(i)] = CloneAt(lblCopyFromLen[0], QString("lblCopyFromLen_%1").arg(i), i * step);
    lblCopyTo[size_t(i)] = CloneAt(lblCopyTo[0], QString("lblCopyTo_%1").arg(i), i * step);
    lblCopyToLen[size_t(i)] = CloneAt(lblCopyToLen[0], QString("lblCopyToLen_%1").arg(i), i * step);
  }
  for (int i = 0; i < kLineCount; ++i) {
    connect(optCopyFrom[size_t(i)], &QRadioButton::clicked, this, [this, i] { optCopyFrom_Click(i); });
    for (QLabel* l : {lblCopyFrom[size_t(i)], lblCopyFromLen[size_t(i)], lblCopyTo[size_t(i)], lblCopyToLen[size_t(i)]})
      l->setIndent(3);
  }
  lblName1->setText(plat::FromAnsi(st_.CopySource));
  lblName2->setText(plat::FromAnsi(st_.CopyTarget));
  for (const std::string& n : rules_.FieldNames()) cboFieldName->addItem(plat::FromAnsi(n));
  for (int i = 0; i < kLineCount; ++i) ShowRow(i);
  optCopyFrom[0]->setChecked(true);
  cboFieldName->setCurrentIndex(0);
  connect(cboFieldName, &QComboBox::activated, this, [this](int item) { cboFieldName_Click(item); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
  PointerDefault();
}

void LineMapForm::ShowRow(int row) {
  const size_t r = size_t(row);
  lblCopyFrom[r]->setText(plat::FromAnsi(rules_.FromName(row)));
  lblCopyFromLen[r]->setText(plat::Q(rules_.FromLen(row)));
  lblCopyTo[r]->setText(plat::FromAnsi(rules_.ToName(row)));
  lblCopyToLen[r]->setText(plat::Q(rules_.ToLen(row)));
  const char* style = rules_.Red(row) ? kRed : kGrey;
  lblCopyTo[r]->setStyleSheet(style);
  lblCopyToLen[r]->setStyleSheet(style);
}

void LineMapForm::optCopyFrom_Click(int row) {
  rules_.SelectRow(row);
  optCopyFrom[size_t(row)]->setChecked(true);
}

void LineMapForm::cboFieldName_Click(int item) {
  PointerBusy();
  const int other = rules_.Choose(item);
  if (other >= 0) {
    ShowRow(rules_.Selected);
    ShowRow(other);
  }
  if (auto* e = dynamic_cast<frmConfigExport*>(this))
    for (int i = 0; i < kLineCount; ++i) {
      e->chkCopyField[size_t(i)]->setEnabled(rules_.CopyEnabled[size_t(i)]);
      e->chkCopyField[size_t(i)]->setChecked(rules_.CopyChecked[size_t(i)]);
    }
  PointerDefault();
}

void LineMapForm::cmdCancel_Click() {
  done(QDialog::Rejected);
}

}  // namespace qiv
