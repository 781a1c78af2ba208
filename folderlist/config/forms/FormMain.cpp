/*
 * Builds the main window and connects its designer widgets to MainRules. Buttons and menu actions
 * call handlers that mostly forward to rules_. The rules steer the view back through the MainView
 * calls SelectNode, ScrollToNode, EditNode and SetApplyEnabled. The tree view shows rules_.tree
 * through FolderTreeModel, and in-place edits and drag-drop queries are put to the rules first.
 * The layout and size limits are worked out from the button size, DPI and screen, and are applied
 * again on each resize and screen change.
 */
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
#include <QGuiApplication>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QMenu>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWindow>

using vantroc::TreeNode;

// What the tree was doing when a folder was made current (the view's
// state, the row's group open or not, the current row): a view that is not
// at rest neither expands a group nor takes a click. Off unless asked for,
// QT_LOGGING_RULES="vantroc.tree.debug=true".
Q_LOGGING_CATEGORY(lcTree, "vantroc.tree", QtWarningMsg)

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TfrmMain>()) {
  // This must come first: every line below uses widgets that setupUi creates.
  ui_->setupUi(this);

  // The popup menu, in its order; the shortcuts work from anywhere in the
  // window.
  mnuTreePopup_ = new QMenu(this);
  mnuTreePopup_->setObjectName("mnuTreePopup");
  for (QAction* a : {ui_->pmnuTreeAddFolder, ui_->pmnuTreeNewGroup, ui_->pmnuTreeDelete, ui_->pmnuTreeRename,
                     ui_->pmnuTreeMoveToRoot})
    mnuTreePopup_->addAction(a);
  mnuTreePopup_->addSeparator();
  mnuTreePopup_->addAction(ui_->pmnuTreeExpandGroups);
  mnuTreePopup_->addAction(ui_->pmnuTreeCollapseGroups);
  mnuTreePopup_->addSeparator();
  mnuTreePopup_->addAction(ui_->pmnuTreeHelpContents);
  mnuTreePopup_->addAction(ui_->pmnuTreeSave);
  mnuTreePopup_->addSeparator();
  mnuTreePopup_->addAction(ui_->pmnuTreeTreeHomepage);
  mnuTreePopup_->addAction(ui_->pmnuTreeAbout);
  // Adding the popup's actions to the window as well makes their shortcuts work while the menu is
  // closed.
  addActions(mnuTreePopup_->actions());
  // The enabled states are refreshed each time the menu is about to open.
  connect(mnuTreePopup_, &QMenu::aboutToShow, this, &TfrmMain::mnuTreePopupPopup);

  connect(ui_->pmnuTreeAddFolder, &QAction::triggered, this, &TfrmMain::mnuPTreeAddClick);
  connect(ui_->pmnuTreeNewGroup, &QAction::triggered, this, &TfrmMain::mnuPTreeNewGroupClick);
  connect(ui_->pmnuTreeDelete, &QAction::triggered, this, &TfrmMain::mnuPTreeDeleteClick);
  connect(ui_->pmnuTreeRename, &QAction::triggered, this, &TfrmMain::pmnuTreeRenameClick);
  connect(ui_->pmnuTreeMoveToRoot, &QAction::triggered, this, &TfrmMain::mnuPTreeMoveToRootClick);
  connect(ui_->pmnuTreeExpandGroups, &QAction::triggered, this, &TfrmMain::pmnuTreeExpandGroupsClick);
  connect(ui_->pmnuTreeCollapseGroups, &QAction::triggered, this, &TfrmMain::pmnuTreeCollapseGroupsClick);
  connect(ui_->pmnuTreeHelpContents, &QAction::triggered, this, &TfrmMain::pmnuTreeHelpContentsClick);
  connect(ui_->pmnuTreeSave, &QAction::triggered, this, &TfrmMain::pmnuTreeSaveClick);
  connect(ui_->pmnuTreeTreeHomepage, &QAction::triggered, this, &TfrmMain::pmnuTreeTreeHomepageClick);
  connect(ui_->pmnuTreeAbout, &QAction::triggered, this, &TfrmMain::mnuPTreeAboutClick);
  connect(ui_->butOK, &QPushButton::clicked, this, &TfrmMain::butOKClick);
  connect(ui_->butCancel, &QPushButton::clicked, this, &TfrmMain::butCancelClick);
  connect(ui_->butApply, &QPushButton::clicked, this, &TfrmMain::butApplyClick);
  connect(ui_->butOptions, &QPushButton::clicked, this, &TfrmMain::butOptionsClick);
  for (QWidget* w :
       std::initializer_list<QWidget*>{ui_->butOK, ui_->butCancel, ui_->butApply, ui_->butOptions, ui_->lblHelp})
    w->setStatusTip(statusTip());  // the window's hint where a control has none

  model_ = new FolderTreeModel(rules_.tree, this);
  // Renames go through the rules, which may refuse a name. setData's inEdit_ flag keeps the
  // repeated commit away.
  model_->onEdited = [this](TreeNode* n, const std::string& text) { rules_.TreeEdited(n, text); };
  ui_->Tree->setModel(model_);
  ui_->Tree->setIconSize(QSize(18, 16));
  ui_->Tree->setAllColumnsShowFocus(true);
  // Whole paths, with a horizontal scroll bar when they are wider.
  ui_->Tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ui_->Tree->header()->setStretchLastSection(false);
  // The rules decide, node by node, whether an in-place edit may start.
  ui_->Tree->OnEditing = [this](const QModelIndex& i) { return rules_.TreeEditing(model_->NodeOf(i)); };
  ui_->Tree->OnDragDropQuery = [this](TqScrollTreeView*, QModelIndex& source, QModelIndex& dest,
                                      vantroc::TNodeAttachMode& mode, bool& allow) {
    TreeNode* s = model_->NodeOf(source);
    TreeNode* d = model_->NodeOf(dest);
    rules_.TreeDragDropQuery(s, d, mode, allow);
    // The rules may replace the nodes or change the mode, so the indexes are rebuilt from the
    // nodes they return.
    source = model_->IndexOf(s);
    dest = model_->IndexOf(d);
  };
  connect(ui_->Tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& cur) {
    // With no current index, selected becomes null.
    rules_.selected = model_->NodeOf(cur);
    mnuTreePopupPopup();  // the shortcuts follow the selection too
  });
  // A right-button press selects the node it is on (QTreeView does); the
  // menu then acts on it.
  connect(ui_->Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // No menu opens while a drag is in progress.
    if (ui_->Tree->IsDragging()) return;
    mnuTreePopup_->popup(ui_->Tree->viewport()->mapToGlobal(p));
  });
  // The view is registered before the settings load and is cleared in the destructor.
  rules_.SetView(this);
  FormCreate();
}

