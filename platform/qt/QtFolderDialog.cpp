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
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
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
    AddNew(parent, ListKids(*n));
  }

  // An open folder whose listing may be old: it was closed since, or its
  // parent was listed again.
  bool Stale(const QModelIndex& i) const { return i.isValid() && NodeOf(i)->listed && NodeOf(i)->stale; }
  void MarkStale(const QModelIndex& i) {
    if (i.isValid()) NodeOf(i)->stale = true;
  }

  // Lists a folder again as the disk holds it now: the rows of folders
  // gone leave, new folders come in at their place in the order, and the
  // folders kept are asked again whether they hold any (a view lays its
  // rows out again to show their arrows anew).
  void Relist(const QModelIndex& parent) {
    Node* n = parent.isValid() ? NodeOf(parent) : nullptr;
    if (!n || !n->listed) return;
    n->stale = false;
    std::vector<std::unique_ptr<Node>> now = ListKids(*n);
    DropGone(parent, now);
    AddNew(parent, std::move(now));
    for (auto& k : n->kids) Forget(*k);
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid()) return {};
    Node* n = NodeOf(i);
    switch (role) {
      case Qt::DisplayRole: return n->label;
      case Qt::ToolTipRole: return Shown(n->path);
      case Qt::DecorationRole: return icon_;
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
    int any = -1;        // has subfolders: -1 not yet known
    bool stale = false;  // listed, but to be listed again when next opened
    std::vector<std::unique_ptr<Node>> kids;
  };
  static Node* NodeOf(const QModelIndex& i) { return static_cast<Node*>(i.internalPointer()); }

  // Removes the rows of parent's folders that now does not hold, a run of
  // neighbours at a time.
  void DropGone(const QModelIndex& parent, const std::vector<std::unique_ptr<Node>>& now) {
    std::set<std::string> there;
    for (const auto& k : now) there.insert(k->name);
    auto& kids = NodeOf(parent)->kids;
    for (int last = int(kids.size()) - 1; last >= 0; --last) {
      if (there.count(kids[size_t(last)]->name)) continue;
      int first = last;
      while (first > 0 && !there.count(kids[size_t(first - 1)]->name)) --first;
      beginRemoveRows(parent, first, last);
      kids.erase(kids.begin() + first, kids.begin() + last + 1);
      Renumber(kids, first);
      endRemoveRows();
      last = first;
    }
  }

  // Puts the folders of now (in the order of the rows) that parent does
  // not list yet in at their place, a run of neighbours at a time.
  void AddNew(const QModelIndex& parent, std::vector<std::unique_ptr<Node>> now) {
    Node* n = NodeOf(parent);
    std::set<std::string> listed;
    for (const auto& k : n->kids) listed.insert(k->name);
    size_t at = 0;
    std::vector<std::unique_ptr<Node>> run;
    for (auto& k : now) {
      if (at < n->kids.size() && n->kids[at]->name == k->name) {
        at = InsertRun(parent, at, run) + 1;
      } else if (!listed.count(k->name)) {  // one listed at another place stays there
        run.push_back(std::move(k));
      }
    }
    InsertRun(parent, at, run);
  }

  // Inserts run before row at; returns the row after it.
  size_t InsertRun(const QModelIndex& parent, size_t at, std::vector<std::unique_ptr<Node>>& run) {
    if (run.empty()) return at;
    Node* n = NodeOf(parent);
    beginInsertRows(parent, int(at), int(at + run.size()) - 1);
    for (auto& k : run) k->parent = n;
    n->kids.insert(n->kids.begin() + std::ptrdiff_t(at), std::make_move_iterator(run.begin()),
                   std::make_move_iterator(run.end()));
    Renumber(n->kids, at);
    endInsertRows();
    at += run.size();
    run.clear();
    return at;
  }

  static void Renumber(std::vector<std::unique_ptr<Node>>& kids, size_t from) {
    for (size_t r = from; r < kids.size(); ++r) kids[r]->row = int(r);
  }

  // A folder of a folder listed again: whether it holds folders is asked
  // again, and an open one is listed again when next opened.
  static void Forget(Node& k) {
    k.any = -1;
    if (k.listed && k.kids.empty()) k.listed = false;
    if (k.listed) k.stale = true;
  }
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
  QIcon icon_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);  // made once: every row shows it
};

namespace {

// The tree of folders. Its one column is never narrower than the view and
// as wide as the rows in sight and the current row need, so every row lies
// within it, where a click or a key reaches it at any depth and any size;
// a horizontal scroll bar shows when it is wider than the view, and moving
// to a row scrolls sideways to keep that row's arrow and name in sight.
class FolderTreeView : public QTreeView {
public:
  explicit FolderTreeView(QWidget* parent) : QTreeView(parent) {
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setResizeContentsPrecision(0);  // the rows in sight
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FitColumn(currentIndex()); });
  }

  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
    const int across = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);  // up or down; its own sideways move shows a column's start
    if (!index.isValid()) return;
    FitColumn(index);
    horizontalScrollBar()->setValue(Across(index, across));
  }

protected:
  void updateGeometries() override {
    FitColumn(currentIndex());
    QTreeView::updateGeometries();
  }

