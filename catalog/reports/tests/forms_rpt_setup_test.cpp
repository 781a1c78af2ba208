// The report format designer as a user works it, on the offscreen platform
// with a scratch program folder.
#include "ReportsFormsTestSupport.h"
#include "frmRptMaintenance.h"
#include "frmRptSetup.h"

#include "forms/Prompts.h"
#include "frmEnterName.h"
#include "storage/AuxFiles.h"
#include "testsupport/Files.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

using namespace qiv;
using namespace reportsformstest;
using testsupport::Click;
using testsupport::Find;

// Two lines per entry give the design area rows 1 and 2 only.
TEST_F(ReportFormatForms, DesignerPlacesByClickArrowsAndSaves) {
  DefaultReportFormat(st.Catalog, st.Report.WorkReport, st.Report.WorkReportOptions);
  for (ReportColumn& c : st.Report.WorkReport) c.LinesPerEntry = 2;
  frmRptSetup f(ctx);
  // The combo lists 22 fields; index 21 is the entry number, and index 0 is TITLE, as the click on
  // its label later shows.
  EXPECT_EQ(Find<QComboBox>(&f, "cboFieldName")->count(), 22);
  EXPECT_EQ(Find<QComboBox>(&f, "cboFieldName")->itemText(21), "Entry #");
  EXPECT_EQ(Find<QSpinBox>(&f, "spnLines")->value(), 2);
  // A click on row 2, column 5 places TITLE there, shown and selected.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(36, 20), QPointF(36, 20), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Find<QFrame>(&f, "picDesign"), &press);
  EXPECT_EQ(Find<QLabel>(&f, "lblCol")->text(), "5");
  EXPECT_EQ(Find<QLabel>(&f, "lblRow")->text(), "2");
  EXPECT_FALSE(f.FieldLabel(0)->isHidden());
  EXPECT_EQ(f.FieldLabel(0)->geometry(), QRect(32, 16, 30 * 8, 16));
  // A selected field label is drawn on a black background.
  EXPECT_EQ(f.FieldLabel(0)->palette().color(QPalette::Window), QColor(Qt::black));
  // Below the end-of-entry line a click does nothing.
  QMouseEvent below(QEvent::MouseButtonPress, QPointF(36, 40), QPointF(36, 40), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(Find<QFrame>(&f, "picDesign"), &below);
  EXPECT_EQ(Find<QLabel>(&f, "lblRow")->text(), "2");
  // Up and Right move the selected field from row 2, column 5 to row 1, column 6.
  Click(&f, "cmdUp");
  Click(&f, "cmdRight");
  EXPECT_EQ(Find<QLabel>(&f, "lblCol")->text(), "6");
  EXPECT_EQ(Find<QLabel>(&f, "lblRow")->text(), "1");
  // The width spinner stops at the line's width.
  Find<QSpinBox>(&f, "spnWidth")->setValue(12);
  // The label's width follows the spinner at 8 px per character: 12 gives 96.
  EXPECT_EQ(f.FieldLabel(0)->width(), 12 * 8);
  // The entry number: selected through the combo, placed by a click.
  Find<QComboBox>(&f, "cboFieldName")->setCurrentIndex(21);
  EXPECT_EQ(Find<QSpinBox>(&f, "spnWidth")->maximum(), 11);
  // x 4 falls in column 1 and y 20 in row 2, so the entry number is placed at row 2, column 1, as
  // the saved values confirm.
  QMouseEvent second(QEvent::MouseButtonPress, QPointF(4, 20), QPointF(4, 20), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QApplication::sendEvent(Find<QFrame>(&f, "picDesign"), &second);
  // A click on TITLE's label selects it again.
  QMouseEvent onLabel(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
  QApplication::sendEvent(f.FieldLabel(0), &onLabel);
  EXPECT_EQ(Find<QComboBox>(&f, "cboFieldName")->currentIndex(), 0);
  // Save writes the design back into st.Report.WorkReport, carrying TITLE's moved column and new
  // width.
  Click(&f, "cmdSave");
  EXPECT_TRUE(f.WasAccepted());
  EXPECT_EQ(st.Report.WorkReport[0].Column, 6);
  EXPECT_EQ(st.Report.WorkReport[0].Width, 12);
  EXPECT_EQ(st.Report.WorkReport[21].Row, 2);
  EXPECT_EQ(st.Report.WorkReport[21].Column, 1);
}

TEST_F(ReportFormatForms, DesignerTitlesRefusalAndCancel) {
  DefaultReportFormat(st.Catalog, st.Report.WorkReport, st.Report.WorkReportOptions);
  // TITLE and field 1 differ only in one value (1 against 8), which puts them too close for
  // titles.
  st.Report.WorkReport[0] = ReportColumn{{' ', ' '}, 5, 1, 1, 1, {' ', ' '}};
  st.Report.WorkReport[1] = ReportColumn{{' ', ' '}, 5, 1, 8, 1, {' ', ' '}};
  frmRptSetup f(ctx);
  // Toggling Show Titles is refused: the box ends unchecked and a single message names TITLE.
  Find<QCheckBox>(&f, "chkShowTitles")->click();
  EXPECT_FALSE(Find<QCheckBox>(&f, "chkShowTitles")->isChecked());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"TITLE is too close to another field. Increase spacing."});
  // Cancel leaves the work report as it was, with field 1 still at 8.
  Click(&f, "cmdCancel");
  EXPECT_FALSE(f.WasAccepted());
  EXPECT_EQ(st.Report.WorkReport[1].Column, 8);
}