TfrmMain::~TfrmMain() {
  // The model watches the rules' tree, which goes before the child widgets.
  ui_->Tree->setModel(nullptr);
  // If the model were left as a child object, QWidget's destructor would delete it only after
  // rules_ is gone, and its destructor would then call SetObserver on a destroyed tree.
  delete model_;
  model_ = nullptr;
  rules_.SetView(nullptr);
}

void TfrmMain::FormCreate() {
  // The load sits inside try, so the busy state is cleared even when loading throws.
  plat::Ui().SetBusy(true);
  try {
    // With no stored bounds, the window keeps its designed place and size.
    if (auto bounds = rules_.LoadSettings()) {
      move(bounds->left, bounds->top);
      resize(bounds->width, bounds->height);
      // A place on no screen (one that is gone since) would leave the
      // window out of reach: it opens centred on its screen instead.
      if (!QGuiApplication::screenAt(geometry().center())) CenterFormOnScreen(this);
    }
  } catch (...) {
    // The window opens with what was read.
  }
  plat::Ui().SetBusy(false);
  // The limits may resize the window, so they are set before the controls are placed.
  UpdateSizeLimits();
  ArrangeControls();
  // Nothing has changed yet, so Apply starts disabled.
  ui_->butApply->setEnabled(false);
  ui_->lblHelp->clear();
  // Sets the menu's enabled states for the selection the load left.
  mnuTreePopupPopup();
  helpFile_ = QCoreApplication::applicationDirPath() + "/vantro.html";
  rules_.SetErrorHelpFile(plat::S(helpFile_));
}

int TfrmMain::ButtonWidth() const {
  // A DPI of 0 is read as 96. At 144 DPI the base is 75 * 144 / 96 = 112 pixels, raised to the
  // widest button's size hint.
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  int w = 75 * dpi / 96;
  for (QPushButton* b : {ui_->butOK, ui_->butCancel, ui_->butApply, ui_->butOptions})
    w = std::max(w, b->sizeHint().width());
  return w;
}

int TfrmMain::ButtonHeight() const {
  const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
  // This scales the same way: 25 pixels at 96 DPI, and 37 at 144, or the Options button's hint
  // height if that is taller.
  return std::max(25 * dpi / 96, ui_->butOptions->sizeHint().height());
}

void TfrmMain::ArrangeControls() {
  const int w = ButtonWidth(), h = ButtonHeight();
  const int helpHeight = ui_->lblHelp->fontMetrics().height();
  const vantroc::MainLayout l = vantroc::ArrangeControls(width(), height(), w, h, h, helpHeight);
  auto place = [](QWidget* c, const vantroc::Rect& r) { c->setGeometry(r.left, r.top, r.width, r.height); };
  place(ui_->Tree, l.tree);
  place(ui_->lblHelp, l.lblHelp);
  place(ui_->butOptions, l.butOptions);
  place(ui_->butOK, l.butOK);
  place(ui_->butCancel, l.butCancel);
  place(ui_->butApply, l.butApply);
}

