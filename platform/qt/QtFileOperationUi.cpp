#include "platform/QtFileOperationUi.h"

#include "platform/QtUi.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

namespace plat {

QtFileOperationUi::QtFileOperationUi(QWidget* parent) : parent_(parent) {}
QtFileOperationUi::~QtFileOperationUi() = default;

ReplaceAnswer QtFileOperationUi::AskReplace(const std::string& target, const std::string& source) {
  QMessageBox box(
      QMessageBox::Question, QStringLiteral("Confirm Replace"),
      QStringLiteral("The folder already holds \"%1\".\n\nReplace it with \"%2\"?").arg(Q(target), Q(source)),
      QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel, parent_);
  box.setObjectName(QStringLiteral("FileReplaceQuestion"));
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  const bool shown = progress_ && progress_->isVisible();
  if (shown) progress_->hide();  // the question comes first
  const int r = ShowModal(box);
  if (shown) progress_->show();
  switch (r) {
    case QMessageBox::Yes: return ReplaceAnswer::Yes;
    case QMessageBox::YesToAll: return ReplaceAnswer::YesToAll;
    case QMessageBox::No: return ReplaceAnswer::No;
    default: return ReplaceAnswer::Cancel;
  }
}

void QtFileOperationUi::BeginProgress(const std::string& title, uint64_t totalFiles) {
  total_ = totalFiles;
  progress_ = std::make_unique<QProgressDialog>(Q(title), QStringLiteral("Cancel"), 0,
                                                int(std::min<uint64_t>(totalFiles, INT32_MAX)), parent_);
  progress_->setObjectName(QStringLiteral("FileOperationProgress"));
  progress_->setWindowTitle(Q(title));
  progress_->setWindowModality(Qt::ApplicationModal);
  progress_->setMinimumDuration(1000);  // only for work that lasts
  progress_->setMinimumWidth(380);      // steady while the names change
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  progress_->setValue(0);
}

bool QtFileOperationUi::Step(const std::string& current, uint64_t done) {
  if (!progress_) return true;
  progress_->setLabelText(QFileInfo(Q(current)).fileName());
  progress_->setValue(int(std::min<uint64_t>(done, INT32_MAX)));
  QApplication::processEvents();
  return !progress_->wasCanceled();
}

void QtFileOperationUi::EndProgress() { progress_.reset(); }

}  // namespace plat
