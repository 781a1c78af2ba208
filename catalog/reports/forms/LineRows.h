#pragma once
// The line rows of frmSearch and frmCriteria: a name and a box for each line,
// built in code as the catalog defines its lines.
#include "reports/CriteriaRules.h"

#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace qiv {

// The line rows of the Search and Criteria dialogs.
class LineRows : public QWidget {
  Q_OBJECT
public:
  LineRows(const std::vector<CriteriaRow>& rows, int maxCharWidthPx, QWidget* parent);
  std::vector<QLabel*> lblFieldName;
  std::vector<QLineEdit*> txtFieldData;
  std::vector<std::string> Texts() const;  // 1252
  void MarkKeyLine(int line);              // -1: no mark
};

}  // namespace qiv
