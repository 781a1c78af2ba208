#pragma once
// "Add to Archive" for dropped files: the names, the target archive (with
// its history), what the add does and how, and Add or Cancel.
#include "ui_TDlgDragDrop.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QStandardItemModel;

namespace arvok {

class TDlgDragDrop : public QDialog, public Ui::TDlgDragDrop {
  Q_OBJECT
public:
  explicit TDlgDragDrop(QWidget* parent = nullptr);

  QStandardItemModel* FileModel = nullptr;
  // The owner reads the typed target at every change (its ZipFilename).
  std::function<void(const std::string&)> OnDestChange;

  void SetFiles(const std::vector<std::string>& files);
  // Rebuilds the spanning list for a target; keepIndex puts the index back
  // when the three choices stay offered.
  void FillSpanList(const std::string& target, bool keepIndex);

  void FormCreate();
  void Button1Click();
  void edDestChange(const QString& text);
  void OKBtnClick();
};

}  // namespace arvok
