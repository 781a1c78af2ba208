#pragma once
// The saving box: shown without waiting while one entry is saved.
#include <QWidget>

class QLabel;

namespace qiv {

class frmBldIndex : public QWidget {
  Q_OBJECT
public:
  frmBldIndex();
  QLabel* lblFieldName;
  QLabel* Label1;
  QLabel* lblRecNum;
  void Form_Load();
  // Caption, title line and number as a save of entryNo shows them
  // (SavingBoxFor), shown without waiting and drawn at once.
  void ShowSaving(float entryNo);
};

}  // namespace qiv
