#pragma once
// The main window's widget tests: a program folder and a catalog folder of
// their own, a small catalog made through the storage procedures, scripted
// UI services, scripted dialogs and scripted neighbours.
#include "storage/SaveMarkTesting.h"
#include "frmEnterNumber.h"
#include "frmQIVMain.h"
#include "mainwindow/Services.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "testsupport/Env.h"
#include "testsupport/Files.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QPushButton>
#include <functional>
#include <map>
#include <set>

namespace mwtest {

using namespace qiv;

// Records every call and runs what the test scripted for it.
// Offer() sets the slots of the names given; the others stay empty.
struct ScriptedNeighbours : NeighbourServices {
  std::set<std::string> has;
  std::vector<std::string> calls;
  std::map<std::string, std::function<void()>> effects;
  // The answer of a form that is accepted or cancelled (true unless set).
  std::map<std::string, bool> answers;
  int16_t prepareResult = 0;
  void Call(const std::string& n) {
    calls.push_back(n);
    if (auto it = effects.find(n); it != effects.end()) it->second();
  }
  void Offer(std::set<std::string> names) {
    has = std::move(names);
    const auto slot = [this](const char* n, std::function<void()>& f) {
      f = nullptr;
      if (has.count(n)) f = [this, n] { Call(n); };
    };
    const auto form = [this](const char* n, std::function<bool()>& f) {
      f = nullptr;
      if (has.count(n))
        f = [this, n] {
          Call(n);
          const auto it = answers.find(n);
          return it == answers.end() || it->second;
        };
    };
    slot("frmCatMaint", frmCatMaint);
    form("frmMemo", frmMemo);
    form("frmPicSound", frmPicSound);
    slot("frmPicture", frmPicture);
    slot("frmEditMacro", frmEditMacro);
    PrepareExport = nullptr;
    ExportEntries = nullptr;
    if (has.count("PrepareExport")) {
      PrepareExport = [this] {
        Call("PrepareExport");
        return prepareResult;
      };
      ExportEntries = [this] { Call("ExportEntries"); };
    }
  }
};

struct LineSpec {
  int line;
  int width;
  int16_t type = kLinePlain;
  const char* name = "";
};

class MainWindowTest : public testsupport::QtUiTest {
protected:
  testsupport::TempDir dir{"qivmain"};
  std::string cats = dir / "cats";
  std::unique_ptr<testsupport::ScopedEnv> programDir;
  CatalogState st;
  StartupState ss;
  ScriptedNeighbours nb;
  std::unique_ptr<frmQIVMain> w;
  bool ended = false;

  void SetUp() override {
    QtUiTest::SetUp();
    ui.answerDefaults = true;  // message boxes with OK alone answer OK
    testsupport::WriteFile(cats + "/.keep", "");
    programDir = std::make_unique<testsupport::ScopedEnv>("QIV_PROGRAM_DIR", dir.path());
    OnDialog("frmStart", [](QDialog&) { return 1; });
  }
  void TearDown() override {
    if (w) {
      OnDialog("frmEnd", [](QDialog&) { return 1; });
      w->Form_Unload();
      w.reset();
    }
    st.Files->CloseAll();
    QtUiTest::TearDown();
  }

  // Makes cats/NAME with the lines given and the entries' texts (line
  // order), makes QIV.INI name it, and builds the keyed lines' indexes.
  void MakeCatalog(const std::string& name, const std::vector<LineSpec>& lines,
                   const std::vector<std::vector<std::string>>& entries = {}) {
    CatalogState cs;
    cs.Paths.CatalogDir = cats;
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(cs, name, defs, h);
    for (const LineSpec& l : lines) {
      h.LineLengths[size_t(l.line)] = int16_t(l.width);
      defs[size_t(l.line)].LineType = l.type;
      if (*l.name) {
        std::string n = l.name;
        n.resize(kLineNameSize, ' ');
        defs[size_t(l.line)].Name = n;
      }
    }
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(cs, JoinPath(cats, name), defs, h);
    const int16_t f = OpenCatalog(cs, cats, name);
    ASSERT_GT(f, 0);
    cs.Catalog.CatalogName = name;
    cs.Catalog.CatalogFileNo = f;
    float n = 0;
    for (const auto& texts : entries) {
      EntryRecord e;
      e.Status = kStatusActive;
      for (size_t i = 0; i < texts.size(); ++i) e.Lines[i] = texts[i];
      n += 1;
      ASSERT_EQ(WriteEntry(::qiv::TestChange(cs, f), cs, e, cs.Catalog.CurrentHeader, n, f), 0);
    }
    cs.Catalog.CurrentHeader.EntryCount = n;
    WriteCatalogHeader(::qiv::TestChange(cs, f), cs, f, cs.Catalog.CurrentHeader);
    for (const LineSpec& l : lines)
      if (IsKeyedLine(l.type))
        BuildLineIndex(::qiv::TestChange(cs, f), cs, int16_t(l.line), cs.Catalog.CurrentHeader, f, name);
    cs.Files->CloseAll();
    testsupport::WriteFile(dir / "QIV.INI", "[Database]\r\nCurrentDB=" + JoinPath(cats, name) + "\r\n");
  }

  // BRENLOW.SET holding a security code.
  void StoreCode(int code) {
    std::string b(86, '\0');
    b[84] = char(code & 0xFF);
    b[85] = char((code >> 8) & 0xFF);
    testsupport::WriteFile(dir / "BRENLOW.SET", b);
  }

  // The security prompt answers text (nullopt: Cancel).
  void AnswerSecurity(std::optional<std::string> text) {
    OnDialog("frmEnterNumber", [text](QDialog& d) {
      auto& f = static_cast<frmEnterNumber&>(d);
      if (!text) {
        f.cmdCancel_Click();
        return 0;
      }
      f.findChild<QLineEdit*>("txtNumber")->setText(QString::fromStdString(*text));
      f.cmdOK_Click();
      return 1;
    });
  }

  bool Load() {
    w = std::make_unique<frmQIVMain>(st, ss, nb);
    w->EndProgram = [this] { ended = true; };
    w->resize(632, 432);
    return w->Form_Load();
  }

  std::string Dat(const std::string& name = "BOOKS") { return testsupport::ReadFile(cats + "/" + name + ".DAT"); }
  std::string Box(int i) { return w->FieldBox(i)->text().toStdString(); }
  void SetBox(int i, const std::string& t) { w->FieldBox(i)->setText(QString::fromStdString(t)); }
  bool Enabled(const std::string& n) {
    if (QAction* a = w->Action(n)) return a->isEnabled();
    if (QPushButton* b = w->Button(n)) return b->isEnabled();
    if (QMenu* m = w->Menu(n)) return m->menuAction()->isEnabled();
    ADD_FAILURE() << "no command " << n;
    return false;
  }
};

// MBF singles as the entries file keeps them.
inline std::string Mbf(float v) {
  if (v == 0) return std::string(4, '\0');
  if (v == 1) return std::string("\0\0\0\x81", 4);
  if (v == 2) return std::string("\0\0\0\x82", 4);
  if (v == 5) return std::string("\0\0\x20\x83", 4);
  if (v == 9) return std::string("\0\0\x10\x84", 4);
  ADD_FAILURE() << "no MBF for " << v;
  return {};
}

// The sound players' tests: a scratch folder of their own.
class SoundPlayerTest : public testsupport::QtUiTest {
protected:
  testsupport::TempDir dir{"sound"};
};

}  // namespace mwtest
