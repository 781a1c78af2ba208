// The macro keys editor as a user drives it: save and exit.
#include "SetupFormsTestSupport.h"
#include "frmEditMacro.h"

#include "forms/Prompts.h"
#include "storage/AuxFiles.h"
#include "testsupport/Files.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace qiv;
using namespace editorforms;
using testsupport::Find;

TEST_F(EditorForm, MacroKeysSaveAndExit) {
  frmEditMacro f(st);
  // The tester checks the combo's model on every change and aborts the test at the first
  // inconsistency.
  QAbstractItemModelTester tester(Find<QComboBox>(&f, "cboKeys")->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(Find<QComboBox>(&f, "cboKeys")->count(), 29);
  EXPECT_EQ(Find<QComboBox>(&f, "cboKeys")->itemText(0), "Alt + 1");
  EXPECT_EQ(Find<QComboBox>(&f, "cboKeys")->itemText(28), "Alt + Z");
  EXPECT_EQ(Find<QComboBox>(&f, "cboKeys")->currentIndex(), 0);
  EXPECT_EQ(Find<QLineEdit>(&f, "txtMacroText")->maxLength(), 64);
  Find<QLineEdit>(&f, "txtMacroText")->clear();
  // With empty text, Save only shows a message and stores nothing.
  testsupport::Click(&f, "cmdSave");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Macro Text Specified."});
  Find<QComboBox>(&f, "cboKeys")->setCurrentIndex(11);  // Alt + B
  testsupport::Type(&f, "txtMacroText", "Carson<Tab>");
  testsupport::Click(&f, "cmdSave");
  // The typed "<Tab>" is stored as "{TAB}", yet reselecting the key shows the typed form again.
  EXPECT_EQ(st.Macro.Macros[11], "Carson{TAB}");
  // The save writes the macro file at once; with this one macro it is 2100 bytes.
  EXPECT_EQ(testsupport::ReadFile(dir + "/BOOKS.MCR").size(), 2100u);
  Find<QComboBox>(&f, "cboKeys")->setCurrentIndex(0);
  // Switching keys reloads the box from that key's macro, and key 0 has none.
  EXPECT_EQ(Find<QLineEdit>(&f, "txtMacroText")->text(), "");
  Find<QComboBox>(&f, "cboKeys")->setCurrentIndex(11);
  EXPECT_EQ(Find<QLineEdit>(&f, "txtMacroText")->text(), "Carson<Tab>");
  // The OK button is labelled Exit and is the default button; clicking it closes the editor as
  // accepted.
  EXPECT_EQ(Find<QPushButton>(&f, "cmdOK")->text(), "&Exit");
  EXPECT_TRUE(Find<QPushButton>(&f, "cmdOK")->isDefault());
  testsupport::Click(&f, "cmdOK");
  EXPECT_EQ(f.result(), QDialog::Accepted);
}
