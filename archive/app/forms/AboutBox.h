#pragma once
// The About box: the program's icon, name and version, and a notice.
#include <QDialog>
#include <memory>

namespace Ui {
class AboutBox;
}

namespace arvok {

class AboutBox : public QDialog {
  Q_OBJECT
public:
  explicit AboutBox(QWidget* parent = nullptr);
  ~AboutBox() override;

private:
  std::unique_ptr<Ui::AboutBox> ui_;
};

// Registers the compiled-in pictures and texts (once).
void InitArvokResources();

}  // namespace arvok
