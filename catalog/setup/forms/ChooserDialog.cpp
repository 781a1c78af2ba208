/*
 * Holds the wiring the choosers share. BindLists must run before ShowList or Folders(), since it
 * creates the list model and the FolderLists they use. Cancel, Escape and the close box all end
 * the dialog as Rejected.
 */
#include "ChooserDialog.h"

#include "FolderLists.h"

#include "platform/QtUi.h"

#include <QLabel>
#include <QListView>
#include <QStringListModel>

namespace qiv {

ChooserDialog::ChooserDialog(QWidget* parent) : QDialog(parent) {}

void ChooserDialog::BindLists(QListView& list, QComboBox& drvList, QTreeView& dirList,
                              std::function<void(const std::string& folder)> onFolder) {
  // The model is parented to the dialog and lives as long as it does. Each ShowList replaces its
  // whole list.
  model_ = new QStringListModel(this);
  list.setModel(model_);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  folders_ = new FolderLists(drvList, dirList, this);
  folders_->onFolderChange = std::move(onFolder);
}

void ChooserDialog::ShowList(const std::vector<std::string>& names, QLabel& path, const std::string& folder) {
  QStringList items;
  for (const std::string& n : names) items << plat::Q(n);
  model_->setStringList(items);
  path.setText(plat::Q(folder.empty() ? "/" : folder));
}

void ChooserDialog::cmdCancel_Click() { done(QDialog::Rejected); }

}  // namespace qiv
