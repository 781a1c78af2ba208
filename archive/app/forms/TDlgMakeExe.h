#pragma once
// The self-extractor wizard: seven pages from the introduction to the
// finished program, Back, Next, Create and Close. Creating asks before
// replacing an existing program and hands the fields to MakeSfx.
#include "app/SfxWizardRules.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QStringListModel;

namespace Ui {
class TDlgMakeExe;
}

namespace arvok {

class TDlgMakeExe : public QDialog {
  Q_OBJECT
public:
  explicit TDlgMakeExe(QWidget* parent = nullptr);
  ~TDlgMakeExe() override;

  // The archive the program is made from.
  void SetZipFilename(const std::string& path);
  std::string ZipFilename() const { return zipFilename_; }
  std::string ExeName() const { return SfxExeName(zipFilename_); }
  SfxFields Fields() const;
  // Writes the program from the fields; 0 when written (the window's
  // MakeSfxFromWizard).
  std::function<int(const TDlgMakeExe&)> MakeSfx;
  // Starts the made program on its own, in its folder (the test button);
  // false and the reason when it cannot start. Tests replace it.
  std::function<bool(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                     std::string* error)>
      RunProgram;
  // Shows what the tested program wrote (the main window's report window).
  std::function<void(const std::string& caption, const std::string& text)> ShowReport;

  SfxWizardMachine Machine;
  QStringListModel* SummaryModel = nullptr;
  int Page() const;

  void btnNextClick();
  void btnBackClick();
  void btnCreateClick();
  void btnCancelClick() { reject(); }
  void Button1Click();  // Test
  void Button2Click();  // Mail
  // Runs the made program in its folder with args and no input, so each of
  // its questions takes its default, and shows what it wrote; false and the
  // reason when it cannot start.
  bool TestProgram(const std::string& exe, const std::vector<std::string>& args, std::string* why);
  static void RemoveTestFolder(const std::string& folder);
  void BuildSummary();
  bool CreateProgram();
  // Shows the machine's page with its buttons.
  void ShowMachinePage();

private:
  std::string zipFilename_;
  std::unique_ptr<Ui::TDlgMakeExe> ui_;
};

}  // namespace arvok
