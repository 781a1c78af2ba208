// A listing printed into a PDF file and read back with pdftotext -layout:
// the title, the rows at their columns, the page numbers and the totals.
#include "testsupport/QtUi.h"

#include "PrintTestSupport.h"
#include "QtPrinterPort.h"
#include "forms/Prompts.h"
#include "mainwindow/MainWindowRules.h"
#include "testsupport/Env.h"
#include "platform/FileNumbers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <regex>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace printtest;

namespace {

class Screen : public HeadlessScreen {};

class PdfNeighbours : public NeighbourServices {
public:
  PrintModule& prn;
  PagedPrinterPort& pdf;
  PdfNeighbours(PrintModule& p, PagedPrinterPort& w) : prn(p), pdf(w) {
    frmListRange = [] { return true; };
    frmRTitle = [] { return std::optional<ReportTitle>(ReportTitle{"0", "Shelf list"}); };
    PrintEntry = [this](float n, const EntryRecord& e) { return prn.PrintEntry(n, e); };
    Printer = [this]() -> PrinterPort* { return &pdf; };
  }
};

std::string PdfText(const std::string& pdf, const char* mode = "-layout") {
  const std::string txt = pdf + ".txt";
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/usr/bin/pdftotext", "pdftotext", mode, pdf.c_str(), txt.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::string text = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ReadFile(txt) : "";
  ::unlink(txt.c_str());
  return text;
}

struct PrinterListing;

class PdfCrossCheck : public PrintTestT<testsupport::QtUiTest> {
  friend struct PrinterListing;

protected:
  void SetUp() override {
    PrintTestT::SetUp();
    if (access("/usr/bin/pdftotext", X_OK) != 0) GTEST_SKIP() << "pdftotext is not installed";
  }
};

// The user's printer behind the main window, listing entries 1 and 2 to
// the printer, every question answered with its default.
struct PrinterListing {
  QPrinterPort printer;
  PrintModule module;
  PdfNeighbours nb;
  Screen screen;
  MainWindowRules w;
  explicit PrinterListing(PdfCrossCheck& t) : module(t.st, t.ss, &printer), nb(module, printer), w(t.st, screen, nb) {
    t.st.Search.RangeStart = 1;
    t.st.Search.RangeEnd = 2;
    t.st.Output.ReportDest = 1;
    t.ui.answerDefaults = true;
  }
};

}  // namespace

TEST_F(PdfCrossCheck, ListingReadsBackAsLaidOut) {
  std::vector<std::string> titles;
  for (int i = 0; i < 90; ++i) titles.push_back("Book " + std::to_string(i + 1));
  std::vector<Book> books;
  for (int i = 0; i < 90; ++i) books.push_back({titles[size_t(i)].c_str(), "Writer", "2.50", "1"});
  Make(books);
  SimpleFormat();
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
    v.PageNum = 2;
    v.ColHeadings = 1;
  });
  const std::string path = dir / "list.pdf";
  PdfWriterPort pdf(path);
  PrintModule module(st, ss, &pdf);
  PdfNeighbours nb(module, pdf);
  Screen screen;
  MainWindowRules w(st, screen, nb);
  st.Search.RangeStart = 1;
  st.Search.RangeEnd = 90;
  st.Output.ReportDest = 1;
  ui.answerDefaults = true;
  w.Listings.ListRange();
  ASSERT_EQ(ui.Messages().back().rfind("Printed 90 entries.", 0), 0u);
  const std::string text = PdfText(path);
  ASSERT_FALSE(text.empty());
  // The title with the first page's number on its line, the headings, and
  // every row's values under their headings (pdftotext keeps columns, not
  // the exact count of blanks).
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("Shelf list", 0), 0u);
  EXPECT_EQ(lines[0].substr(lines[0].find_last_not_of(' ')), "1");
  size_t authorAt = std::string::npos, priceAt = std::string::npos;
  int rows = 0;
  for (const std::string& l : lines) {
    if (l.find("TITLE") != std::string::npos) {
      authorAt = l.find("AUTHOR");
      priceAt = l.find("PRICE");
    } else if (l.find("Book ") != std::string::npos) {
      ++rows;
      EXPECT_EQ(l.find("Writer"), authorAt) << l;
      EXPECT_EQ(l.find("2.50"), priceAt) << l;
    }
  }
  EXPECT_EQ(rows, 90);
  EXPECT_NE(authorAt, std::string::npos);
  // A later page's number, and the totals block at the end.
  EXPECT_NE(text.find("\f"), std::string::npos) << "more than one page";
  EXPECT_NE(text.find(" 2\n"), std::string::npos);
  EXPECT_NE(text.find("TOTAL VALUE(S) BY LINE:"), std::string::npos);
  EXPECT_NE(text.find("PRICE         : 225.00"), std::string::npos);
}

