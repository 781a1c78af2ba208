#pragma once
// The printer of the print jobs on a Qt paged device: the user's printer
// (QPrinter: a CUPS printer or a PDF file, as chosen in Printer Setup) or a
// PDF file (QPdfWriter, for checks). Twips follow the device's resolution;
// a print column is the average character width of the printer font. The
// document begins with the first output and ends at EndDoc.
#include "mainwindow/PrinterPort.h"

#include <QFont>
#include <QPainter>
#include <memory>

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

namespace qiv {

class PagedPrinterPort : public PrinterPort {
public:
  PagedPrinterPort();
  ~PagedPrinterPort() override;
  void StartDocument() override {}
  void SetFont(const std::string& name, double points, bool bold, bool italic, bool underline) override;
  int32_t TextHeight(const std::string& text) override;
  int32_t TextWidth(const std::string& text) override;
  int32_t ScaleWidth() override;
  int32_t ScaleHeight() override;
  int Print(int32_t y, const std::string& text, int tabColumn, const std::string& tabText) override;
  int NewPage() override;
  int EndDoc() override;
  bool PictureSize(const std::string& path, int32_t& width, int32_t& height) override;
  int PaintPicture(const std::string& path, int32_t x, int32_t y, int32_t width, int32_t height) override;
  const QFont& Font() const { return font_; }

protected:
  virtual QPagedPaintDevice* Device() = 0;
  // Called before a document begins (a PDF writer is made for it), and
  // after it ended or failed to begin (the device is made ready for the
  // next document).
  virtual void BeforeDocument() {}
  virtual void AfterDocument() {}
  // Whether the document that just ended reached its printer or file.
  virtual bool Written() { return true; }

private:
  bool Begin();
  double DpiX();
  double DpiY();
  QPainter painter_;
  QFont font_;
};

// The user's printer, set up by Printer Setup.
class QPrinterPort : public PagedPrinterPort {
public:
  QPrinterPort();
  ~QPrinterPort() override;
  // The printer dialog through plat::Ui(); Cancel changes nothing.
  void Setup();
  QPrinter& Printer() { return *printer_; }
  // "Printer error", and for a PDF file that could not be written, which
  // file, why, and that nothing was printed into it.
  std::string ErrorText(int number) const override;

protected:
  QPagedPaintDevice* Device() override;
  void BeforeDocument() override;
  void AfterDocument() override;
  bool Written() override;

private:
  // A PDF file is written beside the chosen one under a name of its own and
  // takes the chosen name only when whole: a failure leaves no partial file
  // and keeps an older file of that name.
  void Failed(int err);
  std::unique_ptr<QPrinter> printer_;
  std::string target_;   // the chosen file while a document is written beside it
  std::string work_;     // the file written, "" when none
  std::string failure_;  // why the last document's file was not written
};

// A PDF file: each document is written to path (replacing it).
class PdfWriterPort : public PagedPrinterPort {
public:
  explicit PdfWriterPort(std::string path);
  ~PdfWriterPort() override;

protected:
  QPagedPaintDevice* Device() override;
  void BeforeDocument() override;
  void AfterDocument() override;
  bool Written() override;

private:
  std::string path_;
  std::unique_ptr<QPdfWriter> writer_;
};

}  // namespace qiv
