#pragma once
// Shared fixture of the configuration program's widget tests: a scratch
// store holding a small folder list (A with a real folder, B empty, C with
// a folder that is gone, and two recent folders), the scripted UI and
// dialogs, and the forms' controls found by object name.
#include "FormMain.h"
#include "platform/QtUi.h"
#include "qScrollTreeView.h"
#include "rules_fixture.h"
#include "testsupport/QtUi.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace vantrocforms {

using namespace vantroc;

// A form's control, found by its object name.
template <class W>
W* Control(QObject& form, const char* name) {
  W* w = form.findChild<W*>(name);
  if (!w) ADD_FAILURE() << "no control " << name;
  return w;
}
inline QPushButton* Button(QObject& form, const char* name) { return Control<QPushButton>(form, name); }
inline QAction* Action(QObject& form, const char* name) { return Control<QAction>(form, name); }
inline TqScrollTreeView* TreeOf(QObject& form) { return Control<TqScrollTreeView>(form, "Tree"); }

// A caption's access key, upper-cased ("&&" is a plain "&"); none: 0.
inline QChar AccessKey(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1].toUpper();
    ++i;
  }
  return QChar();
}

// The keys that more than one caption uses.
inline QString SharedKeys(const QStringList& captions) {
  QString seen, shared;
  for (const QString& c : captions) {
    const QChar k = AccessKey(c);
    if (k.isNull()) continue;
    if (seen.contains(k) && !shared.contains(k)) shared += k;
    seen += k;
  }
  return shared;
}

class Forms : public VantrocWorld {
protected:
  void SetUp() override {
    VantrocWorld::SetUp();
    testsupport::App();
    plat::ScriptDialogs(true);
    work = Folder("Work1");
    folderlist::FolderList list{{{"A", {work}}, {"B", {}}, {"C", {dir + "/gone"}}}, {Folder("r1"), Folder("r2")}};
    folderlist::FolderListTree t;
    t.LoadSettings();
    ASSERT_EQ(t.SaveSettings({}, list), folderlist::FolderListTree::SaveResult::Saved);
  }
  void TearDown() override {
    plat::ScriptDialogs(false);
    plat::ClearDialogHandlers();
    VantrocWorld::TearDown();
  }
  QModelIndex Top(TfrmMain& f, int row) { return f.TreeModel()->index(row, 0); }
  QString Text(const QModelIndex& i) { return i.data().toString(); }
  std::string work;
};

}  // namespace vantrocforms