TEST_F(PdfCrossCheck, TwoCurrentEntriesAndEjectPageMakeOnePage) {
  Make({{"Dune", "Herbert", "12.50", "3"}, {"Emma", "Austen", "7.25", "2"}});
  SimpleFormat();
  const std::string path = dir / "entries.pdf";
  PdfWriterPort pdf(path);
  PrintModule module(st, ss, &pdf);
  PdfNeighbours nb(module, pdf);
  Screen screen;
  MainWindowRules w(st, screen, nb);
  for (float n : {1.0f, 2.0f}) {
    st.Catalog.CurrentEntryNo = n;
    st.Catalog.CurrentEntry = Entry(n);
    w.Listings.PrintCurrentEntry();
  }
  w.Listings.EjectPage();
  const std::string text = PdfText(path);
  EXPECT_NE(text.find("Dune"), std::string::npos);
  EXPECT_NE(text.find("Emma"), std::string::npos);
  size_t pages = 0;
  for (char c : text) pages += c == '\f';
  EXPECT_LE(pages, 1u) << "one page";
}

TEST_F(PdfCrossCheck, ThePageSitsInsideMarginsAndItsNumberAtTheRight) {
  Make({{"Dune", "Herbert", "12.50", "3"}});
  SimpleFormat();
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.PageNum = 2; });
  const std::string path = dir / "margins.pdf";
  PdfWriterPort pdf(path);
  PrintModule module(st, ss, &pdf);
  PdfNeighbours nb(module, pdf);
  Screen screen;
  MainWindowRules w(st, screen, nb);
  st.Search.RangeStart = 1;
  st.Search.RangeEnd = 1;
  st.Output.ReportDest = 1;
  ui.answerDefaults = true;
  w.Listings.ListRange();
  // pdftotext -bbox: each word with its box in points; A4 is 595 x 842.
  const std::string html = PdfText(path, "-bbox");
  const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  double left = 1e9, top = 1e9, right = 0, bottom = 0, numberLeft = -1;
  for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it) {
    const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]), x1 = std::stod((*it)[3]), y1 = std::stod((*it)[4]);
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
    if ((*it)[5] == "1") numberLeft = x0;
  }
  ASSERT_LT(left, 1e9) << html;
  const double margin = 12.7 / 25.4 * 72;  // half an inch in points
  EXPECT_GE(left, margin - 1);
  EXPECT_GE(top, margin - 1);
  EXPECT_LE(right, 595 - margin + 1);
  EXPECT_LE(bottom, 842 - margin + 1);
  EXPECT_GT(numberLeft, 595 - margin - 30) << "the page number ends at the right margin";
}

// A print with no printer to go to fails once; the job ends with it, and
// the printer chosen afterwards in Printer Setup prints the next listing.
TEST_F(PdfCrossCheck, AFailedJobEndsAndTheNextListingGoesToTheChosenFile) {
  // No printer at all: the print server is a socket nobody listens on.
  testsupport::ScopedEnv noServer("CUPS_SERVER", (dir / "no-print-server").c_str());
  Make({{"Dune", "Herbert", "12.50", "3"}, {"Emma", "Austen", "7.25", "2"}});
  SimpleFormat();
  PrinterListing listing(*this);
  QPrinterPort& printer = listing.printer;
  MainWindowRules& w = listing.w;
  w.Listings.ListRange();
  ASSERT_EQ(ui.Messages(), std::vector<std::string>{"Error:  482   Printer error"});

  for (const char* name : {"first.pdf", "second.pdf"}) {
    const std::string path = dir / name;
    ui.PushPrinter(plat::PrinterChoice{"", 1, true, path});
    printer.Setup();
    w.Listings.ListRange();
    EXPECT_EQ(ui.Messages().back().rfind("Printed 2 entries.", 0), 0u) << ui.Messages().back();
    const std::string text = PdfText(path);
    EXPECT_NE(text.find("Dune"), std::string::npos) << name << ": " << text;
    EXPECT_NE(text.find("Emma"), std::string::npos) << name << ": " << text;
  }
}

