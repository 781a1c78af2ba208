// Opens arbitrary bytes as a catalog's files (.DAT, .SET), a report format
// (.FMT), a memo file (.MEM), a macro file and the program settings, and
// runs the readers and writers over them. Parts of the input are separated
// by "QIV|"; a missing part takes the whole input.
#include "storage/SaveMarkTesting.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"

#include "platform/ScriptedUi.h"
#include "testsupport/FuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every run writes into the same scratch folder, so each file written below replaces the one from
// the previous input.
const std::string& Dir() { return testsupport::FuzzScratchDir("qivfuzz"); }

void Put(const std::string& name, const std::string& bytes) {
  // Trunc makes a shorter input leave no tail of an earlier, longer one.
  std::ofstream out(Dir() + "/" + name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The ui is built once for the process. With answerDefaults set, every box gets a default
  // answer, and the empty onUnexpected handler lets any box appear without stopping the run.
  static plat::ScriptedUi ui = [] {
    plat::ScriptedUi u;
    u.answerDefaults = true;
    u.onUnexpected = [](const std::string&) {};
    return u;
  }();
  plat::UiGuard guard(ui);
  ui.ClearTranscript();

  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  // The input is split on "QIV|" into at most five parts, and the fifth keeps any later
  // separators. For example, "aQIV|b" gives {"a","b"}, and parts 2 to 4 then take the whole input.
  for (size_t p = 0;;) {
    const size_t sep = input.find("QIV|", p);
    parts.push_back(input.substr(p, sep - p));
    if (sep == std::string::npos || parts.size() == 5) break;
    p = sep + 4;
  }
  auto part = [&](size_t i) { return i < parts.size() ? parts[i] : input; };
  Put("F.DAT", part(0));
  Put("F.SET", part(1));
  Put("R.FMT", part(2));
  Put("F.MEM", part(3));
  Put("F.MCR", part(4));
  // The program settings file always gets the whole input, not a part.
  Put("BRENLOW.SET", input);

  plat::FileTable files;
  qiv::CatalogState st(files);
  st.Paths.CatalogDir = st.Paths.ProgramDir = Dir();
  const int16_t no = qiv::OpenCatalog(st, Dir(), "F");
  if (no > 0) {
    st.Catalog.CatalogName = "F";
    st.Catalog.CatalogFileNo = no;
    qiv::ReadCatalogSettings(st, Dir() + "/F");
    st.Search.Criteria[0] = {0, "a"};
    st.Search.CriteriaCount = 1;
    st.Search.EndCriteria[0] = {int16_t(input.size() % 21), "M"};
    st.Search.EndCriteriaCount = 1;
    const double count = st.Catalog.CurrentHeader.EntryCount;
    // The entry numbers cover the first entries, the last, one past the end, and values far beyond
    // any real count.
    for (float n : {1.0f, 2.0f, float(count), float(count) + 1, 1e9f, 3e38f}) {
      qiv::EntryRecord e;
      // ReadEntry returns -1 on success; any other result skips the checks on that number.
      if (qiv::ReadEntry(st, e, st.Catalog.CurrentHeader, n, no) != -1) continue;
      for (int i = 0; i < qiv::kLineCount; ++i) (void)qiv::CalcLineValue(st.Catalog, e, i);
      (void)qiv::SearchCriteriaTest(st.Search, e);
      (void)qiv::AlphaCriteriaTest(st.Search, e);
      (void)qiv::PastRangeEnd(st.Search, e);
      (void)qiv::ReadMemo(st, e.MemoNo);
      if (n == 1.0f) qiv::WriteEntry(::qiv::TestChange(st, no), st, e, st.Catalog.CurrentHeader, 1, no);
    }
    qiv::WriteCatalogSettings(st, "F", qiv::SettingsChange{qiv::kAllSettingsParts, st.Catalog.CurrentSettings});
    qiv::CloseCatalog(st, no);
  }
  qiv::ReportColumns cols{};
  qiv::ReportColumn options;
  // ClampReportWidths runs only on columns from a successful read.
  if (qiv::ReadReportFormat(*st.Files, st.Paths, "R", cols, options) == -1) qiv::ClampReportWidths(st.Catalog, cols);
  st.Catalog.CatalogName = "F";
  (void)qiv::ReadMemo(st, 1);
  (void)qiv::ReadMemo(st, 2.5f);
  qiv::ReadMacros(st);
  qiv::ReadProgramSettings(*st.Files, st.Paths, st.Program);
  (void)qiv::WriteProgramSettings(st.Paths, st.Program);
  return 0;
}
