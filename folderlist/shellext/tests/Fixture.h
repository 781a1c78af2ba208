/*
 * Builds a separate sandbox for each context-menu test: a temporary folder holding HOME, the XDG
 * config and data folders and a Desktop, a scoped registry store, scripted dialogs, and a
 * file-operation UI that records errors. Make creates a handler through the factory, the way the
 * shell does, gets IContextMenu from it and initialises it with a FilesData selection; tests then
 * fill and invoke the menu. SetUp notes how many menu bitmaps are alive and TearDown expects the
 * same count, so every handler must have released its menu before the fixture ends.
 */
#pragma once
// A scratch world for the extension's tests: a registry store, HOME and the
// XDG folders in a temporary folder, scripted UI services and a file
// operation face that answers from a queue.
#include "folderlist/FolderListTree.h"
#include "platform/Com.h"
#include "platform/FileOperation.h"
#include "platform/Menu.h"
#include "platform/MenuTesting.h"
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Env.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"
#include "vantro/VantroUnit.h"
#include "vantro/VantroUnitTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantro::test {

namespace fs = std::filesystem;
using namespace plat::com;

inline std::string ReadFile(const fs::path& p) { return testsupport::ReadFile(p.string()); }
inline void WriteFile(const fs::path& p, const std::string& text) { testsupport::WriteFile(p.string(), text); }
using testsupport::ScopedEnv;

// A replace question fails the test and is cancelled; each error text is kept in errors, in order,
// and answered with Skip so the operation goes on.
class TestFileOpUi : public plat::FileOperationUi {
public:
  plat::ReplaceAnswer AskReplace(const std::string& target, const std::string&) override {
    ADD_FAILURE() << "unexpected replace question for " << target;
    return plat::ReplaceAnswer::Cancel;
  }
  plat::ErrorAnswer ShowError(const std::string& text, const std::string&) override {
    errors.push_back(text);
    return plat::ErrorAnswer::Skip;
  }
  std::vector<std::string> errors;
};

// The selection as the shell hands it over.
class FilesData final : public IDataObject {
public:
  // With textOnly set, only CF_TEXT is offered, so a request for CF_HDROP gets DV_E_FORMATETC;
  // otherwise only CF_HDROP with TYMED_HGLOBAL is answered, with a drop list built from names_ on
  // each call.
  explicit FilesData(std::vector<std::string> names, bool textOnly = false)
      : names_(std::move(names)), textOnly_(textOnly) {}
  HRESULT QueryInterface(REFIID riid, void** o) override {
    if (riid == IID_IUnknown || riid == IID_IDataObject) return *o = this, S_OK;
    return *o = nullptr, E_NOINTERFACE;
  }
  // Reference counting does nothing because the object lives on the stack in Make, so a handler
  // must not keep it after Initialize returns.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetData(const FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    if (textOnly_ && f->cfFormat == CF_TEXT) {
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = GlobalAlloc(6);
      return S_OK;
    }
    if (textOnly_ || f->cfFormat != CF_HDROP || !(f->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = MakeDropList(names_);
    return S_OK;
  }

private:
  std::vector<std::string> names_;
  bool textOnly_;
};

class ExtensionTest : public ::testing::Test {
protected:
  // env_ is a deque, so each emplaced ScopedEnv keeps its address as more are added; all of them
  // live as long as the fixture.
  void SetUp() override {
    root_ = dir_.path();
    env_.emplace_back("HOME", root_.string() + "/home");
    env_.emplace_back("XDG_CONFIG_HOME", root_.string() + "/home/.config");
    env_.emplace_back("XDG_DATA_HOME", root_.string() + "/home/.local/share");
    env_.emplace_back("TMPDIR", root_.string());
    desktop_ = root_ / "home/Desktop";
    fs::create_directories(desktop_);
    // File operations report to fileUi_ during the test; TearDown unsets it because fileUi_ is
    // destroyed with the fixture.
    plat::SetFileOperationUi(&fileUi_);
    // The baseline for TearDown's check that the handlers let go of their menu bitmaps.
    bitmaps_ = plat::menu::LiveBitmapCount();
  }
  void TearDown() override {
    EXPECT_EQ(plat::menu::LiveBitmapCount(), bitmaps_);  // every handler let its picture go
    plat::SetFileOperationUi(nullptr);
  }

  // A handler initialised with names (through the factory, as the shell
  // does). The test owns one reference.
  struct Handler {
    IShellExtInit* init = nullptr;
    IContextMenu* menu = nullptr;
    // Releases the two references Make took, the created object and the QueryInterface result,
    // menu first.
    ~Handler() {
      if (menu) menu->Release();
      if (init) init->Release();
    }
    // Relies on the factory's IShellExtInit pointer being the TContextMenu itself, which
    // TContextMenuTesting needs.
    TContextMenu& Object() { return *static_cast<TContextMenu*>(init); }
  };
  // Creation failures only mark the test failed; the returned HRESULT is Initialize's, which
  // callers check themselves.
  HRESULT Make(Handler& h, const std::vector<std::string>& names, bool textOnly = false) {
    void* p = nullptr;
    EXPECT_EQ(Factory().CreateInstance(nullptr, IID_IShellExtInit, &p), S_OK);
    h.init = static_cast<IShellExtInit*>(p);
    EXPECT_EQ(h.init->QueryInterface(IID_IContextMenu, &p), S_OK);
    h.menu = static_cast<IContextMenu*>(p);
    FilesData data(names, textOnly);
    return h.init->Initialize(nullptr, &data, 0);
  }

  // The menu as lines: "text #offset" (offset from first), "-" for a
  // separator, "text >" for a popup followed by its items indented.
  static void Describe(plat::menu::HMENU m, UINT first, std::vector<std::string>& out, const std::string& indent = "") {
    // Example: with first = 1, an item with id 1, a separator and an item with id 3 give "A #0",
    // "-", "C #2"; nested popups keep the same first, so their offsets also count from the outer
    // menu.
    for (int i = 0; i < plat::menu::GetMenuItemCount(m); ++i) {
      auto item = *plat::menu::GetMenuItem(m, UINT(i));
      switch (item.kind) {
        case plat::menu::ItemKind::Separator: out.push_back(indent + "-"); break;
        case plat::menu::ItemKind::String:
          out.push_back(indent + item.text + " #" + std::to_string(int(item.id) - int(first)));
          break;
        case plat::menu::ItemKind::Popup:
          out.push_back(indent + item.text + " >");
          Describe(item.submenu, first, out, indent + "  ");
          break;
      }
    }
  }

  // Declared first, so the temporary folder is destroyed after every member below it, env_
  // included.
  testsupport::TempDir dir_{"vantro"};
  fs::path root_, desktop_;
  plat::reg::ScopedStore store_;
  std::deque<ScopedEnv> env_;
  testsupport::ScriptedUiScope uiScope_;
  // A reference into uiScope_, valid because uiScope_ is declared and built before it.
  plat::ScriptedUi& ui_ = uiScope_.ui;
  TestFileOpUi fileUi_;
  size_t bitmaps_ = 0;
};

}  // namespace vantro::test
