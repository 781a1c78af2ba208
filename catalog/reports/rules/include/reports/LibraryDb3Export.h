#pragma once
#include "dbase/QIVDB3.h"
#include "mainwindow/Services.h"

namespace qiv {

// The dBase III output of the listings and searches: the exchange library,
// with the name asked through the neighbours' Db3ExportDialog.
class LibraryDb3Export : public Db3Export {
public:
  LibraryDb3Export(CatalogState& st, NeighbourServices& neighbours) : st_(st), neighbours_(neighbours) {}
  std::string Db3ExportDialog() override { return neighbours_.Db3ExportDialog ? neighbours_.Db3ExportDialog() : ""; }
  void Db3CreateFromCatalog(const std::string& path, int16_t& handle, int16_t& fieldCount) override {
    qiv::Db3CreateFromCatalog(st_.Catalog, path, handle, fieldCount);
  }
  bool Db3WriteEntry(const EntryRecord& entry, int16_t handle, int16_t fieldCount) override {
    return qiv::Db3WriteEntry(st_.Catalog, st_.Output, entry, handle, fieldCount);
  }
  bool Db3Close(int16_t handle) override { return qiv::Db3Close(handle); }
  void Db3Discard(int16_t handle) override { qiv::Db3Discard(handle); }
  int32_t DbfRecordCount() const override { return st_.Output.DbfRecordCount; }

private:
  CatalogState& st_;
  NeighbourServices& neighbours_;
};

}  // namespace qiv
