#pragma once
// The Qt face of the file operation: the replace question with Yes, Yes to
// all, No and Cancel (object name "FileReplaceQuestion", shown through
// ShowModal), a progress dialog with Cancel that appears after about a
// second, and error boxes through Ui().
#include "platform/FileOperation.h"

#include <memory>

class QProgressDialog;
class QWidget;

namespace plat {

class QtFileOperationUi : public FileOperationUi {
public:
  explicit QtFileOperationUi(QWidget* parent = nullptr);
  ~QtFileOperationUi() override;
  ReplaceAnswer AskReplace(const std::string& target, const std::string& source) override;
  void BeginProgress(const std::string& title, uint64_t totalFiles) override;
  bool Step(const std::string& current, uint64_t done) override;
  void EndProgress() override;

private:
  QWidget* parent_;
  std::unique_ptr<QProgressDialog> progress_;
  uint64_t total_ = 0;
};

}  // namespace plat
