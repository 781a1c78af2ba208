#pragma once
// A printer with fixed metrics that writes down what it is asked to do:
// every character is CharWidth twips wide, every line LineHeight twips
// high. Used by the tests of the print module and the listings.
#include "mainwindow/PrinterPort.h"

#include <map>
#include <string>
#include <vector>

namespace qiv {

class RecordingPrinter : public PrinterPort {
public:
  int32_t CharWidth = 100;
  int32_t LineHeight = 200;
  int32_t Width = 9600;   // 96 columns
  int32_t Height = 2000;  // 10 lines
  // Picture files and their sizes in twips (anything else cannot be read).
  std::map<std::string, std::pair<int32_t, int32_t>> Pictures;
  // Every Print, NewPage, EndDoc, PaintPicture and font in order:
  //   "y=400 |text|", "y=0 || @64 |1|", "NEWPAGE", "ENDDOC",
  //   "PICTURE path x y w h", "FONT name size".
  std::vector<std::string> Log;
  // The n-th Print (1-based) fails with the printer error; 0 never.
  int FailPrint = 0;
  int FailNewPage = 0;
  int Prints = 0, NewPages = 0;

  void StartDocument() override {}
  void SetFont(const std::string& name, double points, bool, bool, bool) override {
    Log.push_back("FONT " + name + " " + std::to_string(int(points)));
  }
  int32_t TextHeight(const std::string& text) override {
    int32_t lines = 1;
    for (size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '\r' && text[i + 1] == '\n') ++lines;
    return lines * LineHeight;
  }
  int32_t TextWidth(const std::string& text) override {
    int32_t w = 0;
    for (char c : text) w += c == '\t' ? 8 * CharWidth : CharWidth;
    return w;
  }
  int32_t ScaleWidth() override { return Width; }
  int32_t ScaleHeight() override { return Height; }
  int Print(int32_t y, const std::string& text, int tabColumn, const std::string& tabText) override {
    if (FailPrint && ++Prints == FailPrint) return kPrinterError;
    std::string e = "y=" + std::to_string(y) + " |" + text + "|";
    if (tabColumn > 0) e += " @" + std::to_string(tabColumn) + " |" + tabText + "|";
    Log.push_back(e);
    return 0;
  }
  int NewPage() override {
    if (FailNewPage && ++NewPages == FailNewPage) return kPrinterError;
    Log.push_back("NEWPAGE");
    return 0;
  }
  int EndDoc() override {
    Log.push_back("ENDDOC");
    return 0;
  }
  bool PictureSize(const std::string& path, int32_t& width, int32_t& height) override {
    auto it = Pictures.find(path);
    if (it == Pictures.end()) return false;
    width = it->second.first;
    height = it->second.second;
    return true;
  }
  int PaintPicture(const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h) override {
    Log.push_back("PICTURE " + path + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                  " " + std::to_string(h));
    return 0;
  }
  std::string Text() const {
    std::string s;
    for (const std::string& e : Log) s += e + "\n";
    return s;
  }
};

}  // namespace qiv
