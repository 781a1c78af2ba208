/*
 * Declares the dialog showing the licence text; its generated form is held through a pointer.
 */
#pragma once
// The licence agreement, read-only.
#include <QDialog>
#include <memory>

namespace Ui {
class LicenseBox;
}

namespace arvok {

class LicenseBox : public QDialog {
  Q_OBJECT
public:
  explicit LicenseBox(QWidget* parent = nullptr);
  ~LicenseBox() override;

private:
  std::unique_ptr<Ui::LicenseBox> ui_;
};

}  // namespace arvok
