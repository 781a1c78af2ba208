#include "QtPrinterPort.h"

#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/TempNames.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/ReplacementFile.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QStringList>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qiv {

namespace {

constexpr double kTwipsPerInch = 1440;
// Margins a real printer does not clip: half an inch, or the printer's own
// minimum where that is wider.
constexpr double kMarginMillimeters = 12.7;
// Pictures carry no print size of their own: a pixel is a screen pixel.
constexpr int32_t kTwipsPerPicturePixel = 15;

// The lines of a text (CR LF, or a lone LF, ends a line), tabs expanded to
// every eighth column.
QStringList Lines(const std::string& text) {
  QString s = plat::FromAnsi(text);
  s.replace("\r\n", "\n");
  QStringList lines = s.split('\n');
  for (QString& line : lines) {
    QString out;
    for (QChar c : line) {
      if (c == '\t') {
        do out += ' ';
        while (out.size() % 8 != 0);
      } else if (c != '\r') {
        out += c;
      }
    }
    line = out;
  }
  return lines;
}

// Whether a PDF file was written to its end: the toolkit's writer does not
// report a write that failed (a full disk leaves a short or empty file).
bool PdfComplete(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() < 6) return false;
  f.seek(std::max<qint64>(0, f.size() - 64));
  return f.readAll().contains("%%EOF");
}

}  // namespace

PagedPrinterPort::PagedPrinterPort() : font_("DejaVu Sans Mono", 10) { font_.setStyleHint(QFont::Monospace); }

PagedPrinterPort::~PagedPrinterPort() {
  if (painter_.isActive()) painter_.end();
}

void PagedPrinterPort::SetFont(const std::string& name, double points, bool bold, bool italic, bool underline) {
  QFont f(plat::FromAnsi(name));
  if (points > 0) f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  font_ = f;
  if (painter_.isActive()) painter_.setFont(font_);
}

double PagedPrinterPort::DpiX() {
  QPagedPaintDevice* d = Device();
  return d && d->logicalDpiX() > 0 ? d->logicalDpiX() : 1200;
}

double PagedPrinterPort::DpiY() {
  QPagedPaintDevice* d = Device();
  return d && d->logicalDpiY() > 0 ? d->logicalDpiY() : 1200;
}

int32_t PagedPrinterPort::TextHeight(const std::string& text) {
  const QFontMetricsF fm(font_, Device());
  return int32_t(std::lround(Lines(text).size() * fm.lineSpacing() * kTwipsPerInch / DpiY()));
}

int32_t PagedPrinterPort::TextWidth(const std::string& text) {
  const QFontMetricsF fm(font_, Device());
  double widest = 0;
  for (const QString& line : Lines(text)) widest = std::max(widest, fm.horizontalAdvance(line));
  return int32_t(std::lround(widest * kTwipsPerInch / DpiX()));
}

int32_t PagedPrinterPort::ScaleWidth() {
  QPagedPaintDevice* d = Device();
  return d ? int32_t(std::lround(d->width() * kTwipsPerInch / DpiX())) : 0;
}

int32_t PagedPrinterPort::ScaleHeight() {
  QPagedPaintDevice* d = Device();
  return d ? int32_t(std::lround(d->height() * kTwipsPerInch / DpiY())) : 0;
}

bool PagedPrinterPort::Begin() {
  if (painter_.isActive()) return true;
  BeforeDocument();
  QPagedPaintDevice* d = Device();
  if (!d) return false;
  // The page is laid out inside the margins: (0, 0) is the corner of the
  // printable area and the scale's width and height are the area's.
  QPageLayout layout = d->pageLayout();
  layout.setUnits(QPageLayout::Millimeter);
  const QMarginsF min = layout.minimumMargins();
  d->setPageMargins(QMarginsF(std::max(kMarginMillimeters, min.left()), std::max(kMarginMillimeters, min.top()),
                              std::max(kMarginMillimeters, min.right()), std::max(kMarginMillimeters, min.bottom())),
                    QPageLayout::Millimeter);
  if (!painter_.begin(d)) {
    // A document that could not begin is over: the device is made ready
    // for the next one, which may go to another printer or file.
    AfterDocument();
    return false;
  }
  painter_.setFont(font_);
  painter_.setPen(Qt::black);
  return true;
}

int PagedPrinterPort::Print(int32_t y, const std::string& text, int tabColumn, const std::string& tabText) {
  if (!Begin()) return kPrinterError;
  const QFontMetricsF fm(font_, painter_.device());
  const double dpiY = DpiY();
  double top = y * dpiY / kTwipsPerInch;
  const QStringList lines = Lines(text);
  for (const QString& line : lines) {
    painter_.drawText(QPointF(0, top + fm.ascent()), line);
    top += fm.lineSpacing();
  }
  if (tabColumn > 0) {
    // The tab text (the page number) ends at the right margin, or starts at
    // its column where that is further right.
    const double x = std::max((tabColumn - 1) * fm.averageCharWidth(),
                              painter_.device()->width() - fm.horizontalAdvance(plat::FromAnsi(tabText)));
    // Past the tab column the tab text goes to that column of the next line.
    double lineTop = top - fm.lineSpacing();
    if (fm.horizontalAdvance(lines.back()) > x) lineTop = top;
    painter_.drawText(QPointF(x, lineTop + fm.ascent()), plat::FromAnsi(tabText));
  }
  return 0;
}

int PagedPrinterPort::NewPage() {
  // Before the first output there is no page to end.
  if (!painter_.isActive()) return Begin() ? 0 : kPrinterError;
  QPagedPaintDevice* d = Device();
  return d && d->newPage() ? 0 : kPrinterError;
}

