/*
 * Runs the exit picture, which can only be left through its EXIT button: reject does nothing, and
 * closeEvent refuses to close until cmdOK_Click sets ending_. The click closes the dialog as
 * accepted and then calls the endProgram callback given at construction.
 */
#include "frmEnd.h"

#include "FormUtils.h"
#include "Resources.h"
#include "mainwindow/MainRules.h"
#include "ui_frmEnd.h"

#include <QCloseEvent>

namespace qiv {

frmEnd::frmEnd(std::function<void()> endProgram, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::frmEnd>()),
      endProgram_(std::move(endProgram)) {
  InitMainWindowResources();
  ui_->setupUi(this);
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  Form_Load();
}

frmEnd::~frmEnd() = default;

void frmEnd::Form_Load() {
  // The button's place is the rules' (the .ui holds the same place).
  const Point p = EndButtonPlace(width(), height(), ui_->cmdOK->width(), ui_->cmdOK->height());
  ui_->cmdOK->move(p.x, p.y);
  CenterForm(*this);
}

void frmEnd::cmdOK_Click() {
  // Set first, so that any close request from here on is accepted by closeEvent.
  ending_ = true;
  done(QDialog::Accepted);
  // An empty callback just closes the dialog.
  if (endProgram_) endProgram_();
}

void frmEnd::closeEvent(QCloseEvent* e) {
  if (ending_) e->accept();
  else e->ignore();
}

}  // namespace qiv
