// The formula editor as a user drives it through its dialog.
#include "SetupFormsTestSupport.h"
#include "frmCatSetup.h"
#include "frmEditFormula.h"

#include "forms/Prompts.h"
#include "testsupport/Files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace qiv;
using namespace setupforms;
using testsupport::Find;

TEST_F(SetupForm, EditFormulaThroughTheDialog) {
  st.Setup.Header.LineLengths[0] = 5;
  st.Setup.Header.LineLengths[2] = 5;
  frmCatSetup f(st, 100);
  Find<QLineEdit>(&f, "txtFieldName_0")->setText("Price");
  // setText alone does not reach the form; txtFieldName_Change passes the name on, so the formula
  // dialog can list it.
  f.txtFieldName_Change(0);
  Find<QLineEdit>(&f, "txtFieldName_2")->setText("Tax");
  f.txtFieldName_Change(2);
  f.optField_Click(3);
  OnDialog("frmEditFormula", [](QDialog& d) {
    auto& e = static_cast<frmEditFormula&>(d);
    // Only the two lines given a width and a name, 0 and 2, are offered as operands.
    EXPECT_EQ(Find<QComboBox>(&e, "cboField1")->count(), 2);
    EXPECT_EQ(Find<QComboBox>(&e, "cboOperator")->itemText(2), "Mutiplied By");
    EXPECT_EQ(Find<QComboBox>(&e, "cboField2")->itemData(1).toInt(), 2);
    EXPECT_EQ(Find<QLabel>(&e, "lblFieldName")->text(), "Line 3");
    Find<QComboBox>(&e, "cboField2")->setCurrentIndex(1);
    e.cmdOK_Click();
    // The handler's return value becomes the dialog's result; 1 is QDialog::Accepted.
    return 1;
  });
  f.cmdEditFormula_Click();
  EXPECT_EQ(Find<QLabel>(&f, "lblFormula_3")->text(), "Price + Tax");
  EXPECT_EQ(st.Catalog.Formulas[3], (LineFormula{0, 2, 0, -1}));
  f.cmdRemoveFormula_Click();
  EXPECT_TRUE(Find<QLabel>(&f, "lblFormula_3")->isHidden());
}
