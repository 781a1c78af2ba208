/*
 * Builds the Add dialog for dropped files. SetFiles lists the names with icons, FillChoices resets
 * the action and compression lists, and Answer reads every choice back as indexes and flags. Each
 * edit of the target box tells the owner through OnDestChange and rebuilds the spanning list for
 * the new text. Programmatic changes that must not count as edits are made under a QSignalBlocker.
 */
#include "TDlgDragDrop.h"

#include "IconCache.h"
#include "app/DragDropRules.h"
#include "app/Paths.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TDlgDragDrop.h"

#include <QFileInfo>
#include <QStandardItemModel>
#include <QStyle>

namespace arvok {

TDlgDragDrop::TDlgDragDrop(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgDragDrop>()) {
  ui_->setupUi(this);
  setObjectName("TDlgDragDrop");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  FileModel = new QStandardItemModel(this);
  FileModel->setHorizontalHeaderLabels({"Name"});
  ui_->FileList->setModel(FileModel);
  // Each cell is 150 pixels wide and one text line plus 6 pixels high; with wrapping and
  // top-to-bottom flow the names fill columns.
  ui_->FileList->setGridSize(QSize(150, fontMetrics().height() + 6));
  ui_->FileList->setWrapping(true);
  ui_->FileList->setFlow(QListView::TopToBottom);
  ui_->edDest->setInsertPolicy(QComboBox::NoInsert);
  connect(ui_->edDest, &QComboBox::editTextChanged, this, &TDlgDragDrop::edDestChange);
  connect(ui_->Button1, &QPushButton::clicked, this, &TDlgDragDrop::Button1Click);
  connect(ui_->OKBtn, &QPushButton::clicked, this, &TDlgDragDrop::OKBtnClick);
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &TDlgDragDrop::reject);
  FormCreate();
  // A fixed dialog border: the size the form was laid out for.
  setFixedSize(sizeHint().expandedTo(size()));
}

TDlgDragDrop::~TDlgDragDrop() = default;

void TDlgDragDrop::FormCreate() {
  ui_->edDest->RegKey = "Software\\Kestro\\Arvok\\History";
  ui_->edDest->RegSubKey = "ContextAdd";
  // Blocked so that loading the history does not run edDestChange and rebuild the spanning list.
  const QSignalBlocker quiet(ui_->edDest);
  ui_->edDest->LoadHistory();
}

void TDlgDragDrop::FillChoices(const std::string& target) {
  ui_->cbAction->clear();
  ui_->cbAction->addItems(
      {"Add (and Replace) Files", "Freshen Existing Files", "Move Files", "Update (and Add) Files"});
  ui_->cbAction->setCurrentIndex(0);
  ui_->cmCompression->clear();
  ui_->cmCompression->addItems({"Maximum (slowest)", "Normal", "Fast", "Super Fast", "None"});
  ui_->cmCompression->setCurrentIndex(0);
  FillSpanList(target, false);
}

void TDlgDragDrop::SetTargetQuietly(const std::string& target) {
  const QSignalBlocker quiet(ui_->edDest);
  ui_->edDest->setEditText(plat::Q(target));
}

DropDialogAnswer TDlgDragDrop::Answer() const {
  DropDialogAnswer a;
  a.target = plat::S(ui_->edDest->currentText());
  a.action = ui_->cbAction->currentIndex();
  a.compression = ui_->cmCompression->currentIndex();
  a.spanListIndex = ui_->cbDiskSpan->currentIndex();
  a.recurse = ui_->cbRecurse->isChecked();
  a.hidden = ui_->cbAddHidden->isChecked();
  a.saveFolder = ui_->cbSaveFolder->isChecked();
  a.password = ui_->cbPassword->isChecked();
  return a;
}

void TDlgDragDrop::SetFiles(const std::vector<std::string>& files) {
  FileModel->removeRows(0, FileModel->rowCount());
  for (const std::string& f : files) {
    const QString name = plat::Q(f);
    QIcon icon;
    // Folders get the style's folder icon, and files get their icon from the shared cache.
    if (QFileInfo(name).isDir()) icon = style()->standardIcon(QStyle::SP_DirIcon);
    else icon = IconCache::Instance().Icon(IconCache::Instance().IndexFor(name, nullptr));
    FileModel->appendRow(new QStandardItem(icon, plat::Q(DropCaption(f))));
  }
  ui_->lblInfo->setText(plat::Q(DropInfoText(files.size())));
  // With no files the folder label is emptied; otherwise it shows the folder of the first file.
  ui_->lblFolder->SetFullText(files.empty() ? QString() : plat::Q(DropFolder(files.front())));
}

void TDlgDragDrop::FillSpanList(const std::string& target, bool keepIndex) {
  // The index is read before clear, which resets it.
  const int index = ui_->cbDiskSpan->currentIndex();
  const SpanList s = SpanListFor(target);
  ui_->cbDiskSpan->clear();
  for (const auto& item : s.items) ui_->cbDiskSpan->addItem(plat::Q(item));
  ui_->cbDiskSpan->setEnabled(s.enabled);
  ui_->lblDiskSpan->setEnabled(s.enabled);
  // The old index is kept only with keepIndex, with the list still offering its choices, and with
  // an index among the first three; otherwise the first item is chosen. Example: index 2 with
  // offered() true stays 2, while offered() false always gives 0.
  ui_->cbDiskSpan->setCurrentIndex(s.offered() && keepIndex && index >= 0 && index < 3 ? index : 0);
}

void TDlgDragDrop::edDestChange(const QString& text) {
  // The owner hears of the new text first, and then the spanning list is rebuilt, keeping the
  // index where allowed.
  if (OnDestChange) OnDestChange(plat::S(text));
  FillSpanList(plat::S(text), true);
}

void TDlgDragDrop::Button1Click() {
  plat::FileDialogRequest req;
  req.title = "Browse for Archive";
  req.filter = "Zip files (*.zip *.ZIP)";
  const std::string text = plat::S(ui_->edDest->currentText());
  // The dialog starts in the typed text's folder with its file name filled in; mustExist is off so
  // that a new archive name can be given.
  req.folder = FolderPart(text);
  req.fileName = FileNamePart(text);
  req.mustExist = false;
  auto files = plat::Ui().FileDialog(req);
  if (files.empty()) return;
  ui_->edDest->setEditText(plat::Q(files.front()));  // runs edDestChange
}

void TDlgDragDrop::OKBtnClick() {
  {
    const QSignalBlocker quiet(ui_->edDest);  // re-filling the items is no change of target
    ui_->edDest->RememberCurrentText();
  }
  accept();
}

}  // namespace arvok
