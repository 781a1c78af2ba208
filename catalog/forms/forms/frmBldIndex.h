#pragma once
// The saving box: shown without waiting while one entry is saved. Its
// layout is frmBldIndex.ui; its texts come from SavingBoxFor.
#include <QWidget>

#include <memory>

namespace Ui {
class frmBldIndex;
}

namespace qiv {

class frmBldIndex : public QWidget {
  Q_OBJECT
public:
  frmBldIndex();
  ~frmBldIndex() override;
  void Form_Load();
  // Caption, title line and number as a save of entryNo shows them
  // (SavingBoxFor), shown without waiting and drawn at once.
  void ShowSaving(float entryNo);

private:
  std::unique_ptr<Ui::frmBldIndex> ui_;
};

}  // namespace qiv