void TfrmMain::UpdateSizeLimits() {
  QScreen* s = screen();
  // With no screen there is nothing to limit against, so the current limits stay.
  if (!s) return;
  const QRect avail = s->availableGeometry();
  const vantroc::SizeLimits lim = vantroc::MainSizeLimits(ButtonWidth(), avail.width(), avail.height());
  setMinimumSize(lim.minWidth, lim.minHeight);
  setMaximumSize(lim.maxWidth, lim.maxHeight);
}

void TfrmMain::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Said over the list it is about, once the window is up.
  QTimer::singleShot(0, this, [this] { rules_.TellIfReadOnly(); });
  if (QWindow* w = windowHandle()) {
    // showEvent runs on every show, and UniqueConnection keeps repeated shows from connecting the
    // same slot twice.
    connect(w, &QWindow::screenChanged, this, &TfrmMain::UpdateSizeLimits, Qt::UniqueConnection);
    if (QScreen* s = w->screen())
      connect(s, &QScreen::availableGeometryChanged, this, &TfrmMain::UpdateSizeLimits, Qt::UniqueConnection);
  }
}

bool TfrmMain::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    // The status tips of all child widgets end up in lblHelp, because the window has no status
    // bar. Returning true stops the event here.
    ui_->lblHelp->setText(static_cast<QStatusTipEvent*>(e)->tip());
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
  // An invalid rectangle is not stored, so a bad place is not written back.
  if (g.isValid()) rules_.StoreWindowPosition({g.left(), g.top(), g.width(), g.height()});
  e->accept();
}

void TfrmMain::butOKClick() {
  // The window closes only when the rules accept, and closing stores the window's place through
  // closeEvent.
  if (rules_.butOKClick()) close();
}

void TfrmMain::butOptionsClick() {
  // Execute gives nullopt for Cancel, so only confirmed options reach the rules.
  if (auto changed = TfrmOptions::Execute(this, rules_.options)) rules_.OptionsChanged(*changed);
}

void TfrmMain::mnuPTreeAboutClick() {
  TfrmAbout* form = nullptr;
  CreateAndShowForm(form, this, true, cfCenterOnForm | cfShowModal);
  // CreateAndShowForm fills in form and shows it modally, so the dialog is finished by the time it
  // is deleted here.
  delete form;
}

void TfrmMain::mnuTreePopupPopup() {
  const vantroc::PopupState s = rules_.mnuTreePopupPopup();
  ui_->pmnuTreeDelete->setEnabled(s.deleteEnabled);
  ui_->pmnuTreeMoveToRoot->setEnabled(s.moveToRootEnabled);
  ui_->pmnuTreeRename->setEnabled(s.renameEnabled);
}

void TfrmMain::mnuPTreeDeleteClick() {
  // The rules are told whether an in-place editor is open before they delete anything.
  rules_.editing = ui_->Tree->IsEditing();
  rules_.DeleteSelected();
}

void TfrmMain::pmnuTreeExpandGroupsClick() {
  ui_->Tree->expandAll();
  // Expanding can push the current row out of sight, so it is scrolled back into view.
  if (ui_->Tree->currentIndex().isValid()) ui_->Tree->scrollTo(ui_->Tree->currentIndex());
}

void TfrmMain::pmnuTreeCollapseGroupsClick() { ui_->Tree->collapseAll(); }

void TfrmMain::pmnuTreeHelpContentsClick() { rules_.HelpContents(plat::S(helpFile_)); }

void TfrmMain::pmnuTreeTreeHomepageClick() { rules_.OpenUrl(vantroc::Strings::Homepage); }

void TfrmMain::SelectNode(TreeNode* node) {
  const QModelIndex at = model_->IndexOf(node);
  ui_->Tree->setCurrentIndex(at);
  // The debug text below is built only when the category is switched on.
  if (!lcTree().isDebugEnabled()) return;
  const QModelIndex group = at.parent();
  qCDebug(lcTree) << "current:" << (node ? plat::Q(node->text) : QString()) << "row" << at.row() << "of group"
                  << group.data().toString() << "open" << (!group.isValid() || ui_->Tree->isExpanded(group))
                  << "| view state" << ui_->Tree->ViewState() << "current row" << ui_->Tree->currentIndex().row()
                  << "selected" << ui_->Tree->selectionModel()->isSelected(at) << "| window active" << isActiveWindow()
                  << "focus in tree" << ui_->Tree->hasFocus();
}

void TfrmMain::ScrollToNode(TreeNode* node) { ui_->Tree->scrollTo(model_->IndexOf(node)); }

// For a folder, flags() has no ItemIsEditable, so the view opens no editor.
void TfrmMain::EditNode(TreeNode* node) { ui_->Tree->edit(model_->IndexOf(node)); }

void TfrmMain::SetApplyEnabled(bool enabled) { ui_->butApply->setEnabled(enabled); }
