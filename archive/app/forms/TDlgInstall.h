#pragma once
// The install confirmation: which setup program will run from the
// temporary folder, and whether the archive manager steps aside meanwhile.
// Its opener reads it.
#include <QDialog>
#include <memory>

namespace Ui {
class TDlgInstall;
}

namespace arvok {

class TDlgInstall : public QDialog {
  Q_OBJECT
public:
  explicit TDlgInstall(QWidget* parent = nullptr);
  ~TDlgInstall() override;

  // The setup program's path inside the archive, as the panel shows it.
  void SetInstallFile(const QString& entry);
  QString InstallFile() const;
  // "Minimize during install".
  bool Minimize() const;
  void SetMinimize(bool on);

protected:
  void showEvent(QShowEvent* e) override;

private:
  std::unique_ptr<Ui::TDlgInstall> ui_;
};

}  // namespace arvok
