// Lays arbitrary entries out by an arbitrary report format (the bytes of a
// .FMT file) on a recording printer and into an ASCII file, and wraps
// arbitrary memo texts: no crash, no hang, rows never longer than 255.
#include "reports/PrintModule.h"
#include "reports/RecordingPrinter.h"
#include "storage/FileProc.h"
#include "testsupport/FuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace qiv;

namespace {

// Reads a little-endian signed 16-bit value, low byte first: bytes 0x34 0x12 give 0x1234, and 0xFF
// 0xFF gives -1.
int16_t Int16At(const uint8_t* p) { return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = testsupport::FuzzScratchDir("prnfuzz");
  // The input starts with one record per report column plus one for the options, all of
  // kReportRecordSize bytes. Ten control bytes follow, and the rest is text; shorter inputs are
  // skipped.
  constexpr size_t kFormat = (kReportColumnCount + 1) * kReportRecordSize;
  if (size < kFormat + 10) return 0;
  CatalogState st;
  StartupState ss;
  RecordingPrinter printer;
  // C++ % keeps the sign of the dividend, so the height ranges from 2000 - 3999 = -1999 up to 2000
  // + 3999 = 5999.
  printer.Height = 2000 + Int16At(data + kFormat) % 4000;
  PrintModule prn(st, ss, &printer);
  for (int i = 0; i <= kReportColumnCount; ++i) {
    // Each record's four fields are read from its third byte on; the first two bytes are not read.
    const uint8_t* r = data + i * kReportRecordSize + 2;
    ReportColumn c;
    c.Width = Int16At(r);
    c.Row = Int16At(r + 2);
    c.Column = Int16At(r + 4);
    c.LinesPerEntry = Int16At(r + 6);
    // The record after the last column fills the report options instead of a column.
    if (i < kReportColumnCount) st.Report.CurrentReport[size_t(i)] = c;
    else st.Report.CurrentReportOptions = c;
  }
  const uint8_t* flags = data + kFormat + 2;
  // The control bytes set the layout flags: LockTop 0 to 3, one bit each for Dashed and
  // ColHeadings, PageNum 2 when bit 2 is set and 1 otherwise, and TopMargin 0 to 7.
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
    v.LockTop = int16_t(flags[0] % 4);
    v.Dashed = int16_t(flags[1] & 1);
    v.ColHeadings = int16_t(flags[1] >> 1 & 1);
    v.PageNum = int16_t(flags[1] >> 2 & 1 ? 2 : 1);
    v.TopMargin = int16_t(flags[2] % 8);
  });
  // A remainder of 1 maps to 0, so only paper modes 0 and 2 are used.
  st.Output.PaperMode = int16_t(flags[3] % 3 == 1 ? 0 : flags[3] % 3);
  const std::string rest(reinterpret_cast<const char*>(data + kFormat + 10), size - kFormat - 10);
  for (int i = 0; i < kLineCount; ++i) {
    st.Catalog.LineDefs[size_t(i)].LineType = int16_t(2 + (i + flags[4]) % 4);
    st.Catalog.Formulas[size_t(i)] = LineFormula{int16_t((i + 1) % kLineCount), int16_t(flags[5] % kLineCount),
                                                 int16_t(flags[4] % 5), int16_t(i % 7 == 3 ? -1 : 0)};
  }
  EntryRecord e;
  for (int i = 0; i < kLineCount; ++i) {
    // Each line takes up to 40 characters of the text, starting at i*37 wrapped by its size, so
    // lines overlap. An empty text gives empty lines, with no division by zero.
    const size_t at = rest.empty() ? 0 : (size_t(i) * 37) % rest.size();
    e.Lines[size_t(i)] = rest.substr(at, 40);
  }
  // Title, page number and top of page are all set pending, so the first page prints its heading.
  st.Print.TitlePending = -1;
  st.Print.PageNoPending = -1;
  st.Print.TopOfPage = -1;
  st.Output.ReportTitle = rest.substr(0, 130);
  // The same three entries go first to the recording printer (destination 1), then to an ASCII
  // file (destination 3) in the scratch folder.
  st.Output.ReportDest = 1;
  for (float n = 1; n <= 3; ++n) prn.PrintEntry(n, e);
  const std::string path = folder + "/out.txt";
  st.Output.ReportDest = 3;
  st.Print.TopOfPage = -1;
  st.Print.ExportFileNo = OpenFileWithPrompt(*st.Files, path, kModeOutput, 0, 0);
  for (float n = 1; n <= 3; ++n) prn.PrintEntry(n, e);
  st.Files->CloseAll();
  // A printed row longer than kPrintRowWidth aborts, which the fuzzer reports as a failure.
  for (const std::string& row : st.Print.Lines)
    if (row.size() > size_t(kPrintRowWidth)) std::abort();
  // Widths run from -8 to 247, so zero and negative widths are exercised too.
  const int width = int(flags[6]) - 8;
  const auto lines = PrintModule::WrapMemo(rest, width);
  // Wrapping may not yield more lines than the text's length plus two.
  if (lines.size() > rest.size() + 2) std::abort();
  return 0;
}
