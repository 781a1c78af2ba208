#include "platform/QtFolderDialog.h"

#include "platform/QtUi.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include "platform/FileIo.h"
#include "platform/TextCore.h"
#include "platform/Volumes.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCollator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace plat {

namespace {

// Paths are held in their bytes: a folder's name need not be UTF-8 (an old
// disk, an archive), and the toolkit's text cannot hold such a name.
std::string Clean(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

bool Under(const std::string& path, const std::string& top) {
  return top == "/" ? path.rfind('/', 0) == 0 : path == top || path.rfind(top + '/', 0) == 0;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// A name as the tree shows it: bytes that are not UTF-8 (and control
// characters) as \xHH, the rest as it is.
QString Shown(const std::string& name) { return Q(text::EscapeUnprintable(name)); }

// The names of the folders in folder, in their bytes, hidden ones (a
// leading dot) only when asked; at most one when only whether there is
// any matters. Names the toolkit cannot decode are listed too.
std::vector<std::string> SubfolderNames(const std::string& folder, bool hidden, bool firstOnly = false) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!hidden && name[0] == '.') continue;
    if (!io::IsFolder(it->path().string())) continue;  // follows a link, as a folder's row does
    names.push_back(std::move(name));
    if (firstOnly) break;
  }
  return names;
}

}  // namespace

// Folders only, listed by name when a branch first opens. Nothing here
// opens a file: the names and the folder flag come from the directory
// listing alone.
class FolderTreeModel : public QAbstractItemModel {
public:
  struct Top {
    std::string path;  // bytes
    QString label;
  };
  FolderTreeModel(std::vector<Top> tops, QObject* parent) : QAbstractItemModel(parent), tops_(std::move(tops)) {
    Build();
  }

  void SetShowHidden(bool on) {
    if (on == hidden_) return;
    beginResetModel();
    hidden_ = on;
    Build();
    endResetModel();
  }

  std::string PathOf(const QModelIndex& i) const { return i.isValid() ? NodeOf(i)->path : std::string(); }

  // The index of path (clean, in bytes), listing the branches on the way;
  // invalid when the tree does not hold it (outside its tops, hidden, or
  // not a folder).
  QModelIndex IndexOf(const std::string& path) {
    Node* best = nullptr;
    for (auto& t : roots_)
      if (Under(path, t->path) && (!best || t->path.size() > best->path.size())) best = t.get();
    if (!best) return {};
    QModelIndex at = createIndex(best->row, 0, best);
    const size_t skip = best->path == "/" ? 1 : best->path.size() + 1;
    for (size_t from = skip, end; from < path.size(); from = end + 1) {
      end = std::min(path.find('/', from), path.size());
      const std::string name = path.substr(from, end - from);
      Node* n = NodeOf(at);
      if (!n->listed) fetchMore(at);
      Node* next = nullptr;
      for (auto& k : n->kids)
        if (k->name == name) next = k.get();
      if (!next) return {};
      at = createIndex(next->row, 0, next);
    }
    return at;
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    if (column != 0 || row < 0) return {};
    const auto& list = parent.isValid() ? NodeOf(parent)->kids : roots_;
    if (row >= int(list.size())) return {};
    return createIndex(row, 0, list[size_t(row)].get());
  }
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return {};
    Node* p = NodeOf(child)->parent;
    return p ? createIndex(p->row, 0, p) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    if (!parent.isValid()) return int(roots_.size());
    return parent.column() == 0 ? int(NodeOf(parent)->kids.size()) : 0;
  }
  int columnCount(const QModelIndex& = {}) const override { return 1; }
  bool hasChildren(const QModelIndex& parent = {}) const override {
    if (!parent.isValid()) return !roots_.empty();
    Node* n = NodeOf(parent);
    if (n->listed) return !n->kids.empty();
    if (n->any < 0) n->any = SubfolderNames(n->path, hidden_, true).empty() ? 0 : 1;
    return n->any == 1;
  }
  bool canFetchMore(const QModelIndex& parent) const override { return parent.isValid() && !NodeOf(parent)->listed; }
  void fetchMore(const QModelIndex& parent) override {
    if (!parent.isValid()) return;
    Node* n = NodeOf(parent);
    if (n->listed) return;
    n->listed = true;
    std::vector<std::unique_ptr<Node>> kids = ListKids(*n);
    if (kids.empty()) return;
    beginInsertRows(parent, 0, int(kids.size()) - 1);
    for (auto& k : kids) {
      k->parent = n;
      k->row = int(n->kids.size());
      n->kids.push_back(std::move(k));
    }
    endInsertRows();
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid()) return {};
    Node* n = NodeOf(i);
    switch (role) {
      case Qt::DisplayRole: return n->label;
      case Qt::ToolTipRole: return Shown(n->path);
      case Qt::DecorationRole: return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
      default: return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

private:
  struct Node {
    std::string path, name;  // bytes
    QString label;           // as shown
    Node* parent = nullptr;
    int row = 0;
    bool listed = false;
    int any = -1;  // has subfolders: -1 not yet known
    std::vector<std::unique_ptr<Node>> kids;
  };
  static Node* NodeOf(const QModelIndex& i) { return static_cast<Node*>(i.internalPointer()); }
  // The folders of n, each with its path, sorted by the name as shown
  // (case and accents as the user's language orders them).
  std::vector<std::unique_ptr<Node>> ListKids(const Node& n) const {
    std::vector<std::unique_ptr<Node>> kids;
    for (std::string& name : SubfolderNames(n.path, hidden_)) {
      auto k = std::make_unique<Node>();
      k->path = n.path == "/" ? "/" + name : n.path + "/" + name;
      k->label = Shown(name);
      k->name = std::move(name);
      kids.push_back(std::move(k));
    }
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(kids.begin(), kids.end(), [&](const auto& a, const auto& b) {
      const int c = order.compare(a->label, b->label);
      return c != 0 ? c < 0 : a->name < b->name;
    });
    return kids;
  }
  void Build() {
    roots_.clear();
    for (const Top& t : tops_) {
      auto n = std::make_unique<Node>();
      n->path = t.path;
      n->name = t.path;
      n->label = t.label;
      n->row = int(roots_.size());
      roots_.push_back(std::move(n));
    }
  }

  std::vector<Top> tops_;
  std::vector<std::unique_ptr<Node>> roots_;
  bool hidden_ = false;
};

