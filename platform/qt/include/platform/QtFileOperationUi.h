#pragma once
// The Qt face of the file operation: the replace question with Yes, Yes to
// all, No and Cancel (object name "FileReplaceQuestion", shown through
// ShowModal), a progress window with Cancel (object name
// "FileOperationProgress") that appears once the work has lasted about a
// second, and error boxes with Skip, Skip All and Cancel (object name
// "FileOperationError"; through ShowModal, or over a shown progress as its
// child and not modal, so that the progress's Cancel also answers it).
//
// The progress window shows itself only from Step, never from a timer: while
// a question or an error box is up, nothing steps, so the progress stays
// behind the box and the box keeps the input.
#include "platform/FileOperation.h"

#include <QElapsedTimer>

#include <memory>

class QWidget;

namespace plat {

class FileProgressWindow;

class QtFileOperationUi : public FileOperationUi {
public:
  explicit QtFileOperationUi(QWidget* parent = nullptr);
  ~QtFileOperationUi() override;
  ReplaceAnswer AskReplace(const std::string& target, const std::string& source) override;
  ErrorAnswer ShowError(const std::string& text, const std::string& title) override;
  void BeginProgress(const std::string& title, uint64_t total) override;
  bool Step(const std::string& current, uint64_t done) override;
  void EndProgress() override;

  // How long the work runs before the progress appears (tests use 0).
  void SetShowDelay(int ms) { showDelay_ = ms; }
  // Error boxes shown since this face was made.
  int Errors() const { return errors_; }

private:
  // Runs a box while the progress waits behind it.
  template <class F>
  auto Asking(F&& show);

  QWidget* parent_;
  std::unique_ptr<FileProgressWindow> progress_;
  QElapsedTimer started_;
  uint64_t total_ = 0;
  int showDelay_ = 1000;
  int asking_ = 0;
  int errors_ = 0;
};

}  // namespace plat
