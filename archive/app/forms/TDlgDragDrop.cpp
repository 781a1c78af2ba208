#include "TDlgDragDrop.h"

#include "IconCache.h"
#include "app/DragDrop.h"
#include "app/Paths.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <QFileInfo>
#include <QStandardItemModel>
#include <QStyle>

namespace arvok {

TDlgDragDrop::TDlgDragDrop(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgDragDrop");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  FileModel = new QStandardItemModel(this);
  FileModel->setHorizontalHeaderLabels({"Name"});
  FileList->setModel(FileModel);
  FileList->setGridSize(QSize(150, fontMetrics().height() + 6));
  FileList->setWrapping(true);
  FileList->setFlow(QListView::TopToBottom);
  edDest->setInsertPolicy(QComboBox::NoInsert);
  connect(edDest, &QComboBox::editTextChanged, this, &TDlgDragDrop::edDestChange);
  connect(Button1, &QPushButton::clicked, this, &TDlgDragDrop::Button1Click);
  connect(OKBtn, &QPushButton::clicked, this, &TDlgDragDrop::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TDlgDragDrop::reject);
  FormCreate();
  // A fixed dialog border: the size the form was laid out for.
  setFixedSize(sizeHint().expandedTo(size()));
}

void TDlgDragDrop::FormCreate() {
  edDest->RegKey = "Software\\Kestro\\Arvok\\History";
  edDest->RegSubKey = "ContextAdd";
  const QSignalBlocker quiet(edDest);
  edDest->LoadHistory();
}

void TDlgDragDrop::SetFiles(const std::vector<std::string>& files) {
  FileModel->removeRows(0, FileModel->rowCount());
  for (const std::string& f : files) {
    const QString name = plat::Q(f);
    QIcon icon;
    if (QFileInfo(name).isDir())
      icon = style()->standardIcon(QStyle::SP_DirIcon);
    else
      icon = IconCache::Instance().Icon(IconCache::Instance().IndexFor(name, nullptr));
    FileModel->appendRow(new QStandardItem(icon, plat::Q(DropCaption(f))));
  }
  lblInfo->setText(plat::Q(DropInfoText(files.size())));
  lblFolder->SetFullText(files.empty() ? QString() : plat::Q(DropFolder(files.front())));
}

void TDlgDragDrop::FillSpanList(const std::string& target, bool keepIndex) {
  const int index = cbDiskSpan->currentIndex();
  const SpanList s = SpanListFor(target);
  cbDiskSpan->clear();
  for (const auto& item : s.items) cbDiskSpan->addItem(plat::Q(item));
  cbDiskSpan->setEnabled(s.enabled);
  lblDiskSpan->setEnabled(s.enabled);
  cbDiskSpan->setCurrentIndex(s.offered() && keepIndex && index >= 0 && index < 3 ? index : 0);
}

void TDlgDragDrop::edDestChange(const QString& text) {
  if (OnDestChange) OnDestChange(plat::S(text));
  FillSpanList(plat::S(text), true);
}

void TDlgDragDrop::Button1Click() {
  plat::FileDialogRequest req;
  req.title = "Browse for Archive";
  req.filter = "Zip files (*.zip *.ZIP)";
  const std::string text = plat::S(edDest->currentText());
  req.folder = FolderPart(text);
  req.fileName = FileNamePart(text);
  req.mustExist = false;
  auto files = plat::Ui().FileDialog(req);
  if (files.empty()) return;
  edDest->setEditText(plat::Q(files.front()));  // runs edDestChange
}

void TDlgDragDrop::OKBtnClick() {
  {
    const QSignalBlocker quiet(edDest);  // re-filling the items is no change of target
    edDest->RememberCurrentText();
  }
  accept();
}

}  // namespace arvok
