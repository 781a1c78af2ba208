/*
 * Checks the Qt helpers against a small dialog whose OK button either shows a message through
 * plat::Ui, when the name box is empty, or accepts the dialog. The first test drives the form
 * directly and answers the message from the queue. The second lets a registered handler fill in
 * and close the dialog while plat::ShowModal runs it.
 */
#include "testsupport/QtUi.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A small form with the usual control names.
class frmProbe : public QDialog {
public:
  frmProbe() {
    setObjectName("frmProbe");
    setWindowTitle("Probe");
    auto* txtName = new QLineEdit("old", this);
    txtName->setObjectName("txtName");
    auto* cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    auto* mnuClear = new QAction("Clear", this);
    mnuClear->setObjectName("mnuClear");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtName);
    layout->addWidget(cmdOK);
    connect(cmdOK, &QPushButton::clicked, this, [this, txtName] {
      if (txtName->text().isEmpty()) plat::Ui().Message("Please enter a name.", "Probe");
      else accept();
    });
    connect(mnuClear, &QAction::triggered, txtName, &QLineEdit::clear);
  }
};

using QtUiHelpers = QtUiTest;

TEST_F(QtUiHelpers, TypeClickAndTriggerByObjectName) {
  frmProbe form;
  Type(&form, "txtName", "Ada");
  EXPECT_EQ(Find<QLineEdit>(&form, "txtName")->text(), "Ada");
  Trigger(&form, "mnuClear");
  // The trigger emptied the box, so the click shows the message; this queued answer closes it, and
  // without it the box would fail as unexpected.
  ui.PushAnswer(plat::MsgResult::OK);
  Click(&form, "cmdOK");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Please enter a name."});
  Type(&form, "txtName", "Bea");
  Click(&form, "cmdOK");
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_THROW(Find<QLineEdit>(&form, "txtMissing"), std::runtime_error);
}

TEST_F(QtUiHelpers, ADialogRunsThroughItsHandler) {
  OnDialog("frmProbe", [](QDialog& d) {
    Type(&d, "txtName", "Cy");
    Click(&d, "cmdOK");
    return d.result();
  });
  frmProbe form;
  EXPECT_EQ(plat::ShowModal(form), QDialog::Accepted);
  // The text the handler typed is still in the form after ShowModal returns.
  EXPECT_EQ(Find<QLineEdit>(&form, "txtName")->text(), "Cy");
}

}  // namespace
