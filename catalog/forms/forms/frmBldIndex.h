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
};

}  // namespace qiv
