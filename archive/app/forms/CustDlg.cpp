#include "CustDlg.h"

#include "RawNameProxy.h"
#include "app/AddRules.h"
#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace arvok {

using O = TOpenOption;

CustomFileDialog::CustomFileDialog(TCustomOpenDialog& owner, QWidget* parent) : QFileDialog(parent), owner_(owner) {
  setOption(QFileDialog::DontUseNativeDialog, true);
}

void CustomFileDialog::ListRawNames() {
  raw_ = new RawNameProxy(this);
  setProxyModel(raw_);
  // The dialog enables Add for names its file system model knows; a name
  // of ours, chosen, is as good.
  auto* list = findChild<QListView*>("listView");
  if (list) raw_->KeepSelection(list->selectionModel());
  if (list && list->selectionModel())
    connect(
        list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { EnableAddForRawRows(); },
        Qt::QueuedConnection);
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(list), static_cast<QAbstractItemView*>(findChild<QTreeView*>("treeView"))}) {
    if (!v) continue;
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
  }
}

std::string CustomFileDialog::ChosenPath(const QString& path) const {
  return raw_ ? raw_->RawPath(path) : plat::S(path);
}

void CustomFileDialog::EnableAddForRawRows() {
  auto* list = findChild<QListView*>("listView");
  auto* box = findChild<QDialogButtonBox*>("buttonBox");
  if (!list || !box || !raw_) return;
  for (const QModelIndex& i : list->selectionModel()->selectedRows())
    if (raw_->IsRawRow(i)) {
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setEnabled(true);
      return;
    }
}

// A double-click or Enter on a name of ours takes it: the dialog would
// take the row for a folder to go to, and it has no path it knows.
bool CustomFileDialog::eventFilter(QObject* watched, QEvent* event) {
  const bool click = event->type() == QEvent::MouseButtonDblClick;
  const bool enter = event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
  if (!raw_ || !(click || enter)) return QFileDialog::eventFilter(watched, event);
  QAbstractItemView* view = qobject_cast<QAbstractItemView*>(watched);
  if (!view && watched->parent()) view = qobject_cast<QAbstractItemView*>(watched->parent());
  if (!view) return QFileDialog::eventFilter(watched, event);
  const QModelIndex at =
      click ? view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()) : view->currentIndex();
  if (!raw_->IsRawRow(at)) return QFileDialog::eventFilter(watched, event);
  view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  accept();
  return true;
}

void CustomFileDialog::AcceptPaths(const QStringList& paths) {
  chosen_ = paths;
  owner_.Raise(owner_.OnFileOK);
  QFileDialog::done(QDialog::Accepted);
}

// The names in the box ("a" "b" or one name), in the folder shown unless
// absolute, then the names of ours selected in the list (the box never
// holds them). The dialog's own choice follows the list's selection,
// which its completion keeps wrong once a proxy model is set.
QStringList CustomFileDialog::ChosenNow() const {
  auto* edit = findChild<QLineEdit*>("fileNameEdit");
  const QString text = edit ? edit->text().trimmed() : QString();
  if (text.isEmpty() || !raw_) return selectedFiles();
  QStringList names;
  if (text.startsWith(u'"')) {
    const QStringList parts = text.split(u'"');
    for (qsizetype i = 1; i < parts.size(); i += 2) names << parts[i];
  } else {
    names << text;
  }
  QStringList files;
  for (const QString& n : names)
    if (!n.isEmpty()) files << (n.startsWith(u'/') ? n : directory().absoluteFilePath(n));
  if (auto* list = findChild<QListView*>("listView"))
    for (const QModelIndex& i : list->selectionModel()->selectedRows())
      if (raw_->IsRawRow(i)) files << i.data(QFileSystemModel::FilePathRole).toString();
  return files;
}

void CustomFileDialog::accept() {
  const QStringList files = ChosenNow();
  if (files.isEmpty()) return;
  auto* edit = findChild<QLineEdit*>("fileNameEdit");
  const QString typed = edit ? edit->text() : QString();
  const bool oneFolder = files.size() == 1 && QFileInfo(files[0]).isDir();
  // ".." and, without ofNoValidate, a folder are places to go to; with it
  // a folder, picked in the list or typed into the name box, is the choice
  // (a double-click enters it).
  if (typed == ".." || (oneFolder && !owner_.Options.Has(O::ofNoValidate))) {
    QFileDialog::accept();
    return;
  }
  if ((fileMode() == QFileDialog::ExistingFile || fileMode() == QFileDialog::ExistingFiles) && !AllThere(files)) return;
  AcceptPaths(files);
}

