#pragma once
// The dBase III export's name prompt: the name prompt (frmEnterName)
// captioned "DBASE III Export", then the question before an existing table
// is replaced. The rules are the exchange library's Db3ExportDialog.
#include "storage/CatalogState.h"

#include <string>

class QWidget;

namespace qiv {

// name: the export file's name without folder and extension (the table is
// ProgramDir/name.DBF), or "" when the user cancelled or did not want an
// existing table replaced.
void Db3ExportDialog(CatalogState& st, std::string& name, QWidget* owner = nullptr);

}  // namespace qiv
