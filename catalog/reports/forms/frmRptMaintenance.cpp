/*
 * Shows the report formats held by ReportMaintenanceRules in a single-selection list and turns
 * each button into a call on those rules. The rules get two hooks at construction: one asks for a
 * name in an frmEnterName box, and one opens frmRptSetup modally to edit a format with a store
 * callback. Every handler copies the list's highlighted row into rules_.Selected, runs the rule,
 * and then calls Show. Show redraws the list, the current name and the button states from the
 * rules.
 */
#include "frmRptMaintenance.h"

#include "frmEnterName.h"
#include "frmRptSetup.h"
#include "platform/QtUi.h"
#include "ui_frmRptMaintenance.h"

#include <QLineEdit>
#include <QStringListModel>

namespace qiv {

// The name hook returns nullopt when the box is cancelled, and otherwise the typed text converted
// back to an ANSI string, capped at 8 characters. The edit hook returns frmRptSetup's WasAccepted;
// that dialog's Save runs the store callback before it closes.
frmRptMaintenance::frmRptMaintenance(ReportContext ctx, QWidget* parent)
    : ReportDialog(ctx, "frmRptMaintenance", "Report Maintenance", parent),
      rules_(ctx.st,
             ReportMaintenanceRules::Hooks{[this](const std::string& caption,
                                                  const std::string& label) -> std::optional<std::string> {
                                             frmEnterName f(this);
                                             f.setWindowTitle(plat::FromAnsi(caption));
                                             f.SetPrompt(plat::FromAnsi(label));
                                             f.SetMaxLength(8);
                                             f.SetMode("0");
                                             const auto answer = f.AskText();
                                             if (!answer) return std::nullopt;
                                             return plat::ToAnsi(*answer);
                                           },
                                           [this](const std::string& caption, const std::function<bool()>& store) {
                                             frmRptSetup f(ctx_, this);
                                             f.setWindowTitle(plat::FromAnsi(caption));
                                             f.SetStore(store);
                                             plat::ShowModal(f);
                                             return f.WasAccepted();
                                           }}),
      ui_(std::make_unique<Ui::frmRptMaintenance>()) {
  ui_->setupUi(this);
  // The model is parented to the dialog, so Qt deletes it with the window.
  model_ = new QStringListModel(this);
  ui_->lstReports->setModel(model_);
  ui_->lstReports->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ui_->lstReports->setSelectionMode(QAbstractItemView::SingleSelection);
  // Load fills Items, Selected and Current before the first Show, so the list opens with the
  // rules' own selection highlighted.
  rules_.Load();
  Show();
  // selectionModel() must be read after setModel, which creates the selection model watched here.
  // Connecting after the first Show also keeps its setCurrentIndex from running TakeHighlight.
  connect(ui_->lstReports->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { TakeHighlight(); });
  connect(ui_->lstReports, &QListView::doubleClicked, this, [this] { lstReports_DblClick(); });
  connect(ui_->cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  connect(ui_->cmdEdit, &QPushButton::clicked, this, [this] { cmdEdit_Click(); });
  connect(ui_->cmdCopy, &QPushButton::clicked, this, [this] { cmdCopy_Click(); });
  connect(ui_->cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
  connect(ui_->cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(ui_->cmdSelect, &QPushButton::clicked, this, [this] { cmdSelect_Click(); });
  connect(ui_->cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
}

// The model is reset only when the names differ, because setStringList resets the view. A Selected
// of -1 leaves the view's current index as it was.
void frmRptMaintenance::Show() {
  QStringList items;
  for (const std::string& n : rules_.Items) items << plat::FromAnsi(n);
  if (model_->stringList() != items) model_->setStringList(items);
  if (rules_.Selected >= 0) ui_->lstReports->setCurrentIndex(model_->index(rules_.Selected));
  ui_->lblCurrentName->setText(plat::FromAnsi(rules_.Current));
  const ReportMaintenanceRules::Buttons b = rules_.Enabled();
  ui_->cmdNew->setEnabled(b.New);
  ui_->cmdEdit->setEnabled(b.Edit);
  ui_->cmdCopy->setEnabled(b.Copy);
  ui_->cmdRename->setEnabled(b.Rename);
  ui_->cmdDelete->setEnabled(b.Delete);
  ui_->cmdSelect->setEnabled(b.Select);
}

// With no valid current index, the rules keep the selection they already have.
void frmRptMaintenance::TakeHighlight() {
  const QModelIndex i = ui_->lstReports->currentIndex();
  if (i.isValid()) rules_.Selected = i.row();
}

// Every handler keeps this order: take the highlight so the rule acts on the row the user sees,
// run the rule, then Show so the list, the label and the buttons reflect its result.
void frmRptMaintenance::cmdNew_Click() {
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

frmRptMaintenance::~frmRptMaintenance() = default;

}  // namespace qiv
