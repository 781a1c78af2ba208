#pragma once
// The start of the catalog manager.
#include "mainwindow/Services.h"

namespace qiv {

// The neighbours' forms this program offers to the main window.
class AppNeighbours : public NeighbourServices {
public:
  bool Has(const std::string& name) const override;
};

// The program's start: returns the exit code.
int Main(int argc, char** argv);

}  // namespace qiv
