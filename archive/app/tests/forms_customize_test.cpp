// TDlgCustomize: what it applies and keeps over a restart, and a missing
// viewer.
#include "SettingsFixture.h"

// The first window's choices are applied and saved when it goes; a second window must then read
// them all back.
TEST_F(Settings, CustomizeAppliesAndSurvivesARestart) {
  const std::string viewer = env.Root() + "/viewer";
  arvoktest::ScratchEnv::Write(viewer, "#!/bin/sh\n");
  // The viewer must exist and be executable to pass the dialog's check.
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  {
    FakeAssociation* fake = nullptr;
    auto w = Window(&fake);
    OnDialog("TDlgCustomize", [&](QDialog& d) {
      TDlgCustomize& c = C(d);
      // Opened without a page, the dialog starts on Display.
      EXPECT_EQ(c.CurrentPage(), PageDisplay);
      EXPECT_EQ(GroupIndex(Widget<QGroupBox>(c, "rgSelectFiles")), 0);  // the list's defaults: the name alone
      EXPECT_TRUE(Widget<QCheckBox>(c, "cbAllowHeaderDrag")->isChecked());
      // The viewer box stays disabled until the external viewer is chosen below.
      EXPECT_FALSE(Widget<arvok::TIniCombo>(c, "cbViewerName")->isEnabled());
      Click(&c, "rgSelectFiles_0");
      Click(&c, "rgClickItems_0");
      Click(&c, "cbAllowHeaderDrag");
      Click(&c, "cbShowHeader");
      Click(&c, "rgArchiveStyle_0");
      Click(&c, "cbAssociate");
      Click(&c, "cbEnableContextMenus");
      Click(&c, "rgOpenArchives_1");
      Click(&c, "rbExternalViewer");
      EXPECT_TRUE(Widget<arvok::TIniCombo>(c, "cbViewerName")->isEnabled());
      EXPECT_FALSE(Widget<QRadioButton>(c, "rbInternalViewer")->isChecked());
      Widget<arvok::TIniCombo>(c, "cbViewerName")->setEditText(QString::fromStdString(viewer));
      Widget<QLineEdit>(c, "cbScanProgram")->setText("sh");
      Widget<QLineEdit>(c, "edtScanParams")->setText("-c true %d");
      Click(&c, "cbMin");
      QFont f("Monospace");
      f.setPointSize(13);
      // The font is set directly, with no font dialog.
      c.Font = f;
      Click(&c, "OKBtn");
      return d.result();
    });
    w->mnuCustomizeClick();
    // Checking cbAssociate and cbEnableContextMenus makes these two calls, in this order.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"Associate", "Register"}));
    // The first click style gives tracked selection, one-click activation and hot underlining; the
    // single-click hint and mouse tracking below follow from it.
    EXPECT_EQ(TFrmMainTesting::Session(*w).extendedStyles,
              LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT);
    // cbAllowHeaderDrag started checked, so the click turned header dragging off.
    EXPECT_FALSE(TFrmMainTesting::FileDisplay(*w)->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(TFrmMainTesting::FileDisplay(*w)->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick,
                                                                   nullptr, TFrmMainTesting::FileDisplay(*w)),
              1);
    EXPECT_TRUE(TFrmMainTesting::FileDisplay(*w)->hasMouseTracking());
    EXPECT_TRUE(TFrmMainTesting::Session(*w).settings.ClassicStyle);
    EXPECT_FALSE(TFrmMainTesting::Session(*w).settings.ReuseWindows);
    // The click on cbShowHeader hid the header.
    EXPECT_FALSE(TFrmMainTesting::PnlHeader(*w)->isVisibleTo(w.get()));
    EXPECT_EQ(TFrmMainTesting::FileDisplay(*w)->font().pointSize(), 13);
    EXPECT_EQ(TFrmMainTesting::DirTree(*w)->font().pointSize(), 13);
    EXPECT_TRUE(TFrmMainTesting::Session(*w).settings.UseCustomViewer);
    EXPECT_EQ(ReadCustomViewer(), viewer);
    VirusSettings v;
    ReadVirusSettings(v);
    EXPECT_EQ(v.command, "sh");
    EXPECT_EQ(v.params, "-c true %d");
    EXPECT_TRUE(v.runMinimised);
    EXPECT_FALSE(ReadReuseWindows());
    // The viewer path also goes into the history.
    EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Viewer"), std::vector<std::string>{viewer});
  }
  // The next window shows the same choices; Cancel changes nothing.
  FakeAssociation* fake = nullptr;
  auto w = Window(&fake);
  // The fake now reports both as done, so the dialog shows cbAssociate checked.
  fake->associated = fake->registered = true;
  EXPECT_EQ(TFrmMainTesting::Session(*w).extendedStyles,
            LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT);
  EXPECT_TRUE(TFrmMainTesting::Session(*w).settings.ClassicStyle);
  EXPECT_EQ(TFrmMainTesting::FileDisplay(*w)->font().pointSize(), 13);
  OnDialog("TDlgCustomize", [&](QDialog& d) {
    TDlgCustomize& c = C(d);
    EXPECT_EQ(GroupIndex(Widget<QGroupBox>(c, "rgSelectFiles")), 0);
    EXPECT_EQ(GroupIndex(Widget<QGroupBox>(c, "rgClickItems")), 0);
    EXPECT_EQ(GroupIndex(Widget<QGroupBox>(c, "rgArchiveStyle")), 0);
    EXPECT_EQ(GroupIndex(Widget<QGroupBox>(c, "rgOpenArchives")), 1);
    EXPECT_FALSE(Widget<QCheckBox>(c, "cbShowHeader")->isChecked());
    EXPECT_TRUE(Widget<QCheckBox>(c, "cbAssociate")->isChecked());
    EXPECT_TRUE(Widget<QRadioButton>(c, "rbExternalViewer")->isChecked());
    EXPECT_EQ(Widget<arvok::TIniCombo>(c, "cbViewerName")->currentText().toStdString(), viewer);
    EXPECT_TRUE(Widget<QCheckBox>(c, "cbMin")->isChecked());
    Click(&c, "cbAssociate");
    Click(&c, "rgArchiveStyle_1");
    // Cancel drops both the unchecked association and the second archive style.
    Click(&c, "CancelBtn");
    return d.result();
  });
  w->mnuCustomizeClick();
  // No calls are made, and the classic style stays set.
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_TRUE(TFrmMainTesting::Session(*w).settings.ClassicStyle);
}

