// The fixture of the settings commands: a window with a recording
// association object, the desktop's association left alone.
#pragma once

#include "ArvokTestEnv.h"
#include "FormsTesting.h"
#include "TDlgCustomize.h"
#include "TFrmMainTesting.h"
#include "TIniCombo.h"
#include "app/Association.h"
#include "app/Settings.h"
#include "app/StartupRules.h"
#include "platform/Registry.h"
#include "testsupport/QtUi.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <filesystem>

using namespace arvok;
using plat::reg::Hive;
using plat::reg::Key;
using testsupport::Click;
using testsupport::Find;

namespace {

// Records each call by name, in order, and keeps the two states as flags; no error text is ever
// written. Each method uses the comma operator to record, then set the flag, then return true: the
// Restore and Unregister forms negate the false they assign.
struct FakeAssociation : AssociationOps {
  bool associated = false, registered = false;
  std::vector<std::string> calls;
  bool IsAssociated() override { return associated; }
  bool IsContextMenuRegistered() override { return registered; }
  bool Associate(std::string*) override { return calls.push_back("Associate"), associated = true; }
  bool RestoreAssociation(std::string*) override { return calls.push_back("Restore"), !(associated = false); }
  bool RegisterContextMenu(std::string*) override { return calls.push_back("Register"), registered = true; }
  bool UnregisterContextMenu(std::string*) override { return calls.push_back("Unregister"), !(registered = false); }
};

struct Settings : testsupport::QtUiTest {
  arvoktest::ScratchEnv env;
  // The variable is set in the scratch environment in the constructor, before any window is made.
  Settings() { env.Set(kDesktopAssociationEnv, "0"); }
  // A window with a recording association object.
  std::unique_ptr<TFrmMain> Window(FakeAssociation** fake) {
    auto w = std::make_unique<TFrmMain>();
    auto f = std::make_unique<FakeAssociation>();
    *fake = f.get();
    TFrmMainTesting::Session(*w).association = std::move(f);
    return w;
  }
  // An unchecked downcast that relies on the dialog really being a TDlgCustomize.
  static TDlgCustomize& C(QDialog& d) { return static_cast<TDlgCustomize&>(d); }
};

}  // namespace