private:
  int Depth(QModelIndex i) const {
    int depth = 0;
    for (i = i.parent(); i.isValid(); i = i.parent()) ++depth;
    return depth;
  }
  // Where a row's arrow starts and its name ends, across the column.
  int RowStart(const QModelIndex& i) const { return Depth(i) * indentation(); }
  int RowEnd(const QModelIndex& i) const {
    return RowStart(i) + (rootIsDecorated() ? indentation() : 0) + sizeHintForIndex(i).width();
  }

  // Sets the column's width and the scroll bar's range to it at once, so
  // a sideways scroll right after can reach the row.
  void FitColumn(const QModelIndex& current) {
    if (!model() || fitting_) return;
    fitting_ = true;
    int wanted = std::max(viewport()->width(), sizeHintForColumn(0));
    if (current.isValid()) wanted = std::max(wanted, RowEnd(current));
    if (columnWidth(0) != wanted) {
      setColumnWidth(0, wanted);
      QTreeView::updateGeometries();
    }
    fitting_ = false;
  }

  // The scroll position nearest to `at` that shows the row whole, or its
  // start when it is wider than the view.
  int Across(const QModelIndex& i, int at) const {
    const int start = RowStart(i), end = RowEnd(i), room = viewport()->width();
    if (end - at > room) at = end - room;
    if (start < at) at = start;
    return at;
  }

  bool fitting_ = false;
};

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
  MakeTexts();
  MakeTree();
  auto* buttons = MakeButtons(dpi);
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

void QtFolderDialog::MakeTexts() {
  title_ = new QLabel(Q(req_.title), this);
  title_->setObjectName(QStringLiteral("lblTitle"));
  title_->setWordWrap(true);
  title_->setTextFormat(Qt::PlainText);
  status_ = new QLineEdit(this);
  status_->setObjectName(QStringLiteral("txtStatus"));
  status_->setAccessibleName(QStringLiteral("Status"));
  status_->setReadOnly(true);
  status_->setFrame(false);
  status_->setBackgroundRole(QPalette::Window);  // a line of text, not a field to type in
  status_->setVisible(req_.statusText);
}

void QtFolderDialog::MakeTree() {
  model_ = new FolderTreeModel(TopsFor(req_.root), this);
  tree_ = new FolderTreeView(this);
  tree_->setObjectName(QStringLiteral("tvFolders"));
  tree_->setAccessibleName(QStringLiteral("Folders"));
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setUniformRowHeights(true);
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& cur) { CurrentChanged(cur); });
  // A folder closed and opened again is listed again: folders made or
  // removed meanwhile show as they are.
  connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& i) { model_->MarkStale(i); });
  connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& i) { Opened(i); });
  hidden_ = new QCheckBox(QStringLiteral("Show &hidden folders"), this);
  hidden_->setObjectName(QStringLiteral("chkHidden"));
  connect(hidden_, &QCheckBox::toggled, this, [this](bool on) { ShowHidden(on); });
}

QHBoxLayout* QtFolderDialog::MakeButtons(int dpi) {
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("butOK"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("butCancel"));
  connect(ok_, &QPushButton::clicked, this, [this] { OkPressed(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  if (req_.extra == FolderDialogExtra::CheckBox) {
    auto* box = new QCheckBox(Q(req_.extraCaption), this);
    box->setChecked(req_.extraChecked);
    box->setMinimumWidth(125 * dpi / 96);
    extra_ = box;
  } else if (req_.extra == FolderDialogExtra::PushButton) {
    extra_ = new QPushButton(Q(req_.extraCaption), this);
    extra_->setFixedWidth((req_.extraWidth < 1 ? 75 : req_.extraWidth) * dpi / 96);
  }
  if (extra_) {
    extra_->setObjectName(QStringLiteral("extra"));
    extra_->setEnabled(req_.extraEnabled);
    connect(extra_, &QAbstractButton::clicked, this, [this] {
      if (req_.onExtraClick) req_.onExtraClick(*this);
    });
    buttons->addWidget(extra_);
  }
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  return buttons;
}

void QtFolderDialog::ShowHidden(bool on) {
  const std::string keep = selection_;
  model_->SetShowHidden(on);
  if (!keep.empty()) SetSelection(keep);
  if (tree_->currentIndex().isValid()) return;
  // The selected folder was hidden: its nearest shown parent takes over.
  for (std::string p = keep; p.size() > 1 && !tree_->currentIndex().isValid();) {
    p = ParentOf(p);
    SetSelection(p);
  }
}

// An open folder listed before is listed again, and so are its open
// folders below it, which show again with it.
void QtFolderDialog::Opened(const QModelIndex& folder) {
  if (!model_->Stale(folder)) return;
  model_->Relist(folder);
  for (int r = 0; r < model_->rowCount(folder); ++r) {
    const QModelIndex kid = model_->index(r, 0, folder);
    if (tree_->isExpanded(kid)) Opened(kid);
  }
  tree_->doItemsLayout();  // the arrows as the folders now are
}

// OK takes the selected folder only while it is there. One removed (or
// replaced by a file) since it was selected is said, its parent's
// listing is read again and the nearest folder still there is selected.
void QtFolderDialog::OkPressed() {
  if (selection_.empty() || io::IsFolder(selection_)) {
    accept();
    return;
  }
  const std::string gone = selection_;
  Ui().MessageBox(text::EscapeUnprintable(gone) + "\n\nThis folder is not there any more. Choose another folder.",
                  "Browse for Folder", MsgButtons::OK, MsgIcon::Exclamation);
  std::string there = ParentOf(gone);
  while (there.size() > 1 && !io::IsFolder(there)) there = ParentOf(there);
  const QModelIndex at = model_->IndexOf(there);
  if (at.isValid()) {
    model_->MarkStale(at);
    Opened(at);
  }
  SetSelection(there);
  if (selection_ == gone) CurrentChanged(QModelIndex());  // not in the tree: nothing is selected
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
