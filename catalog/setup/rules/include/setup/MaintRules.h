#pragma once
// The "Catalog Maintenance" window without its widgets: the shown folder,
// the catalog list and the commands New, Edit Catalog, Rename, Delete,
// Backup, Import D Base, Reserve Space, Select and Save / Exit. The window
// opens its prompts and the other windows through a MaintHost, and reaches
// the main window only through MainWindowServices.
#include "forms/TableRows.h"
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"

#include <optional>
#include <string>
#include <vector>

namespace qiv {

struct DeleteOutcome;
struct IndexChanges;

class MaintHost {
public:
  virtual ~MaintHost() = default;
  // The name prompt in name mode: the text typed, nullopt on Cancel.
  virtual std::optional<std::string> AskName(const std::string& caption, const std::string& text) = 0;
  // The number prompt: the digits typed, nullopt on Cancel.
  virtual std::optional<std::string> AskNumber(const std::string& caption, const std::string& text, int maxLength) = 0;
  // The setup window on Setup.LineDefs, Setup.Header and Formulas: true
  // after OK.
  virtual bool SetupCatalog(const std::string& caption) = 0;
  // The file chooser for a dBase III table: the table's path, nullopt on
  // Cancel.
  virtual std::optional<std::string> ChooseTable() = 0;
  // Whether a dBase III import is offered, and the import itself (the new
  // catalog NAME in folder).
  virtual bool CanImport() const = 0;
  virtual void Db3Import(const std::string& tablePath, const std::string& name, const std::string& folder) = 0;
  // Runs the backup program on FOLDER/NAME and waits (the UI goes on).
  virtual void RunBackup(const std::string& catalogPath) = 0;
  virtual MainWindowServices* Main() = 0;
};

class CatMaintRules : public TableRows {
public:
  CatMaintRules(CatalogState& st, MaintHost& host) : st_(st), host_(host) {}

  struct Item {
    std::string Name;
    float Count = 0;
  };
  std::string ShownFolder;  // "" = the root
  std::vector<Item> Items;  // in name order
  int Highlighted = -1;
  std::string CurCatalog;  // lblCurCatalog

  // The list item's text: the name padded to 8, a TAB, the count.
  static std::string ItemText(const Item& item);
  // The catalog the commands act on ("" when none is highlighted).
  std::string HighlightedName() const;
  bool ViewOnly() const { return st_.Program.SecurityCode == -1 || st_.Program.ViewOnly != 0; }
  // Whether a control is enabled now (cmdNew, cmdChangeFormat, ...).
  bool Enabled(const std::string& control) const;

  void Load();
  void LoadCatalogList();
  void AddCatalogToList(const std::string& name);
  void FolderChanged(const std::string& folder);
  void Highlight(int row) { Highlighted = row >= 0 && row < int(Items.size()) ? row : -1; }

  void cmdNew_Click();
  void cmdChangeFormat_Click();
  void cmdRename_Click();
  void cmdDelete_Click();
  void cmdBackup_Click();
  void cmdImportDBase_Click();
  void cmdReserveSpace_Click();
  void cmdSelect_Click();
  void cmdOK_Click();

  // TableRows
  int RowCount() const override { return int(Items.size()); }
  int ColumnCount() const override { return 1; }
  std::string ColumnCaption(int) const override { return "Catalogs"; }
  std::string Cell(int row, int) const override;

private:
  // The shown folder as the storage procedures take it ("/" for the root).
  std::string Dir() const { return ShownFolder.empty() ? std::string("/") : ShownFolder; }
  bool IsOpen(const std::string& name) const;
  void CloseOpen();
  bool Reopen(const std::string& folder, const std::string& name);
  void RestoreFormulas();
  int IndexOf(const std::string& name) const;
  // QIV.INI's CurrentDB; false with errno set when it could not be written.
  bool WriteCurrentDB(const std::string& value);
  // WriteCurrentDB; a failure is told with its reason and then, what the
  // next start does.
  bool StoreCurrentDB(const std::string& value, const std::string& then);
  // True after "The catalog NAME is read-only. " and what was not done
  // (CatalogIsReadOnly); the folder's the same for a catalog to be made.
  bool RefusedAsReadOnly(const std::string& name, const std::string& what);
  bool FolderRefused(const std::string& what);
  // True after the refusal of name (SharedIndexNamesRefusal: its index
  // files would be another catalog's of the folder; renamed is the catalog
  // that would take the name) and what was not done.
  bool SharesIndexNames(const std::string& name, const std::string& renamed, const std::string& what);
  // New: the files a failed New removes (NAME.SET only when it was not
  // there before), and the message of the failure (errno or run-time error).
  struct NewFiles {
    NewFiles(const std::string& folder, const std::string& name);
    void Remove() const;
    std::string dat, set;
    bool setWasThere = false;
  };
  void NewCatalogFailed(const std::string& name, const NewFiles& made, int error, int runtimeError = 0);
  // Edit Catalog's steps after the setup window's OK.
  // The question about new keys is asked before anything is written; the
  // rewrite then changes the definition, the entries and every index file
  // together, or none of them and says why.
  IndexChanges PlanIndexFiles(const std::string& name, const LineDefTable& storedDefs, const CatalogHeader& stored);
  void PlanSortKeys(const std::string& name, const LineDefTable& storedDefs, const CatalogHeader& stored,
                    IndexChanges& plan);
  bool RewriteWithNewFormat(const std::string& name, const CatalogHeader& stored, const IndexChanges& indexes);
  std::string RewriteFailure(int err, int16_t failedLine) const;
  void FollowRenamedSortLevels(const LineDefTable& storedDefs);
  // Delete's steps: the files that could not be removed, each with why;
  // the open catalog forgotten; the list without the catalog.
  static std::string FailedRemovals(const DeleteOutcome& done);
  void ForgetOpenCatalog();
  void DropFromList(const std::string& name);

  CatalogState& st_;
  MaintHost& host_;
  bool catalogButtons_ = false;
  FormulaTable ownFormulas_{};
};

}  // namespace qiv
