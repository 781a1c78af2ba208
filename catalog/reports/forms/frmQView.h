#pragma once
// The quick view: one row per hit of the list or search that opened it,
// 23 at a time with More, a cell edit written straight into the catalog,
// Print All and Play All. The rules live in QuickView; the grid shows them
// through QViewModel.
#include "reports/QViewRules.h"
#include "storage/Startup.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace Ui {
class frmQView;
}

namespace qiv {

class QViewModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit QViewModel(QuickView& rules, QObject* parent = nullptr) : QAbstractTableModel(parent), rules_(rules) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The rules' rows changed from first on (a page was added) or one cell.
  void RowsAdded(int first);
  void CellChanged(int row, int col);
  // Every cell of row (a save that brought another program's changes).
  void RowChanged(int row);
  void Reset();

private:
  QuickView& rules_;
  int shown_ = 0;
};

class frmQView : public QDialog {
  Q_OBJECT
public:
  frmQView(CatalogState& st, const StartupState& ss, NeighbourServices* neighbours, MainWindowServices* main,
           QWidget* parent = nullptr);
  ~frmQView() override;

  QuickView Rules;
  QViewModel* Model;

  void Form_Activate();
  void Form_Resize();
  void cmdOK_Click();
  void cmdMore_Click();
  void cmdPlayAll_Click();
  void cmdPrintAll_Click();
  void cmdExport_Click();
  // Opens the edit box over the current cell.
  void MSFlexGridEdit();
  // Escape, Up and Down in the edit box; true when the key was handled.
  bool EditKeyCode(int key);
  // Writes the edit box into its cell's entry and hides it.
  void capture();
  void HideEditor();
  void reject() override { cmdOK_Click(); }
  // The rows visible in the grid now (0-based, inclusive).
  std::pair<int, int> VisibleRows() const;

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void ApplyCounts();
  int TwipsToPixels(int twips) const;
  int PixelsToTwips(int px) const;
  std::unique_ptr<Ui::frmQView> ui_;
  // The borderless edit box that floats over the cell being edited.
  QLineEdit* Text1 = nullptr;
  CatalogState& st_;
  int editRow_ = -1, editCol_ = -1;
  bool unloaded_ = false;
};

}  // namespace qiv
