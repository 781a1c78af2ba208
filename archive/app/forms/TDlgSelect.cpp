/*
 * Collects a name mask, a date range and a size limit, turns them into a filter through
 * FindFilterOf, and hands it to the main window's ShowFound. FoundText turns ShowFound's result
 * into the status line. Close and Escape pass null to ShowFound, which clears the search, and then
 * hide the dialog. The mask combo keeps a stored history, which is loaded once at construction and
 * added to on each Find.
 */
#include "TDlgSelect.h"

#include "TFrmMain.h"
#include "app/SelectRules.h"
#include "app/Settings.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "ui_TDlgSelect.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QTableView>

namespace arvok {

TDlgSelect::TDlgSelect(TFrmMain& main) : QDialog(&main), main_(main), ui_(std::make_unique<Ui::TDlgSelect>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setModal(false);
  StatusText = new QLabel(ui_->StatusBar);
  StatusText->setObjectName("StatusText");
  ui_->StatusBar->addWidget(StatusText, 1);
  // Both pickers use the locale's short date format and start at today's date.
  const QString shortDate = QLocale().dateFormat(QLocale::ShortFormat);
  for (QDateEdit* d : {ui_->dtDateFrom, ui_->dtDateTo}) {
    d->setDisplayFormat(shortDate);
    d->setDate(QDate::currentDate());
  }
  ui_->EdtWildcard->RegKey = kHistoryKey;
  ui_->EdtWildcard->RegSubKey = kWildcardHistory;
  ui_->EdtWildcard->setInsertPolicy(QComboBox::NoInsert);
  // Both radio buttons feed one handler, because toggled fires for the button turning off as well
  // as the one turning on. The handler reads the current state rather than the signal's argument.
  connect(ui_->rbAllFiles, &QRadioButton::toggled, this, &TDlgSelect::rbDateClick);
  connect(ui_->rbBetween, &QRadioButton::toggled, this, &TDlgSelect::rbDateClick);
  connect(ui_->btnFind, &QPushButton::clicked, this, &TDlgSelect::btnFindClick);
  connect(ui_->btnClose, &QPushButton::clicked, this, &TDlgSelect::btnCloseClick);
  FormCreate();
  adjustSize();
  plat::CenterOnScreen(*this);
}

TDlgSelect::~TDlgSelect() = default;

void TDlgSelect::Open() {
  ui_->PageControl->setCurrentWidget(ui_->TabName);
  ui_->dtDateFrom->setEnabled(false);
  ui_->dtDateTo->setEnabled(false);
  StatusText->setText(kSelectIdleStatus);
  show();
  raise();
  activateWindow();
  ui_->EdtWildcard->setFocus();
}

void TDlgSelect::FormCreate() {
  ui_->EdtWildcard->LoadHistory();
  // The first history item, if there is one, becomes the starting mask; with no history the edit
  // starts empty.
  ui_->EdtWildcard->setEditText(ui_->EdtWildcard->count() > 0 ? ui_->EdtWildcard->itemText(0) : QString());
}

void TDlgSelect::rbDateClick() {
  const bool on = ui_->rbBetween->isChecked();
  ui_->dtDateFrom->setEnabled(on);
  ui_->dtDateTo->setEnabled(on);
}

void TDlgSelect::btnFindClick() {
  // A blank mask is not kept: the history would read it back as its value's name.
  if (!ui_->EdtWildcard->currentText().isEmpty()) ui_->EdtWildcard->RememberCurrentText();
  FindInputs in;
  in.mask = plat::S(ui_->EdtWildcard->currentText());
  in.datedBetween = ui_->rbBetween->isChecked();
  const QDate from = ui_->dtDateFrom->date(), to = ui_->dtDateTo->date();
  // Only year, month and day go into each bound; the pickers carry no time part.
  in.dateFrom = EncodeDateTime(from.year(), from.month(), from.day());
  in.dateTo = EncodeDateTime(to.year(), to.month(), to.day());
  in.sizeChoice = ui_->cbLeastMost->currentIndex();
  in.sizeText = plat::S(ui_->edtFileSize->text());
  const auto filter = FindFilterOf(in);
  // When no filter comes back, the size text is reported as invalid. The dialog switches to the
  // size page and focuses that field, and the current search is left as it was.
  if (!filter) {
    plat::Ui().MessageBox(kInvalidFileSize, main_.MessageCaption(), plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
    ui_->PageControl->setCurrentWidget(ui_->TabSize);
    ui_->edtFileSize->setFocus();
    return;
  }
  // The filter is passed by address and lives only for this call.
  StatusText->setText(plat::Q(FoundText(main_.ShowFound(&*filter))));
}

void TDlgSelect::btnCloseClick() {
  main_.ShowFound(nullptr);
  hide();
}

void TDlgSelect::reject() { btnCloseClick(); }

void TDlgSelect::closeEvent(QCloseEvent* e) { e->accept(); }

}  // namespace arvok