namespace {

// What the tree shows on top: the root alone, or for the desktop the home
// folder, "/" and each mounted disk.
std::vector<FolderTreeModel::Top> TopsFor(const std::string& root) {
  if (root != kDesktopRoot) {
    const std::string r = Clean(root);
    return {{r, r == "/" ? Q(r) : Shown(r.substr(r.rfind('/') + 1))}};
  }
  std::vector<FolderTreeModel::Top> tops;
  const QString home = QDir::cleanPath(QDir::homePath());
  if (home.startsWith(u'/') && home != u"/" && QFileInfo(home).isDir())
    tops.push_back({S(home), QStringLiteral("Home")});
  tops.push_back({"/", QStringLiteral("File System")});
  for (const std::string& d : ListDriveRoots()) {
    const std::string p = Clean(d);
    if (p == "/" || p == S(home)) continue;
    tops.push_back({p, Shown(p.substr(p.rfind('/') + 1))});
  }
  return tops;
}

}  // namespace

QtFolderDialog::QtFolderDialog(const FolderDialogRequest& req, QWidget* parent) : QDialog(parent), req_(req) {
  setObjectName(QStringLiteral("FolderDialog"));
  setWindowTitle(QStringLiteral("Browse for Folder"));
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;

  title_ = new QLabel(Q(req.title), this);
  title_->setObjectName(QStringLiteral("lblTitle"));
  title_->setWordWrap(true);
  title_->setTextFormat(Qt::PlainText);
  status_ = new QLineEdit(this);
  status_->setObjectName(QStringLiteral("txtStatus"));
  status_->setAccessibleName(QStringLiteral("Status"));
  status_->setReadOnly(true);
  status_->setFrame(false);
  status_->setBackgroundRole(QPalette::Window);  // a line of text, not a field to type in
  status_->setVisible(req.statusText);

  model_ = new FolderTreeModel(TopsFor(req.root), this);

  tree_ = new QTreeView(this);
  tree_->setObjectName(QStringLiteral("tvFolders"));
  tree_->setAccessibleName(QStringLiteral("Folders"));
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setUniformRowHeights(true);
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& cur) { CurrentChanged(cur); });

  hidden_ = new QCheckBox(QStringLiteral("Show &hidden folders"), this);
  hidden_->setObjectName(QStringLiteral("chkHidden"));
  connect(hidden_, &QCheckBox::toggled, this, [this](bool on) {
    const std::string keep = selection_;
    model_->SetShowHidden(on);
    if (!keep.empty()) SetSelection(keep);
    if (tree_->currentIndex().isValid()) return;
    // The selected folder was hidden: its nearest shown parent takes over.
    for (std::string p = keep; p.size() > 1 && !tree_->currentIndex().isValid();) {
      p = ParentOf(p);
      SetSelection(p);
    }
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
  layout->addWidget(hidden_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  // Tab reaches the status line after the check box, in the order they
  // are shown; the tree, first, takes the keys when the dialog opens.
  setTabOrder(hidden_, status_);
  resize(380 * dpi / 96, 420 * dpi / 96);
}

QtFolderDialog::~QtFolderDialog() = default;

void QtFolderDialog::Open() {
  const std::string root = req_.root == kDesktopRoot ? S(QDir::homePath()) : req_.root;
  SetSelection(req_.start.empty() ? root : req_.start);
  if (selection_.empty()) SetSelection(root);  // a start outside the tree
  if (selection_.empty()) SetSelection("/");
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
  if (path.empty() || path[0] != '/') return;
  const QModelIndex idx = model_->IndexOf(Clean(path));
  if (!idx.isValid()) return;  // outside the tree
  for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent()) tree_->expand(p);
  if (tree_->currentIndex() == idx) CurrentChanged(idx);  // raise the callback all the same
  else tree_->setCurrentIndex(idx);
  tree_->scrollTo(idx);
}

void QtFolderDialog::CurrentChanged(const QModelIndex& current) {
  selection_ = current.isValid() ? model_->PathOf(current) : std::string();
  EnableOK(!selection_.empty() && io::IsFolder(selection_));
  if (req_.onSelectionChanged) req_.onSelectionChanged(*this, selection_);
}

void QtFolderDialog::SetStatusText(const std::string& text) {
  status_->setText(Shown(text));  // a path whose names need not be UTF-8
  status_->end(false);            // a long path shows its end, the folder's name
}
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
