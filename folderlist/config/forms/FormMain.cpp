#include "FormMain.h"

#include "vantroc/ControlRules.h"
#include "FormAbout.h"
#include "FormOptions.h"
#include "vantroc/Strings.h"
#include "platform/QtUi.h"
#include "ui_FormMain.h"
#include "vantroc/MyFormUtils.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QStatusTipEvent>
#include <QWindow>

using vantroc::TreeNode;

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TfrmMain>()) {
  ui_->setupUi(this);
  Tree = ui_->Tree;
  lblHelp = ui_->lblHelp;
  butOK = ui_->butOK;
  butCancel = ui_->butCancel;
  butApply = ui_->butApply;
  butOptions = ui_->butOptions;
  pmnuTreeAddFolder = ui_->pmnuTreeAddFolder;
  pmnuTreeNewGroup = ui_->pmnuTreeNewGroup;
  pmnuTreeDelete = ui_->pmnuTreeDelete;
  pmnuTreeRename = ui_->pmnuTreeRename;
  pmnuTreeMoveToRoot = ui_->pmnuTreeMoveToRoot;
  pmnuTreeExpandGroups = ui_->pmnuTreeExpandGroups;
  pmnuTreeCollapseGroups = ui_->pmnuTreeCollapseGroups;
  pmnuTreeHelpContents = ui_->pmnuTreeHelpContents;
  pmnuTreeSave = ui_->pmnuTreeSave;
  pmnuTreeTreeHomepage = ui_->pmnuTreeTreeHomepage;
  pmnuTreeAbout = ui_->pmnuTreeAbout;
  frmMain = this;

  // The popup menu, in its order; the shortcuts work from anywhere in the
  // window.
  mnuTreePopup = new QMenu(this);
  mnuTreePopup->setObjectName("mnuTreePopup");
  for (QAction* a : {pmnuTreeAddFolder, pmnuTreeNewGroup, pmnuTreeDelete, pmnuTreeRename, pmnuTreeMoveToRoot})
    mnuTreePopup->addAction(a);
  mnuTreePopup->addSeparator();
  mnuTreePopup->addAction(pmnuTreeExpandGroups);
  mnuTreePopup->addAction(pmnuTreeCollapseGroups);
  mnuTreePopup->addSeparator();
  mnuTreePopup->addAction(pmnuTreeHelpContents);
  mnuTreePopup->addAction(pmnuTreeSave);
  mnuTreePopup->addSeparator();
  mnuTreePopup->addAction(pmnuTreeTreeHomepage);
  mnuTreePopup->addAction(pmnuTreeAbout);
  addActions(mnuTreePopup->actions());
  connect(mnuTreePopup, &QMenu::aboutToShow, this, &TfrmMain::mnuTreePopupPopup);

  connect(pmnuTreeAddFolder, &QAction::triggered, this, &TfrmMain::mnuPTreeAddClick);
  connect(pmnuTreeNewGroup, &QAction::triggered, this, &TfrmMain::mnuPTreeNewGroupClick);
  connect(pmnuTreeDelete, &QAction::triggered, this, &TfrmMain::mnuPTreeDeleteClick);
  connect(pmnuTreeRename, &QAction::triggered, this, &TfrmMain::pmnuTreeRenameClick);
  connect(pmnuTreeMoveToRoot, &QAction::triggered, this, &TfrmMain::mnuPTreeMoveToRootClick);
  connect(pmnuTreeExpandGroups, &QAction::triggered, this, &TfrmMain::pmnuTreeExpandGroupsClick);
  connect(pmnuTreeCollapseGroups, &QAction::triggered, this, &TfrmMain::pmnuTreeCollapseGroupsClick);
  connect(pmnuTreeHelpContents, &QAction::triggered, this, &TfrmMain::pmnuTreeHelpContentsClick);
  connect(pmnuTreeSave, &QAction::triggered, this, &TfrmMain::pmnuTreeSaveClick);
  connect(pmnuTreeTreeHomepage, &QAction::triggered, this, &TfrmMain::pmnuTreeTreeHomepageClick);
  connect(pmnuTreeAbout, &QAction::triggered, this, &TfrmMain::mnuPTreeAboutClick);
  connect(butOK, &QPushButton::clicked, this, &TfrmMain::butOKClick);
  connect(butCancel, &QPushButton::clicked, this, &TfrmMain::butCancelClick);
  connect(butApply, &QPushButton::clicked, this, &TfrmMain::butApplyClick);
  connect(butOptions, &QPushButton::clicked, this, &TfrmMain::butOptionsClick);
  for (QWidget* w : std::initializer_list<QWidget*>{butOK, butCancel, butApply, butOptions, lblHelp})
    w->setStatusTip(statusTip());  // the window's hint where a control has none

  model_ = new FolderTreeModel(rules_.tree, this);
  model_->onEdited = [this](TreeNode* n, const std::string& text) { rules_.TreeEdited(n, text); };
  Tree->setModel(model_);
  Tree->setIconSize(QSize(18, 16));
  Tree->setAllColumnsShowFocus(true);
  // Whole paths, with a horizontal scroll bar when they are wider.
  Tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Tree->header()->setStretchLastSection(false);
  Tree->OnEditing = [this](const QModelIndex& i) { return rules_.TreeEditing(model_->NodeOf(i)); };
  Tree->OnDragDropQuery = [this](TqScrollTreeView*, QModelIndex& source, QModelIndex& dest,
                                 vantroc::TNodeAttachMode& mode, bool& allow) {
    TreeNode* s = model_->NodeOf(source);
    TreeNode* d = model_->NodeOf(dest);
    rules_.TreeDragDropQuery(s, d, mode, allow);
    source = model_->IndexOf(s);
    dest = model_->IndexOf(d);
  };
  connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& cur) {
            rules_.selected = model_->NodeOf(cur);
            mnuTreePopupPopup();  // the shortcuts follow the selection too
          });
  // A right-button press selects the node it is on (QTreeView does); the
  // menu then acts on it.
  connect(Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    if (Tree->IsDragging()) return;
    mnuTreePopup->popup(Tree->viewport()->mapToGlobal(p));
  });
  rules_.SetView(this);
  FormCreate();
}

