#include "TDlgSelect.h"

#include "TFrmMain.h"
#include "app/SelectRules.h"
#include "app/Settings.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QTableView>

namespace arvok {

TDlgSelect::TDlgSelect(TFrmMain& main) : QDialog(&main), main_(main) {
  setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setModal(false);
  StatusText = new QLabel(StatusBar);
  StatusText->setObjectName("StatusText");
  StatusBar->addWidget(StatusText, 1);
  const QString shortDate = QLocale().dateFormat(QLocale::ShortFormat);
  for (QDateEdit* d : {dtDateFrom, dtDateTo}) {
    d->setDisplayFormat(shortDate);
    d->setDate(QDate::currentDate());
  }
  EdtWildcard->RegKey = kHistoryKey;
  EdtWildcard->RegSubKey = kWildcardHistory;
  EdtWildcard->setInsertPolicy(QComboBox::NoInsert);
  connect(rbAllFiles, &QRadioButton::toggled, this, &TDlgSelect::rbDateClick);
  connect(rbBetween, &QRadioButton::toggled, this, &TDlgSelect::rbDateClick);
  connect(btnFind, &QPushButton::clicked, this, &TDlgSelect::btnFindClick);
  connect(btnClose, &QPushButton::clicked, this, &TDlgSelect::btnCloseClick);
  FormCreate();
  adjustSize();
  plat::CenterOnScreen(*this);
}

void TDlgSelect::FormCreate() {
  EdtWildcard->LoadHistory();
  EdtWildcard->setEditText(EdtWildcard->count() > 0 ? EdtWildcard->itemText(0) : QString());
}

void TDlgSelect::rbDateClick() {
  const bool on = rbBetween->isChecked();
  dtDateFrom->setEnabled(on);
  dtDateTo->setEnabled(on);
}

void TDlgSelect::btnFindClick() {
  // A blank mask is not kept: the history would read it back as its value's name.
  if (!EdtWildcard->currentText().isEmpty()) EdtWildcard->RememberCurrentText();
  FindInputs in;
  in.mask = plat::S(EdtWildcard->currentText());
  in.datedBetween = rbBetween->isChecked();
  const QDate from = dtDateFrom->date(), to = dtDateTo->date();
  in.dateFrom = EncodeDateTime(from.year(), from.month(), from.day());
  in.dateTo = EncodeDateTime(to.year(), to.month(), to.day());
  in.sizeChoice = cbLeastMost->currentIndex();
  in.sizeText = plat::S(edtFileSize->text());
  const auto filter = FindFilterOf(in);
  if (!filter) {
    plat::Ui().MessageBox(kInvalidFileSize, main_.InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
    PageControl->setCurrentWidget(TabSize);
    edtFileSize->setFocus();
    return;
  }
  ApplyFindFilter(main_.Listing, *filter);
  main_.FileDisplay->setUpdatesEnabled(false);
  main_.Listing.FilterActive = true;
  main_.SetClassicStyle(main_.Settings.ClassicStyle);
  main_.FileDisplay->setUpdatesEnabled(true);
  StatusText->setText(plat::Q(FoundText(main_.ItemCount)));
}

void TDlgSelect::btnCloseClick() {
  main_.FileDisplay->setUpdatesEnabled(false);
  main_.Listing.FilterActive = false;
  main_.SetClassicStyle(main_.Settings.ClassicStyle);
  main_.FileDisplay->setUpdatesEnabled(true);
  hide();
}

void TDlgSelect::reject() { btnCloseClick(); }

void TDlgSelect::closeEvent(QCloseEvent* e) { e->accept(); }

}  // namespace arvok