TEST_F(Settings, AMissingViewerKeepsTheDialogOpenOnApplications) {
  FakeAssociation* fake = nullptr;
  auto w = Window(&fake);
  const std::string missing = env.Root() + "/no such viewer";
  OnDialog("TDlgCustomize", [&](QDialog& d) {
    TDlgCustomize& c = C(d);
    EXPECT_EQ(c.CurrentPage(), PageApplications);  // opened by Virus Scan
    Click(&c, "rbExternalViewer");
    Widget<arvok::TIniCombo>(c, "cbViewerName")->setEditText(QString::fromStdString(missing));
    // Moves away from Applications, so the check below shows that OK brings the failing page back.
    Widget<QTabWidget>(c, "PageControl")->setCurrentIndex(PageDisplay);
    ui.PushAnswer(plat::MsgResult::OK);
    Click(&c, "OKBtn");
    // A result of 0 means the dialog has not been accepted.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(c.CurrentPage(), PageApplications);
    EXPECT_EQ(ui.Messages().back(), "Unable to find the specified file viewer!");
    EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
    // The scanner is checked the same way.
    Widget<arvok::TIniCombo>(c, "cbViewerName")->setEditText("");
    Widget<QLineEdit>(c, "cbScanProgram")->setText("no-such-scanner-anywhere");
    ui.PushAnswer(plat::MsgResult::OK);
    Click(&c, "OKBtn");
    EXPECT_EQ(ui.Messages().back(), "Unable to find the specified virus scanner!");
    Widget<QLineEdit>(c, "cbScanProgram")->setText("");
    // With both fields empty, OK closes the dialog.
    Click(&c, "OKBtn");
    return d.result();
  });
  w->mnuCustomizeClick(PageApplications);
  // The history keeps the path all the same.
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Viewer"), std::vector<std::string>{missing});
  EXPECT_TRUE(TFrmMainTesting::Session(*w).settings.UseCustomViewer);
  // The saved viewer is the empty text, while the external viewer stays selected.
  EXPECT_EQ(ReadCustomViewer(), "");
}
