#include "platform/QtFolderDialog.h"

#include "platform/QtUi.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace plat {

namespace {

QString Clean(const std::string& path) {
  QString p = QDir::cleanPath(Q(path));
  return p.isEmpty() ? QStringLiteral("/") : p;
}

// Shows the root folder as the tree's one top item: of the folders above
// it only the chain leading to it passes, its siblings do not.
class RootFilter : public QSortFilterProxyModel {
public:
  RootFilter(QString root, QObject* parent) : QSortFilterProxyModel(parent), root_(std::move(root)) {}

protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* fs = static_cast<const QFileSystemModel*>(sourceModel());
    const QString p = fs->filePath(fs->index(row, 0, parent));
    if (root_ == u"/" || p == root_ || p == u"/") return true;
    return p.startsWith(root_ + u'/') || root_.startsWith(p + u'/');
  }

private:
  QString root_;
};

}  // namespace

QtFolderDialog::QtFolderDialog(const FolderDialogRequest& req, QWidget* parent) : QDialog(parent), req_(req) {
  setObjectName(QStringLiteral("FolderDialog"));
  setWindowTitle(QStringLiteral("Browse for Folder"));
  const QString root = Clean(req.root);
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;

  title_ = new QLabel(Q(req.title), this);
  title_->setObjectName(QStringLiteral("lblTitle"));
  title_->setWordWrap(true);
  title_->setTextFormat(Qt::PlainText);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lblStatus"));
  status_->setTextFormat(Qt::PlainText);
  status_->setVisible(req.statusText);

  model_ = new QFileSystemModel(this);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
  model_->setReadOnly(true);
  model_->setRootPath(root);
  proxy_ = new RootFilter(root, this);
  proxy_->setSourceModel(model_);

  tree_ = new QTreeView(this);
  tree_->setObjectName(QStringLiteral("tvFolders"));
  tree_->setModel(proxy_);
  tree_->setHeaderHidden(true);
  for (int c = 1; c < proxy_->columnCount(); ++c) tree_->hideColumn(c);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setRootIndex(root == u"/" ? QModelIndex() : ProxyIndexOf(S(QFileInfo(root).path())));
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& cur) { CurrentChanged(cur); });
  // Folders load in the background: keep the selection in view as they come.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
    if (tree_->currentIndex().isValid()) tree_->scrollTo(tree_->currentIndex());
  });

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("butOK"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("butCancel"));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  if (req.extra == FolderDialogExtra::CheckBox) {
    auto* box = new QCheckBox(Q(req.extraCaption), this);
    box->setChecked(req.extraChecked);
    box->setMinimumWidth(125 * dpi / 96);
    extra_ = box;
  } else if (req.extra == FolderDialogExtra::PushButton) {
    extra_ = new QPushButton(Q(req.extraCaption), this);
    extra_->setFixedWidth((req.extraWidth < 1 ? 75 : req.extraWidth) * dpi / 96);
  }
  if (extra_) {
    extra_->setObjectName(QStringLiteral("extra"));
    extra_->setEnabled(req.extraEnabled);
    connect(extra_, &QAbstractButton::clicked, this, [this] {
      if (req_.onExtraClick) req_.onExtraClick(*this);
    });
    buttons->addWidget(extra_);
  }
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(tree_, 1);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  resize(380 * dpi / 96, 420 * dpi / 96);
}

QtFolderDialog::~QtFolderDialog() = default;

QModelIndex QtFolderDialog::ProxyIndexOf(const std::string& path) const {
  const QModelIndex src = model_->index(Clean(path));
  return src.isValid() ? proxy_->mapFromSource(src) : QModelIndex();
}

void QtFolderDialog::Open() {
  const std::string start = req_.start.empty() ? req_.root : req_.start;
  SetSelection(start);
  if (selection_.empty()) SetSelection(req_.root);  // a start outside the tree
  if (req_.onInitialized) req_.onInitialized(*this);
}

FolderDialogResult QtFolderDialog::Result(int dialogResult) const {
  FolderDialogResult r{false, {}, req_.extraChecked};
  if (dialogResult == QDialog::Accepted && ok_->isEnabled() && !selection_.empty())
    r = {true, selection_, ExtraChecked()};
  return r;
}

std::string QtFolderDialog::Selection() const { return selection_; }

void QtFolderDialog::SetSelection(const std::string& path) {
  const QString p = Clean(path), root = Clean(req_.root);
  if (root != u"/" && p != root && !p.startsWith(root + u'/')) return;  // outside the tree
  const QModelIndex idx = ProxyIndexOf(path);
  if (!idx.isValid()) return;
  for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent()) tree_->expand(p);
  if (tree_->currentIndex() == idx) CurrentChanged(idx);  // raise the callback all the same
  else tree_->setCurrentIndex(idx);
  tree_->scrollTo(idx);
}

void QtFolderDialog::CurrentChanged(const QModelIndex& current) {
  selection_ = current.isValid() ? S(model_->filePath(proxy_->mapToSource(current))) : std::string();
  EnableOK(!selection_.empty() && QFileInfo(Q(selection_)).isDir());
  if (req_.onSelectionChanged) req_.onSelectionChanged(*this, selection_);
}

void QtFolderDialog::SetStatusText(const std::string& text) { status_->setText(Q(text)); }
void QtFolderDialog::EnableOK(bool enabled) { ok_->setEnabled(enabled); }
bool QtFolderDialog::OKEnabled() const { return ok_->isEnabled(); }

void QtFolderDialog::SetExtraEnabled(bool enabled) {
  if (extra_) extra_->setEnabled(enabled);
}

void QtFolderDialog::SetExtraCaption(const std::string& caption) {
  if (extra_) extra_->setText(Q(caption));
}

void QtFolderDialog::SetExtraChecked(bool checked) {
  if (req_.extra == FolderDialogExtra::CheckBox) extra_->setChecked(checked);
}

bool QtFolderDialog::ExtraChecked() const {
  return req_.extra == FolderDialogExtra::CheckBox ? extra_->isChecked() : req_.extraChecked;
}

}  // namespace plat