// Whether every file chosen is there. One that is missing is said by the
// dialog's own accept; one that cannot be looked at (a folder on the way
// that may not be searched, a loop of links) is not called missing: the
// box says why, and the dialog stays.
bool CustomFileDialog::AllThere(const QStringList& files) {
  for (const QString& f : files) {
    if (raw_ && raw_->Knows(f)) continue;
    const plat::io::PathKind kind = plat::io::KindOf(plat::S(f));
    if (kind == plat::io::PathKind::Unreachable) {
      const std::string why = std::strerror(errno);
      plat::Ui().MessageBox(plat::S(f) + "\ncannot be looked at (" + why + ").", plat::S(windowTitle()),
                            plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
      return false;
    }
    if (kind == plat::io::PathKind::Missing) {
      QFileDialog::accept();  // the dialog says what is missing
      return false;
    }
  }
  return true;
}

void TCustomOpenDialog::SetInitialDir(const std::string& dir) { initialDir_ = TrimInitialDir(dir); }

std::map<std::string, TCustomOpenDialog::TemplateFactory>& TCustomOpenDialog::Templates() {
  static std::map<std::string, TemplateFactory> t;
  return t;
}

void TCustomOpenDialog::RegisterTemplate(const std::string& name, TemplateFactory factory) {
  Templates()[name] = std::move(factory);
}

void TCustomOpenDialog::SetControlText(int id, const std::string& text) {
  controlTexts_[id] = text;
  if (!dialog_) return;
  const QString t = plat::Q(text);
  switch (id) {
    case 1: dialog_->setLabelText(QFileDialog::Accept, t); break;
    case 2: dialog_->setLabelText(QFileDialog::Reject, t); break;
    case 0x441: dialog_->setLabelText(QFileDialog::FileType, t); break;
    case 0x442: dialog_->setLabelText(QFileDialog::FileName, t); break;
    case 0x443: dialog_->setLabelText(QFileDialog::LookIn, t); break;
    default: break;
  }
}

bool TCustomOpenDialog::Execute() {
  files_.clear();
  controlTexts_.clear();
  CustomFileDialog dlg(*this, owner_);
  dialog_ = &dlg;
  struct Reset {
    TCustomOpenDialog& d;
    ~Reset() {
      d.dialog_ = nullptr;
      d.panel_ = nullptr;
    }
  } reset{*this};
  const QStringList filters = SetUpDialog(dlg);
  AttachPanel(dlg);
  ConnectEvents(dlg);
  Raise(OnInitDone);
  if (Center) CenterOnScreen(dlg);
  if (plat::ShowModal(dlg) != QDialog::Accepted) return false;
  TakeChoice(dlg, filters);
  return true;
}

// Title, filters, modes and the starting folder and name; the filters.
QStringList TCustomOpenDialog::SetUpDialog(CustomFileDialog& dlg) {
  dlg.setObjectName(plat::Q(Name.empty() ? "TCustomOpenDialog" : Name));
  dlg.setWindowTitle(plat::Q(Title));
  QStringList filters;
  for (const auto& f : DialogNameFilters(Filter)) filters << plat::Q(f);
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size()) dlg.selectNameFilter(filters[FilterIndex - 1]);
  }
  dlg.setFileMode(Options.Has(O::ofAllowMultiSelect)
                      ? QFileDialog::ExistingFiles
                      : (Options.Has(O::ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  dlg.setOption(QFileDialog::DontResolveSymlinks, Options.Has(O::ofNoDereferenceLinks));
  if (!DefaultExt.empty()) dlg.setDefaultSuffix(plat::Q(DefaultExt.substr(0, 3)));
  dlg.ListRawNames();
  plat::FitFileDialogColumns(dlg);
  if (!initialDir_.empty()) dlg.setDirectory(plat::Q(initialDir_));
  if (!FileName.empty()) dlg.selectFile(plat::Q(FileName));
  return filters;
}

void TCustomOpenDialog::AttachPanel(CustomFileDialog& dlg) {
  if (TemplateName.empty()) return;
  auto it = Templates().find(TemplateName);
  if (it == Templates().end() || !it->second) return;
  QWidget* panel = it->second(&dlg);
  panel_ = panel;
  if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
    grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
}

void TCustomOpenDialog::ConnectEvents(CustomFileDialog& dlg) {
  QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, [this] { Raise(OnSelChange); });
  QObject::connect(&dlg, &QFileDialog::directoryEntered, &dlg, [this] { Raise(OnFolderChange); });
  QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [this] { Raise(OnTypeChange); });
  // The dialog names its accept button "Open" while a folder is selected;
  // a label set here stands whatever is selected.
  auto keepLabel = [this, &dlg] {
    auto it = controlTexts_.find(1);
    if (it == controlTexts_.end()) return;
    if (auto* box = dlg.findChild<QDialogButtonBox*>("buttonBox"))
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setText(plat::Q(it->second));
  };
  if (auto* edit = dlg.findChild<QLineEdit*>("fileNameEdit"))
    QObject::connect(edit, &QLineEdit::textChanged, &dlg, keepLabel, Qt::QueuedConnection);
  QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, keepLabel, Qt::QueuedConnection);
  QObject::connect(&dlg, &QFileDialog::directoryEntered, &dlg, keepLabel, Qt::QueuedConnection);
}

void TCustomOpenDialog::CenterOnScreen(CustomFileDialog& dlg) {
  dlg.adjustSize();
  dlg.resize(std::max(dlg.width(), 620), std::max(dlg.height(), 460));
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect a = s->availableGeometry();
    dlg.move(a.left() + (a.width() - dlg.width()) / 2, a.top() + (a.height() - dlg.height()) / 3);
  }
}

// What the confirmed run leaves: its files, name, filter and options.
void TCustomOpenDialog::TakeChoice(CustomFileDialog& dlg, const QStringList& filters) {
  // The next run starts where this one took its files from.
  SetInitialDir(plat::S(dlg.directory().absolutePath()));
  for (const QString& p : dlg.ChosenPaths()) files_.push_back(dlg.ChosenPath(p));
  if (!files_.empty()) FileName = files_.front();
  if (!filters.isEmpty()) {
    const int i = int(filters.indexOf(dlg.selectedNameFilter()));
    if (i >= 0) FilterIndex = i + 1;
  }
  // No read-only box: the choice is never read-only.
  Options.Exclude(O::ofReadOnly);
  Options.Exclude(O::ofExtensionDifferent);
  if (!DefaultExt.empty() && !FileName.empty()) {
    const std::string ext = DefaultExt.substr(0, 3);
    const std::string name = FileName.substr(FileName.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.substr(dot + 1) != ext) Options.Include(O::ofExtensionDifferent);
  }
}

}  // namespace arvok
