/*
 * The Qt side of long file operations: a progress window with Cancel, the replace question, and an
 * error box offering Skip, Skip All and Cancel. BeginProgress makes the window but does not show
 * it. Each Step updates the window, shows it once showDelay_ has passed and no question is open,
 * runs pending events, and reports whether the user cancelled. Asking counts the questions open in
 * asking_. ShowError, when the progress window is visible, opens its box as a non-modal child, so
 * the window's Cancel answers the box. EndProgress destroys the window.
 */
#include "platform/QtFileOperationUi.h"

#include "platform/QtFittingMessageBox.h"
#include "platform/QtUi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace plat {

// The progress window: the current name, a bar and Cancel. Closing it or
// pressing Escape cancels as the button does.
class FileProgressWindow : public QDialog {
public:
  FileProgressWindow(const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FileOperationProgress"));
    setWindowTitle(title);
    // Application-modal, so the rest of the program takes no input while an operation runs.
    setWindowModality(Qt::ApplicationModal);
    label_ = new QLabel(title, this);
    label_->setObjectName(QStringLiteral("lblCurrent"));
    label_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("barProgress"));
    bar_->setAccessibleName(QStringLiteral("Progress"));
    bar_->setRange(0, kScale);
    bar_->setValue(0);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("butCancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setMinimumWidth(380);  // steady while the names change
  }
  // The bar runs from 0 to 1000 so that uint64_t totals map onto the bar's int range.
  static constexpr int kScale = 1000;

  void Set(const QString& name, uint64_t done, uint64_t total) {
    label_->setText(name);
    // done is capped at total, and a total of 0 shows an empty bar. For example, done 250 of 1000
    // shows 250, and done 3 of 2 shows 1000.
    bar_->setValue(total ? int(std::min<uint64_t>(done, total) * kScale / total) : 0);
  }
  bool cancelled() const { return cancelled_; }
  // Called when the user cancels here while a box of the operation is up.
  void SetOnCancel(std::function<void()> f) { onCancel_ = std::move(f); }

protected:
  void reject() override { Cancel(); }  // Escape
  // The close is ignored and the window stays until EndProgress destroys it.
  void closeEvent(QCloseEvent* e) override {
    Cancel();
    e->ignore();  // the operation closes it when it stops
  }

private:
  // Step reads this flag between pieces of work; onCancel_ lets an error box over the window close
  // at once.
  void Cancel() {
    cancelled_ = true;
    if (onCancel_) onCancel_();
  }

  std::function<void()> onCancel_;
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  bool cancelled_ = false;
};

QtFileOperationUi::QtFileOperationUi(QWidget* parent) : parent_(parent) {}
QtFileOperationUi::~QtFileOperationUi() = default;

template <class F>
auto QtFileOperationUi::Asking(F&& show) {
  // Done's destructor lowers the count again however show returns, so asking_ never stays raised.
  ++asking_;
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{asking_};
  return show();
}

ReplaceAnswer QtFileOperationUi::AskReplace(const std::string& target, const std::string& source) {
  FittingMessageBox box(
      QMessageBox::Question, QStringLiteral("Confirm Replace"),
      QStringLiteral("The folder already holds \"%1\".\n\nReplace it with \"%2\"?").arg(Q(target), Q(source)),
      QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel,
      progress_ && progress_->isVisible() ? progress_.get() : parent_, FittingMessageBox::Breaks::InPaths);
  box.setObjectName(QStringLiteral("FileReplaceQuestion"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Cancel"));  // Yes, Yes to All and No have keys
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  const int r = Asking([&] { return ShowModal(box); });
  switch (r) {
    case QMessageBox::Yes: return ReplaceAnswer::Yes;
    case QMessageBox::YesToAll: return ReplaceAnswer::YesToAll;
    case QMessageBox::No: return ReplaceAnswer::No;
    // Cancel and any other result, such as the box closed by its title bar, stop the operation.
    default: return ReplaceAnswer::Cancel;
  }
}

ErrorAnswer QtFileOperationUi::ShowError(const std::string& text, const std::string& title) {
  // Every error shown is counted in errors_, including errors the user then skips.
  ++errors_;
  FileProgressWindow* over = progress_ && progress_->isVisible() ? progress_.get() : nullptr;
  FittingMessageBox box(QMessageBox::Critical, Q(title), Q(text), QMessageBox::NoButton, over ? over : parent_,
                        FittingMessageBox::Breaks::InPaths);
  box.setObjectName(QStringLiteral("FileOperationError"));
  QPushButton* skip = box.addButton(QStringLiteral("&Skip"), QMessageBox::AcceptRole);
  skip->setObjectName(QStringLiteral("butSkip"));
  QPushButton* skipAll = box.addButton(QStringLiteral("Skip &All"), QMessageBox::AcceptRole);
  skipAll->setObjectName(QStringLiteral("butSkipAll"));
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  cancel->setText(QStringLiteral("&Cancel"));
  cancel->setObjectName(QStringLiteral("butCancel"));
  box.setDefaultButton(skip);
  box.setEscapeButton(cancel);
  Asking([&] {
    if (!over) return ShowModal(box);
    // Over the progress the box is its child and not modal, so the
    // progress's Cancel stays usable: it cancels and closes the box.
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    over->SetOnCancel([cancel] { cancel->click(); });
    box.setWindowModality(Qt::NonModal);
    box.show();
    box.raise();
    box.activateWindow();
    // loop.exec runs only while the box is visible. If the box has already finished, the quit
    // signal has already gone and the loop would never end.
    if (box.isVisible()) loop.exec();
    // The callback holds cancel, a button of this local box, which is destroyed on return.
    over->SetOnCancel(nullptr);
    return box.result();
  });
  if (box.clickedButton() == skip) return ErrorAnswer::Skip;
  if (box.clickedButton() == skipAll) return ErrorAnswer::SkipAll;
  // Both the Cancel button and a box closed any other way count as Cancel.
  return ErrorAnswer::Cancel;
}

void QtFileOperationUi::BeginProgress(const std::string& title, uint64_t total) {
  total_ = total;
  progress_ = std::make_unique<FileProgressWindow>(Q(title), parent_);
  // The delay before the window appears is measured from here.
  started_.start();
}

bool QtFileOperationUi::Step(const std::string& current, uint64_t done) {
  // With no progress window the operation never cancels.
  if (!progress_) return true;
  progress_->Set(QFileInfo(Q(current)).fileName(), done, total_);
  // Only here, between two pieces of work, may the window appear: never
  // over a question that is waiting for the user.
  if (!progress_->isVisible() && asking_ == 0 && started_.elapsed() >= showDelay_) progress_->show();
  // Runs pending events so that repaints and a click on Cancel take effect during the work.
  QApplication::processEvents();
  return !progress_->cancelled();
}

// Destroying the window closes it; a later Step returns true because no window is left.
void QtFileOperationUi::EndProgress() { progress_.reset(); }

}  // namespace plat
