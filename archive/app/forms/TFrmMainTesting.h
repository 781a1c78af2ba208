#pragma once
// Test hooks of the main window: the outside programs it starts and the
// add that dropped files lead to, replaced so a test sees what would run;
// and the window's parts that tests, the screenshot tool and the benchmark
// read or set (a const window gives a const part): its widgets, and its
// session with the state the command rules share.
#include "TFrmMain.h"
#include "app/MainSessionTesting.h"
#include "ui_TFrmMain.h"
#include "ui_TFrmMainToolBar.h"

namespace arvok {

// Part(w): the part of the window (const for a const window).
#define ARVOK_MAIN_PART(name)                       \
  static auto& name(TFrmMain& w) { return w.name; } \
  static const auto& name(const TFrmMain& w) { return w.name; }
// The same for a part laid out in TFrmMain.ui.
#define ARVOK_MAIN_UI_PART(name)                         \
  static auto& name(TFrmMain& w) { return w.ui_->name; } \
  static auto* name(const TFrmMain& w) { return w.ui_->name; }

struct TFrmMainTesting {
  using Start =
      std::function<bool(const std::string& program, const std::vector<std::string>& args, std::string* error)>;
  using Add = std::function<void(const std::vector<std::string>& files, bool keepFolderNames)>;
  // nullptr: the real start again.
  static void ReplaceProgramStart(TFrmMain& w, Start start) { w.startHook_ = std::move(start); }
  // The add of dropped files (the drop dialog's choices are in the session's drop).
  static void ReplaceDroppedAdd(TFrmMain& w, Add add) { w.addHook_ = std::move(add); }

  // The session; its archive component and listing, which most tests reach.
  static MainSession& Session(TFrmMain& w) { return w.session_; }
  static const MainSession& Session(const TFrmMain& w) { return w.session_; }
  static zip::TZipArchiver& ZipArchiver(TFrmMain& w) { return MainSessionTesting::Zip(w.session_); }
  static const zip::TZipArchiver& ZipArchiver(const TFrmMain& w) { return w.session_.Zip(); }
  static TFileListing& Listing(TFrmMain& w) { return w.session_.listing; }
  static const TFileListing& Listing(const TFrmMain& w) { return w.session_.listing; }
  // The list's widgets.
  ARVOK_MAIN_PART(Model)
  ARVOK_MAIN_UI_PART(FileDisplay)
  ARVOK_MAIN_UI_PART(FileIcons)
  ARVOK_MAIN_UI_PART(ListStack)
  static auto& ToolBar(TFrmMain& w) { return w.toolBarUi_->ToolBar; }
  static auto* ToolBar(const TFrmMain& w) { return w.toolBarUi_->ToolBar; }
  // The bar under the menus that holds the tool bar panel.
  static auto& toolDock_(TFrmMain& w) { return w.ui_->ToolDock; }
  static auto* toolDock_(const TFrmMain& w) { return w.ui_->ToolDock; }
  ARVOK_MAIN_UI_PART(PnlHeader)
  ARVOK_MAIN_UI_PART(lblFileHeader)
  ARVOK_MAIN_PART(StatusPanel)
  ARVOK_MAIN_PART(Timer)
  ARVOK_MAIN_PART(DlgProgress)
  // The side pane.
  ARVOK_MAIN_UI_PART(BrowsePanel)
  ARVOK_MAIN_PART(BrowseViewMenu)
  ARVOK_MAIN_UI_PART(DirTree)
  ARVOK_MAIN_PART(DirTreeModel)
  ARVOK_MAIN_UI_PART(HistoryList)
  ARVOK_MAIN_PART(HistoryModelPtr)
  ARVOK_MAIN_PART(DirTreeMenu)
  ARVOK_MAIN_PART(FsModel)
  ARVOK_MAIN_UI_PART(SysListView)
  ARVOK_MAIN_PART(HistoryMenu)
  // Menus and actions, by their menu items' names.
  ARVOK_MAIN_UI_PART(BtnOpen)
  ARVOK_MAIN_UI_PART(BtnBack)
  ARVOK_MAIN_PART(popCoolBarItem)
  ARVOK_MAIN_PART(dtCheckout)
  ARVOK_MAIN_PART(dtInstall)
  ARVOK_MAIN_UI_PART(mnuFile)
  ARVOK_MAIN_UI_PART(mnuEdit)
  ARVOK_MAIN_UI_PART(mnuTools)
  ARVOK_MAIN_UI_PART(mnuFavorites)
  ARVOK_MAIN_PART(FileListMenu)
  ARVOK_MAIN_UI_PART(mnuNewArchive)
  ARVOK_MAIN_UI_PART(BtnNewArchive)
  ARVOK_MAIN_UI_PART(mnuAdd)
  ARVOK_MAIN_UI_PART(BtnAddToArchive)
  ARVOK_MAIN_UI_PART(popAdd)
  ARVOK_MAIN_UI_PART(mnuSelectWithWildcard)
  ARVOK_MAIN_UI_PART(BtnViewFile)
  ARVOK_MAIN_UI_PART(mnuExtract)
  ARVOK_MAIN_UI_PART(mnuDelete)
  ARVOK_MAIN_UI_PART(mnuTest)
  ARVOK_MAIN_UI_PART(popOpen)
  ARVOK_MAIN_UI_PART(popOpenWith)
  ARVOK_MAIN_UI_PART(popView)
  ARVOK_MAIN_UI_PART(popExtract)
  ARVOK_MAIN_UI_PART(popDelete)
  ARVOK_MAIN_UI_PART(popProperties)
  ARVOK_MAIN_UI_PART(mnuMoveArchive)
  ARVOK_MAIN_UI_PART(mnuMakeEXE)
  ARVOK_MAIN_UI_PART(mnuMakeZIP)
  ARVOK_MAIN_UI_PART(mnuCheckout)
  ARVOK_MAIN_UI_PART(mnuInstall)
  ARVOK_MAIN_UI_PART(BtnCheckout)
  ARVOK_MAIN_PART(popFavDirs)
  // The Add dialog, Find Files and the viewer.
  ARVOK_MAIN_PART(AddDialog)
  ARVOK_MAIN_PART(DlgSelect)
  ARVOK_MAIN_PART(FrmView)
  // Drag and drop.
  ARVOK_MAIN_PART(DragFilesTrg)
  ARVOK_MAIN_PART(DragFilesSrc)
  ARVOK_MAIN_PART(Dragging)
};

#undef ARVOK_MAIN_PART
#undef ARVOK_MAIN_UI_PART

}  // namespace arvok
