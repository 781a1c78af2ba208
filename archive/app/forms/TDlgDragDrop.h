#pragma once
// "Add to Archive" for dropped files: the names, the target archive (with
// its history), what the add does and how, and Add or Cancel.

#include "app/MainView.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QStandardItemModel;

namespace Ui {
class TDlgDragDrop;
}

namespace arvok {

class TDlgDragDrop : public QDialog {
  Q_OBJECT
public:
  explicit TDlgDragDrop(QWidget* parent = nullptr);
  ~TDlgDragDrop() override;

  QStandardItemModel* FileModel = nullptr;
  // The owner reads the typed target at every change (its ZipFilename).
  std::function<void(const std::string&)> OnDestChange;

  void SetFiles(const std::vector<std::string>& files);
  // The action and compression lists with the first item chosen, and the
  // spanning list for target.
  void FillChoices(const std::string& target);
  // Puts a target in the box without OnDestChange hearing of it.
  void SetTargetQuietly(const std::string& target);
  // The dialog's choices.
  DropDialogAnswer Answer() const;
  // Rebuilds the spanning list for a target; keepIndex puts the index back
  // when the three choices stay offered.
  void FillSpanList(const std::string& target, bool keepIndex);

  void FormCreate();
  void Button1Click();
  void edDestChange(const QString& text);
  void OKBtnClick();

private:
  std::unique_ptr<Ui::TDlgDragDrop> ui_;
};

}  // namespace arvok
