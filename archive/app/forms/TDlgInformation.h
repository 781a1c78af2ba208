#pragma once
// The archive's information: name, folder, size, files, packed size, ratio
// and date. Sized to its texts and centred on the screen.
#include "app/OperationsRules.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TDlgInformation;
}

namespace arvok {

class TDlgInformation : public QDialog {
  Q_OBJECT
public:
  explicit TDlgInformation(QWidget* parent = nullptr);
  ~TDlgInformation() override;
  // Shows the texts and the caption, and fits the dialog to them.
  void Fill(const ArchiveInfoTexts& texts);

private:
  std::unique_ptr<Ui::TDlgInformation> ui_;
};

}  // namespace arvok
