// The neighbours' slots by name: the enabled states ask for them by the
// names the command table carries.
#include "mainwindow/Services.h"

#include <stdexcept>
#include <utility>

namespace qiv {

namespace {

using IsSet = bool (*)(const NeighbourServices&);

// Each slot with its own name, spelled once by the macro so the name and
// the member cannot drift apart.
#define QIV_SLOT(member)                                               \
  {                                                                    \
#member, [](const NeighbourServices& n) { return bool(n.member); } \
  }
const std::pair<const char*, IsSet> kSlots[] = {
    QIV_SLOT(frmCatMaint),       QIV_SLOT(frmOpen),         QIV_SLOT(frmMemo),          QIV_SLOT(frmPicSound),
    QIV_SLOT(frmPicture),        QIV_SLOT(frmEditMacro),    QIV_SLOT(frmSrcDest),       QIV_SLOT(frmConfigCpy),
    QIV_SLOT(PrepareExport),     QIV_SLOT(ExportEntries),   QIV_SLOT(frmCatSetup),      QIV_SLOT(frmSearch),
    QIV_SLOT(frmCriteria),       QIV_SLOT(frmListRange),    QIV_SLOT(frmListAlpha),     QIV_SLOT(frmGlobalSearch),
    QIV_SLOT(frmReportDest),     QIV_SLOT(frmQView),        QIV_SLOT(frmRTitle),        QIV_SLOT(frmPrintReport),
    QIV_SLOT(frmRptMaintenance), QIV_SLOT(frmSortSetup),    QIV_SLOT(frmSearchReplace), QIV_SLOT(SearchOutputFor),
    QIV_SLOT(PrintEntry),        QIV_SLOT(Printer),         QIV_SLOT(Db3Exchange),      QIV_SLOT(PrinterSetup),
    QIV_SLOT(ApplyPrinterFont),  QIV_SLOT(Db3ExportDialog),
};
#undef QIV_SLOT

}  // namespace

bool NeighbourServices::Has(const std::string& name) const {
  for (const auto& [slot, isSet] : kSlots)
    if (name == slot) return isSet(*this);
  throw std::invalid_argument("no neighbour is named " + name);
}

std::vector<std::string> NeighbourServices::Missing() const {
  std::vector<std::string> missing;
  for (const auto& [slot, isSet] : kSlots)
    if (!isSet(*this)) missing.push_back(slot);
  return missing;
}

const std::vector<std::string>& NeighbourServices::Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& slot : kSlots) v.push_back(slot.first);
    return v;
  }();
  return names;
}

}  // namespace qiv