TfrmMain::~TfrmMain() {
  // The model watches the rules' tree, which goes before the child widgets.
  Tree->setModel(nullptr);
  delete model_;
  model_ = nullptr;
  rules_.SetView(nullptr);
  if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::FormCreate() {
  plat::Ui().SetBusy(true);
  try {
    if (auto bounds = rules_.LoadSettings()) {
      move(bounds->left, bounds->top);
      resize(bounds->width, bounds->height);
    }
  } catch (...) {
    // The window opens with what was read.
  }
  plat::Ui().SetBusy(false);
  UpdateSizeLimits();
  ArrangeControls();
  butApply->setEnabled(false);
  lblHelp->clear();
  mnuTreePopupPopup();
  helpFile_ = QCoreApplication::applicationDirPath() + "/vantro.html";
  vantroc::SetErrorHelpFile(plat::S(helpFile_));
}

int TfrmMain::ButtonWidth() const {
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  int w = 75 * dpi / 96;
  for (QPushButton* b : {butOK, butCancel, butApply, butOptions}) w = std::max(w, b->sizeHint().width());
  return w;
}

int TfrmMain::ButtonHeight() const {
  const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
  return std::max(25 * dpi / 96, butOptions->sizeHint().height());
}

void TfrmMain::ArrangeControls() {
  const int w = ButtonWidth(), h = ButtonHeight();
  const int helpHeight = lblHelp->fontMetrics().height();
  const vantroc::MainLayout l = vantroc::ArrangeControls(width(), height(), w, h, h, helpHeight);
  auto place = [](QWidget* c, const vantroc::Rect& r) { c->setGeometry(r.left, r.top, r.width, r.height); };
  place(Tree, l.tree);
  place(lblHelp, l.lblHelp);
  place(butOptions, l.butOptions);
  place(butOK, l.butOK);
  place(butCancel, l.butCancel);
  place(butApply, l.butApply);
}

void TfrmMain::UpdateSizeLimits() {
  QScreen* s = screen();
  if (!s) return;
  const QRect avail = s->availableGeometry();
  const vantroc::SizeLimits lim = vantroc::MainSizeLimits(ButtonWidth(), avail.width(), avail.height());
  setMinimumSize(lim.minWidth, lim.minHeight);
  setMaximumSize(lim.maxWidth, lim.maxHeight);
}

void TfrmMain::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (QWindow* w = windowHandle()) {
    connect(w, &QWindow::screenChanged, this, &TfrmMain::UpdateSizeLimits, Qt::UniqueConnection);
    if (QScreen* s = w->screen())
      connect(s, &QScreen::availableGeometryChanged, this, &TfrmMain::UpdateSizeLimits, Qt::UniqueConnection);
  }
}

bool TfrmMain::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    lblHelp->setText(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QWidget::event(e);
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}

void TfrmMain::closeEvent(QCloseEvent* e) {
  // The window's place, whatever closed it.
  const QRect g = isMaximized() || isMinimized() ? normalGeometry() : QRect(pos(), size());
  if (g.isValid()) rules_.StoreWindowPosition({g.left(), g.top(), g.width(), g.height()});
  e->accept();
}

void TfrmMain::butOKClick() {
  if (rules_.butOKClick()) close();
}

void TfrmMain::butOptionsClick() {
  TfrmOptions* form = nullptr;
  CreateAndShowForm(form, this, true, cfCenterOnForm | cfShowModal);
  delete form;
}

void TfrmMain::mnuPTreeAboutClick() {
  TfrmAbout* form = nullptr;
  CreateAndShowForm(form, this, true, cfCenterOnForm | cfShowModal);
  delete form;
}

void TfrmMain::mnuTreePopupPopup() {
  const vantroc::PopupState s = rules_.mnuTreePopupPopup();
  pmnuTreeDelete->setEnabled(s.deleteEnabled);
  pmnuTreeMoveToRoot->setEnabled(s.moveToRootEnabled);
  pmnuTreeRename->setEnabled(s.renameEnabled);
}

void TfrmMain::mnuPTreeDeleteClick() {
  rules_.editing = Tree->IsEditing();
  rules_.DeleteSelected();
}

void TfrmMain::pmnuTreeExpandGroupsClick() {
  Tree->expandAll();
  if (Tree->currentIndex().isValid()) Tree->scrollTo(Tree->currentIndex());
}

void TfrmMain::pmnuTreeCollapseGroupsClick() { Tree->collapseAll(); }

void TfrmMain::pmnuTreeHelpContentsClick() { rules_.HelpContents(plat::S(helpFile_)); }

void TfrmMain::pmnuTreeTreeHomepageClick() { rules_.OpenUrl(vantroc::Strings::Homepage); }

void TfrmMain::SelectNode(TreeNode* node) { Tree->setCurrentIndex(model_->IndexOf(node)); }

void TfrmMain::ScrollToNode(TreeNode* node) { Tree->scrollTo(model_->IndexOf(node)); }

void TfrmMain::EditNode(TreeNode* node) { Tree->edit(model_->IndexOf(node)); }

void TfrmMain::SetApplyEnabled(bool enabled) { butApply->setEnabled(enabled); }
