#pragma once
// The start of the catalog manager.
#include "QtPrinterPort.h"
#include "SetupForms.h"
#include "reports/LibraryDb3Export.h"
#include "reports/PrintModule.h"
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"
#include "storage/Startup.h"

class QWidget;

namespace qiv {

// The neighbours' forms this program offers to the main window: every slot
// is set here, once.
class AppNeighbours : public NeighbourServices {
public:
  AppNeighbours(CatalogState& st, StartupState& ss);
  AppNeighbours(const AppNeighbours&) = delete;
  AppNeighbours& operator=(const AppNeighbours&) = delete;
  // The main window the neighbours' forms belong to (owner of the dialogs, its panels).
  void SetMain(QWidget* window, MainWindowServices* services) {
    setup_.SetMain(window, services);
    window_ = window;
    main_ = services;
  }
  void SetMainWindow(QWidget* window, MainWindowServices* services) { SetMain(window, services); }
  SetupForms& Setup() { return setup_; }

private:
  // A search, list or report form shown modally over the main window.
  // True when it was accepted.
  template <class Form>
  bool Show();

  SetupForms setup_;
  CatalogState& st_;
  StartupState& ss_;
  QWidget* window_ = nullptr;
  MainWindowServices* main_ = nullptr;
  QPrinterPort printer_;
  PrintModule print_{st_, ss_, &printer_};
  LibraryDb3Export db3_{st_, *this};
};

// The program's start: returns the exit code.
int Main(int argc, char** argv);

}  // namespace qiv
