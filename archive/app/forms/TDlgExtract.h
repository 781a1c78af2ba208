#pragma once
// The Extract dialog: the target folder (a history box with Browse), all
// or the selected files, overwrite and folder-name options. Escape is
// Cancel. RunExtractDialog fills it, runs it and extracts, without needing
// the main window (the command-line verb uses it as it stands).
#include "app/OperationsRules.h"
#include "zip/ZipArchiver.h"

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
  bool ok = false;          // Extract was pressed and the folder exists
  std::string folderText;   // what the folder box held when the dialog closed
};
// Runs the dialog for z's archive: on Extract the folder is made when
// missing (a failure is shown and nothing is extracted), FSpecArgs is
// "*.*" or what fillSelectedSpecs puts there, and z.ExtractFiles runs
// through call with the folder chosen (the caller's command path, which
// tells what the extraction came to; null runs it directly). The password
// is emptied afterwards.
ExtractRun RunExtractDialog(zip::TZipArchiver& z, const std::string& folder, bool selectionAvailable,
                            const std::function<void()>& fillSelectedSpecs,
                            const std::function<void(const std::string&, const std::function<void()>&)>& call,
                            QWidget* parent,
                            const std::string& errorTitle = "Arvok");

}  // namespace arvok
