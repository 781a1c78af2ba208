#pragma once
// The small dialogs of the entry and archive file commands: Delete (entire
// archive or the selected files), Rename Archive, the archive's
// information and one entry's properties. Each is centred on the screen;
// Escape is Cancel.
#include "ui_TDlgDelete.h"
#include "ui_TDlgInformation.h"
#include "ui_TDlgProperties.h"
#include "ui_TDlgRename.h"

#include <QDialog>
#include <functional>
#include <string>

namespace arvok {

// Sizes a filled dialog to its texts and centres it on the screen.
void FitToContents(QDialog& d);

class TDlgDelete : public QDialog, public Ui::TDlgDelete {
  Q_OBJECT
public:
  // Without a selection only "Entire Archive" is offered.
  explicit TDlgDelete(bool haveSelection, QWidget* parent = nullptr);
};

class TDlgRename : public QDialog, public Ui::TDlgRename {
  Q_OBJECT
public:
  explicit TDlgRename(const std::string& currentName, QWidget* parent = nullptr);
  // Checks the text before the dialog closes: a refused name keeps it
  // open (the check shows its own message). Null: always accepted.
  std::function<bool(const std::string& text)> Validate;
  std::string NewName() const;
  void OKBtnClick();
};

class TDlgInformation : public QDialog, public Ui::TDlgInformation {
  Q_OBJECT
public:
  explicit TDlgInformation(QWidget* parent = nullptr);
};

class TDlgProperties : public QDialog, public Ui::TDlgProperties {
  Q_OBJECT
public:
  explicit TDlgProperties(QWidget* parent = nullptr);
};

}  // namespace arvok
