#pragma once
// The printer as the main window's print job and the print module use it.
// Measures are twips of the printer page (1440 to the inch). Texts are
// Windows-1252; a text holding CR LF prints as several lines. The document
// begins with the first output and ends at EndDoc.
//
// Faces: a QPrinter one for users, a QPdfWriter one for checks, and a
// recording one with fixed metrics for tests. Every operation returns 0 or
// an error number (482 for a printer failure), so a caller can skip a
// failing step and go on with the next one.
#include "storage/Startup.h"

#include <cstdint>
#include <string>

namespace qiv {

constexpr int kPrinterError = 482;

class PrinterPort : public PrinterFontTarget {
public:
  // Height and width of a text in the printer font (all its lines).
  virtual int32_t TextHeight(const std::string& text) = 0;
  virtual int32_t TextWidth(const std::string& text) = 0;
  // The printable area.
  virtual int32_t ScaleWidth() = 0;
  virtual int32_t ScaleHeight() = 0;
  // Prints text with its top at y. With tabColumn above 0 tabText follows
  // at that print column (column 1 is the left edge; a column is the
  // average character width of the printer font); when the text already
  // reaches past it, tabText goes to the same column of the next line.
  virtual int Print(int32_t y, const std::string& text, int tabColumn = 0, const std::string& tabText = "") = 0;
  virtual int NewPage() = 0;
  virtual int EndDoc() = 0;
  // A picture file's own size in twips; false when it cannot be read.
  virtual bool PictureSize(const std::string& path, int32_t& width, int32_t& height) = 0;
  virtual int PaintPicture(const std::string& path, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // The text of an error number this port returned.
  virtual std::string ErrorText(int number) const {
    return number == kPrinterError ? "Printer error" : "Application-defined or object-defined error";
  }
};

}  // namespace qiv
