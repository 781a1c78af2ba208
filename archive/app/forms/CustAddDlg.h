#pragma once
// The Add dialog's panel (template "CustAddDlg"): the action, compression
// and spanning lists and the four option boxes.

#include "app/DragDropRules.h"

#include <QWidget>
#include <memory>

namespace Ui {
class CustAddDlg;
}

namespace arvok {

// What the panel holds when the dialog closes (the spanning list's own
// index: its items depend on the target).
struct AddPanelValues {
  int action = 0, compression = 0, spanListIndex = 0;
  bool includeFolders = false, saveFolderInfo = false, usePassword = false, systemFiles = false;
};

class CustAddDlg : public QWidget {
  Q_OBJECT
public:
  explicit CustAddDlg(QWidget* parent = nullptr);
  ~CustAddDlg() override;
  // Registers the template with the customised open dialog.
  static void Register();
  // Fills the lists (the spanning list as span offers it) and resets every
  // choice.
  void Fill(const SpanList& span);
  AddPanelValues Values() const;

private:
  std::unique_ptr<Ui::CustAddDlg> ui_;
};

}  // namespace arvok
