#pragma once
// The Extract dialog: the target folder (a history box with Browse), all
// or the selected files, overwrite and folder-name options. Escape is
// Cancel. RunExtractDialog fills it, runs it and makes the folder chosen;
// the extraction is the caller's command.
#include "app/OperationsRules.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TDlgExtract;
}

namespace arvok {

class TDlgExtract : public QDialog {
  Q_OBJECT
public:
  explicit TDlgExtract(QWidget* parent = nullptr);  // loads the folder history
  ~TDlgExtract() override;
  // The folder text, and whether "Selected Files" is offered (then chosen).
  void Fill(const std::string& folder, bool selectionAvailable);
  ExtractChoice Choice() const;

  void BtnBrowseClick();
  void BtnOkayClick();

private:
  std::unique_ptr<Ui::TDlgExtract> ui_;
};

struct ExtractRun {
  bool ok = false;         // Extract was pressed and the folder exists
  std::string folderText;  // what the folder box held when the dialog closed
  ExtractChoice choice;    // what the dialog was left with
};
// Runs the dialog: on Extract the folder is made when missing (a failure
// is shown, and the run is not ok).
ExtractRun RunExtractDialog(const std::string& folder, bool selectionAvailable, QWidget* parent,
                            const std::string& errorTitle = "Arvok");

}  // namespace arvok
