// The options dialog as a user works it from the main window.
#include "VantrocFormsTestSupport.h"
#include "FormOptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace vantroc;
using namespace vantrocforms;
using plat::MsgResult;

TEST_F(Forms, OptionsDialog) {
  TfrmMain f;
  f.Rules().options.menuCaption = "&Vantro";
  // OK without a change leaves Apply as it was.
  plat::RegisterDialogHandler("TfrmOptions", [](QDialog& d) {
    auto& o = static_cast<TfrmOptions&>(d);
    EXPECT_EQ(o.windowTitle(), "Options");
    EXPECT_EQ(Control<QLineEdit>(o, "txtMenuCaption")->text(), "&Vantro");
    Button(o, "butOK")->click();
    return o.result();
  });
  f.butOptionsClick();
  EXPECT_FALSE(Button(f, "butApply")->isEnabled());
  // A caption changed only in case is a change.
  plat::RegisterDialogHandler("TfrmOptions", [](QDialog& d) {
    auto& o = static_cast<TfrmOptions&>(d);
    Control<QLineEdit>(o, "txtMenuCaption")->setText("&VANTRO ");
    Button(o, "butOK")->click();
    return o.result();
  });
  f.butOptionsClick();
  EXPECT_TRUE(Button(f, "butApply")->isEnabled());
  EXPECT_EQ(f.Rules().options.menuCaption, "&VANTRO");
  // Defaults then Cancel changes nothing.
  f.Rules().options.confirmDelete = false;
  plat::RegisterDialogHandler("TfrmOptions", [](QDialog& d) {
    auto& o = static_cast<TfrmOptions&>(d);
    EXPECT_FALSE(Control<QCheckBox>(o, "chkConfirmDelete")->isChecked());
    Button(o, "butDefault")->click();
    EXPECT_TRUE(Control<QCheckBox>(o, "chkConfirmDelete")->isChecked());
    EXPECT_EQ(Control<QLineEdit>(o, "txtMenuCaption")->text(), "&Vantro");
    Button(o, "butCancel")->click();
    return o.result();
  });
  f.butOptionsClick();
  EXPECT_FALSE(f.Rules().options.confirmDelete);
  EXPECT_EQ(f.Rules().options.menuCaption, "&VANTRO");
}

// Every control of the dialog is reached by its own key: the caption field
// through its label.
TEST_F(Forms, OptionsDialogAccessKeys) {
  TfrmMain f;
  plat::RegisterDialogHandler("TfrmOptions", [](QDialog& d) {
    QStringList captions;
    for (auto* b : d.findChildren<QAbstractButton*>()) captions << b->text();
    for (auto* l : d.findChildren<QLabel*>())
      if (l->buddy()) captions << l->text();
    auto* caption = Control<QLabel>(d, "lblMenuCaption");
    EXPECT_EQ(caption->buddy(), Control<QLineEdit>(d, "txtMenuCaption"));
    EXPECT_FALSE(AccessKey(caption->text()).isNull()) << caption->text().toStdString();
    EXPECT_TRUE(caption->text().contains("the \"&&\" character")) << "the ampersand still shows";
    EXPECT_EQ(SharedKeys(captions), "") << captions.join(" | ").toStdString();
    d.reject();
    return int(QDialog::Rejected);
  });
  f.butOptionsClick();
}
