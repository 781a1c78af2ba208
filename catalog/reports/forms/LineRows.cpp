/*
 * Builds a two-column grid with a name label and a text box for each criteria row, placed on the
 * grid row given by the row's Line. Texts reads the boxes back and MarkKeyLine colours one of
 * them. Both work by position in the rows vector, not by Line.
 */
#include "LineRows.h"

#include "platform/QtUi.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace qiv {

// ---- LineRows

LineRows::LineRows(const std::vector<CriteriaRow>& rows, int maxCharWidthPx, QWidget* parent) : QWidget(parent) {
  setObjectName("rows");
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 0, 0, 0);
  g->setVerticalSpacing(3);
  const QFontMetrics fm = fontMetrics();
  for (const CriteriaRow& r : rows) {
    auto* l = new QLabel(plat::FromAnsi(r.Name), this);
    l->setObjectName(QString("lblFieldName_%1").arg(r.Line));
    // 14 maximum character widths less a 53-pixel gap, so the boxes line up.
    l->setFixedWidth(std::max(40, 14 * maxCharWidthPx - 800 / 15));
    auto* b = new QLineEdit(plat::FromAnsi(r.Text), this);
    b->setObjectName(QString("txtFieldData_%1").arg(r.Line));
    b->setAccessibleName(l->text().trimmed());
    // The box holds 40 average characters with 2 pixels added to each; at an average width of 7
    // pixels that is 40 * 9 = 360 pixels.
    b->setFixedWidth(40 * (fm.averageCharWidth() + 2));
    g->addWidget(l, r.Line, 0);
    g->addWidget(b, r.Line, 1);
    l->setVisible(r.Visible);
    b->setVisible(r.Visible);
    lblFieldName.push_back(l);
    txtFieldData.push_back(b);
  }
  // No index equals -1, so every row gets the unmarked colours: a black name and a grey box.
  MarkKeyLine(-1);
}

std::vector<std::string> LineRows::Texts() const {
  std::vector<std::string> t;
  // A hidden row still adds an empty string, so the result has one entry per row in the same order
  // as lblFieldName.
  for (QLineEdit* b : txtFieldData) t.push_back(b->isHidden() ? std::string() : plat::ToAnsi(b->text()));
  return t;
}

void LineRows::MarkKeyLine(int line) {
  for (size_t i = 0; i < txtFieldData.size(); ++i) {
    // line is compared with the position in the vectors, so a caller passes an index into the
    // constructor's rows and not a row's Line.
    const bool key = int(i) == line;
    QPalette lp = lblFieldName[i]->palette();
    lp.setColor(QPalette::WindowText, key ? Qt::red : Qt::black);
    lblFieldName[i]->setPalette(lp);
    QPalette bp = txtFieldData[i]->palette();
    bp.setColor(QPalette::Base, key ? Qt::red : QColor(0xC0, 0xC0, 0xC0));
    txtFieldData[i]->setPalette(bp);
  }
}

}  // namespace qiv
