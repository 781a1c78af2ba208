#include "frmEnd.h"

#include "FormUtils.h"
#include "Resources.h"
#include "mainwindow/MainRules.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace qiv {

frmEnd::frmEnd(std::function<void()> endProgram, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      endProgram_(std::move(endProgram)) {
  InitMainWindowResources();
  setObjectName("frmEnd");
  setWindowTitle("QIV");
  Picture1 = new QLabel(this);
  Picture1->setObjectName("Picture1");
  Picture1->setPixmap(QPixmap(":/qiv/end.png"));
  cmdOK = new QPushButton("E&XIT", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  cmdOK->resize(72, 24);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  Form_Load();
}

void frmEnd::Form_Load() {
  Picture1->move(0, 0);
  Picture1->resize(Picture1->pixmap().size());
  setFixedSize(Picture1->size());
  const Point p = EndButtonPlace(width(), height(), cmdOK->width(), cmdOK->height());
  cmdOK->move(p.x, p.y);
  CenterForm(*this);
}

void frmEnd::cmdOK_Click() {
  ending_ = true;
  done(QDialog::Accepted);
  if (endProgram_) endProgram_();
}

void frmEnd::closeEvent(QCloseEvent* e) {
  if (ending_) e->accept();
  else e->ignore();
}

}  // namespace qiv