int PagedPrinterPort::EndDoc() {
  if (!painter_.isActive()) {
    AfterDocument();
    return 0;
  }
  const bool ok = painter_.end() && Written();
  AfterDocument();
  return ok ? 0 : kPrinterError;
}

bool PagedPrinterPort::PictureSize(const std::string& path, int32_t& width, int32_t& height) {
  QImageReader reader(QString::fromStdString(path));
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return false;
  width = size.width() * kTwipsPerPicturePixel;
  height = size.height() * kTwipsPerPicturePixel;
  return true;
}

int PagedPrinterPort::PaintPicture(const std::string& path, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!Begin()) return kPrinterError;
  QImageReader reader(QString::fromStdString(path));
  const QImage image = reader.read();
  if (image.isNull()) return kPrinterError;
  const double dx = DpiX() / kTwipsPerInch, dy = DpiY() / kTwipsPerInch;
  painter_.drawImage(QRectF(x * dx, y * dy, width * dx, height * dy), image);
  return 0;
}

// ---- the user's printer

QPrinterPort::QPrinterPort() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}
QPrinterPort::~QPrinterPort() { EndDoc(); }

QPagedPaintDevice* QPrinterPort::Device() { return printer_.get(); }

void QPrinterPort::BeforeDocument() {
  failure_.clear();
  if (printer_->outputFormat() != QPrinter::PdfFormat || printer_->outputFileName().isEmpty()) return;
  target_ = printer_->outputFileName().toStdString();
  std::string work = plat::io::HiddenNameBeside(target_, ".XXXXXX");
  const int fd = ::mkstemp(work.data());
  if (fd < 0) {
    Failed(errno);
    return;  // the printer keeps the chosen file, and cannot begin in a folder that refuses it
  }
  ::close(fd);
  work_ = work;
  printer_->setOutputFileName(QString::fromStdString(work_));
}

bool QPrinterPort::Written() {
  if (work_.empty()) return true;
  // The toolkit's writer reports no failed write (a full disk leaves a
  // short or empty file): the file is looked at, and a short one's reason
  // is the disk's free space.
  int err = 0;
  if (!PdfComplete(QString::fromStdString(work_))) {
    struct statvfs disk {};
    err = ::statvfs(work_.c_str(), &disk) == 0 && disk.f_bavail == 0 ? ENOSPC : EIO;
  } else if (std::rename(work_.c_str(), target_.c_str()) != 0) {
    err = errno;
  } else {
    work_.clear();
  }
  if (err != 0) Failed(err);
  return err == 0;
}

void QPrinterPort::Failed(int err) {
  failure_ = WriteFailureText(target_, WriteFailureReason(target_, err), NothingWrittenText(target_));
}

std::string QPrinterPort::ErrorText(int number) const {
  const std::string text = PagedPrinterPort::ErrorText(number);
  return number == kPrinterError && !failure_.empty() ? text + "\n" + failure_ : text;
}

void QPrinterPort::AfterDocument() {
  // A document that did not reach its end leaves nothing of its own; the
  // printer goes back to the chosen file.
  if (!work_.empty()) {
    if (failure_.empty()) Failed(EIO);
    ::unlink(work_.c_str());
    work_.clear();
  }
  const QString chosen = target_.empty() ? printer_->outputFileName() : QString::fromStdString(target_);
  target_.clear();
  // A printer whose job failed to start (no printer, no output file) stays
  // "active" and refuses every later change of printer or file: it is
  // replaced by a fresh one with the same choices.
  if (printer_->printerState() == QPrinter::Idle) {
    if (!chosen.isEmpty()) printer_->setOutputFileName(chosen);
    return;
  }
  auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (printer_->outputFormat() == QPrinter::NativeFormat) {
    fresh->setOutputFormat(QPrinter::NativeFormat);
    fresh->setPrinterName(printer_->printerName());
  } else {
    fresh->setOutputFormat(QPrinter::PdfFormat);
  }
  if (!chosen.isEmpty()) fresh->setOutputFileName(chosen);
  fresh->setCopyCount(printer_->copyCount());
  fresh->setPageLayout(printer_->pageLayout());
  printer_ = std::move(fresh);
}

void QPrinterPort::Setup() {
  plat::PrinterChoice current;
  current.printerName = printer_->printerName().toStdString();
  current.copies = printer_->copyCount();
  current.fileName = printer_->outputFileName().toStdString();
  current.toFile = !current.fileName.empty();
  const auto chosen = plat::Ui().PrinterDialog(current);
  if (!chosen) return;
  EndDoc();
  if (chosen->toFile && !chosen->fileName.empty()) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(QString::fromStdString(chosen->fileName));
  } else {
    printer_->setOutputFileName(QString());
    printer_->setOutputFormat(QPrinter::NativeFormat);
    if (!chosen->printerName.empty()) printer_->setPrinterName(QString::fromStdString(chosen->printerName));
  }
  printer_->setCopyCount(chosen->copies < 1 ? 1 : chosen->copies);
}

// ---- a PDF file

PdfWriterPort::PdfWriterPort(std::string path) : path_(std::move(path)) {}
PdfWriterPort::~PdfWriterPort() { EndDoc(); }

QPagedPaintDevice* PdfWriterPort::Device() {
  if (!writer_) {
    writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(path_));
    writer_->setPageSize(QPageSize(QPageSize::A4));
    writer_->setResolution(1200);
  }
  return writer_.get();
}

void PdfWriterPort::BeforeDocument() { Device(); }

bool PdfWriterPort::Written() {
  writer_.reset();  // the writer finishes its file when it goes
  return PdfComplete(QString::fromStdString(path_));
}

void PdfWriterPort::AfterDocument() { writer_.reset(); }

}  // namespace qiv