// A print into a file whose folder is not there fails. The printer made
// afresh after the failed job keeps the chosen file: once the folder is
// there, the next listing goes to that file without a new Printer Setup.
TEST_F(PdfCrossCheck, AfterAFailedPrintTheChosenFileIsKept) {
  Make({{"Dune", "Herbert", "12.50", "3"}, {"Emma", "Austen", "7.25", "2"}});
  SimpleFormat();
  PrinterListing listing(*this);
  QPrinterPort& printer = listing.printer;
  MainWindowRules& w = listing.w;
  const std::string folder = dir / "later";
  const std::string path = folder + "/list.pdf";
  ui.PushPrinter(plat::PrinterChoice{"", 1, true, path});
  printer.Setup();
  w.Listings.ListRange();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error:  482   Printer error\nUnable to write " + path + ": " +
                                                    plat::RuntimeErrorText(plat::ErrnoToRuntimeError(ENOENT)) +
                                                    ". Nothing was written into it."});

  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ui.ClearTranscript();
  w.Listings.ListRange();
  ASSERT_FALSE(ui.Messages().empty());
  EXPECT_EQ(ui.Messages().back().rfind("Printed 2 entries.", 0), 0u) << ui.Messages().back();
  EXPECT_NE(PdfText(path).find("Dune"), std::string::npos);
}

// A listing printed into a file on a full disk: the toolkit's PDF writer
// reports no failure, but the listing does not claim it printed: it names
// the file and the reason, leaves no partial file and keeps the file of
// that name from before; once there is room again the same printer prints
// the next listing into that file. So for a short name and for one as long
// as the disk takes, whose work file must still be made beside it.
TEST_F(PdfCrossCheck, APrintThatDoesNotReachItsFileIsAPrinterError) {
  const std::string disk = dir / "disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small disk cannot be mounted here (needs root)";
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  Make({{"Dune", "Herbert", "12.50", "3"}, {"Emma", "Austen", "7.25", "2"}});
  SimpleFormat();
  PrinterListing listing(*this);
  QPrinterPort& printer = listing.printer;
  MainWindowRules& w = listing.w;
  const std::string filler = disk + "/filler";
  for (const std::string& name : {std::string("list.pdf"), std::string(246, 'L') + ".pdf"}) {
    const std::string path = disk + "/" + name;
    {
      std::ofstream old(path, std::ios::binary);
      old << "the listing before";
    }
    {
      const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(fd, 0);
      const std::string block(4096, 'x');
      while (write(fd, block.data(), block.size()) > 0) {}
      close(fd);
    }
    ui.ClearTranscript();
    ui.PushPrinter(plat::PrinterChoice{"", 1, true, path});
    printer.Setup();
    w.Listings.ListRange();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error:  482   Printer error\nUnable to write " + path +
                                                      ": Disk full. Nothing was written into it; the file of that "
                                                      "name from before is kept."})
        << name.size();
    EXPECT_EQ(ReadFile(path), "the listing before") << name.size();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(disk)) names.push_back(e.path().filename());
    std::vector<std::string> expected{"filler", name};
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << name.size();

    ASSERT_EQ(unlink(filler.c_str()), 0);
    ui.ClearTranscript();
    w.Listings.ListRange();
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back().rfind("Printed 2 entries.", 0), 0u) << ui.Messages().back();
    EXPECT_NE(PdfText(path).find("Dune"), std::string::npos) << name.size();
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
}

// The finished work file cannot take the chosen name (a folder of that
// name is there): the listing says so, and leaves neither a work file nor
// anything inside the folder.
TEST_F(PdfCrossCheck, AFileThatCannotTakeItsNameIsAPrinterError) {
  Make({{"Dune", "Herbert", "12.50", "3"}, {"Emma", "Austen", "7.25", "2"}});
  SimpleFormat();
  PrinterListing listing(*this);
  QPrinterPort& printer = listing.printer;
  MainWindowRules& w = listing.w;
  const std::string folder = dir / "out";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/list.pdf";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((path + "/inside").c_str(), 0700), 0);
  ui.PushPrinter(plat::PrinterChoice{"", 1, true, path});
  printer.Setup();
  w.Listings.ListRange();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Error:  482   Printer error\nUnable to write " + path + ": ", 0), 0u)
      << ui.Messages()[0];
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"list.pdf"});
  names.clear();
  for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"inside"});
}
