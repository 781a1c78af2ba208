// The main window's settings commands: Customize and the archive list's
// extended styles, the ZIP association question, the self-extractor
// wizard and the conversion back.
#include "TDlgCustomize.h"
#include "TDlgMakeExe.h"
#include "TFrmMain.h"
#include "app/Misc.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

namespace arvok {

namespace {

// Highlights the name cell only unless full rows are asked for, and
// underlines the item under the pointer with hot tracking on.
class ListStyleDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // ApplyExtendedStyles sets these fields. One delegate serves both views, so both follow the same
  // values.
  bool fullRow = true;
  bool hotUnderline = false;

protected:
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(o, index);
    // Without full-row selection, only the name column appears selected.
    if (!fullRow && index.column() != 0) o->state &= ~QStyle::State_Selected;
    if (hotUnderline && (o->state & QStyle::State_MouseOver)) o->font.setUnderline(true);
  }
};

// One click activates an item while single-click opening is chosen; the
// row's panel behind the cells is highlighted only with full-row selection.
class ClickStyle : public QProxyStyle {
public:
  // Each view gets its own instance, and ApplyExtendedStyles sets its fields.
  bool oneClick = false;
  bool fullRow = true;
  int styleHint(StyleHint hint, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override {
    // Returning 0 forces double-click activation even where the platform style defaults to single
    // click.
    if (hint == SH_ItemView_ActivateItemOnSingleClick) return oneClick ? 1 : 0;
    return QProxyStyle::styleHint(hint, o, w, r);
  }
  void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
    // Without full-row selection, the row panel behind the non-name cells is drawn as unselected.
    // This matches what the delegate does for the cells.
    if (e == PE_PanelItemViewRow && !fullRow)
      if (auto* v = qstyleoption_cast<const QStyleOptionViewItem*>(o); v && v->index.column() != 0) {
        QStyleOptionViewItem plain(*v);
        plain.state &= ~State_Selected;
        QProxyStyle::drawPrimitive(e, &plain, p, w);
        return;
      }
    QProxyStyle::drawPrimitive(e, o, p, w);
  }
};

}  // namespace

void TFrmMain::BuildSettingsCommands() {
  Association = std::make_unique<AssociationOps>();
  // The program registered for associations is this running executable.
  SetAssociationProgram(plat::S(QCoreApplication::applicationFilePath()));
  auto act = [this](const char* name, const char* text, const QKeySequence& key = {}) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
  };
  mnuMakeEXE = act("mnuMakeEXE", "Create Self-E&xtractor", QKeySequence(Qt::SHIFT | Qt::Key_X));
  mnuMakeZIP = act("mnuMakeZIP", "Convert to &Zip File", QKeySequence(Qt::SHIFT | Qt::Key_Z));
  mnuCustomize = act("mnuCustomize", "C&ustomize ...");
  connect(mnuMakeEXE, &QAction::triggered, this, &TFrmMain::mnuMakeEXEClick);
  connect(mnuMakeZIP, &QAction::triggered, this, &TFrmMain::mnuMakeZIPClick);
  connect(mnuCustomize, &QAction::triggered, this, [this] { mnuCustomizeClick(); });
  mnuTools->addAction(mnuMakeEXE);
  mnuTools->addAction(mnuMakeZIP);
  mnuTools->addSeparator();
  mnuTools->addAction(mnuCustomize);
  // The Tools menu is made visible. Both archive commands start disabled until
  // UpdateSettingsCommands enables them.
  mnuTools->menuAction()->setVisible(true);
  mnuMakeEXE->setEnabled(false);
  mnuMakeZIP->setEnabled(false);

  auto* delegate = new ListStyleDelegate(FileDisplay);
  FileDisplay->setItemDelegate(delegate);
  FileIcons->setItemDelegate(delegate);
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(FileDisplay), static_cast<QAbstractItemView*>(FileIcons)}) {
    // setStyle does not take ownership, so each style is parented to its view to be deleted with
    // it.
    auto* st = new ClickStyle;
    st->setParent(v);
    v->setStyle(st);
  }
  // Pointing at a row selects it after a moment while tracking is on.
  auto* hover = new QTimer(this);
  hover->setObjectName("HoverSelectTimer");
  hover->setSingleShot(true);
  // Every entered signal restarts the single-shot timer, so a row is selected only after the
  // pointer rests on it for 600 ms.
  hover->setInterval(600);
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(FileDisplay), static_cast<QAbstractItemView*>(FileIcons)})
    connect(v, &QAbstractItemView::entered, this, [this, hover](const QModelIndex& i) {
      // Nothing is armed while tracking is off or a mouse button is held.
      if (!(ExtendedStyles & LVS_EX_TRACKSELECT) || QApplication::mouseButtons() != Qt::NoButton) return;
      hover->setProperty("row", i.row());
      hover->start();
    });
  connect(hover, &QTimer::timeout, this, [this, hover] {
    const int row = hover->property("row").toInt();
    // The flag and the row are checked again at timeout, because tracking may have been turned off
    // or the listing reset meanwhile.
    if ((ExtendedStyles & LVS_EX_TRACKSELECT) && row >= 0 && row < Model->rowCount()) SelectRows({row});
  });
  // This runs last, because ApplyExtendedStyles finds the delegate and styles installed above by
  // dynamic_cast.
  ApplyExtendedStyles(kDefaultExtendedStyles);
}

void TFrmMain::UpdateSettingsCommands() {
  // The guard covers calls made before BuildSettingsCommands has created the actions.
  if (!mnuMakeEXE) return;
  mnuMakeEXE->setEnabled(commands_.createSfx);
  mnuMakeZIP->setEnabled(commands_.convertToZip);
}

void TFrmMain::ApplyExtendedStyles(int32_t styles) {
  ExtendedStyles = styles;
  if (auto* d = dynamic_cast<ListStyleDelegate*>(FileDisplay->itemDelegate())) {
    d->fullRow = styles & LVS_EX_FULLROWSELECT;
    d->hotUnderline = styles & LVS_EX_UNDERLINEHOT;
  }
  // Header sections can only be dragged to new places while LVS_EX_HEADERDRAGDROP is set.
  FileDisplay->horizontalHeader()->setSectionsMovable(styles & LVS_EX_HEADERDRAGDROP);
  const bool oneClick = styles & LVS_EX_ONECLICKACTIVATE;
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(FileDisplay), static_cast<QAbstractItemView*>(FileIcons)}) {
    if (auto* st = dynamic_cast<ClickStyle*>(v->style())) {
      st->oneClick = oneClick;
      st->fullRow = styles & LVS_EX_FULLROWSELECT;
    }
    // Mouse tracking is needed for the entered signal behind hover selection and for hot
    // underlining. WA_Hover is needed for the State_MouseOver flag that the delegate tests.
    v->setMouseTracking(styles & (LVS_EX_UNDERLINEHOT | LVS_EX_TRACKSELECT));
    v->viewport()->setAttribute(Qt::WA_Hover, bool(styles & LVS_EX_UNDERLINEHOT));
    v->viewport()->update();
  }
}

CustomizeState TFrmMain::CurrentCustomizeState() {
  CustomizeState s;
  s.extendedStyles = ExtendedStyles;
  s.reuseWindows = Settings.ReuseWindows;
  s.classicStyle = Settings.ClassicStyle;
  // isVisibleTo(this) reports the header's own setting even while the main window is hidden.
  s.showHeader = PnlHeader->isVisibleTo(this);
  s.font = plat::S(FileDisplay->font().toString());
  s.useCustomViewer = Settings.UseCustomViewer;
  s.viewer = ReadCustomViewer();
  ReadVirusSettings(s.virus);
  s.associated = Association->IsAssociated();
  s.contextMenus = Association->IsContextMenuRegistered();
  return s;
}

void TFrmMain::mnuCustomizeClick(CustomizePage firstPage) {
  const CustomizeState state = CurrentCustomizeState();
  TDlgCustomize dlg(this);
  dlg.SetChoices(FillCustomize(state, firstPage == PageApplications));
  dlg.ShowPage(firstPage);
  if (plat::ShowModal(dlg) != QDialog::Accepted) return;
  // ApplyCustomize is given the earlier snapshot along with the new choices. The association
  // changes are derived from its result.
  const CustomizeApply a = ApplyCustomize(dlg.Choices(), state);
  Settings.ReuseWindows = a.reuseWindows;
  if (a.setClassicStyle) SetClassicStyle(*a.setClassicStyle);
  std::string error;
  if (!RunAssociationChanges(a, *Association, &error))
    plat::Ui().MessageBox(error, InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
  FileDisplay->clearSelection();
  ApplyExtendedStyles(a.extendedStyles);
  QFont font;
  // An empty or unparsable font text leaves all fonts unchanged.
  if (!a.font.empty() && font.fromString(plat::Q(a.font))) {
    FileDisplay->setFont(font);
    FileIcons->setFont(font);
    DirTree->setFont(font);
    // Rows are the font's height plus 6 pixels tall.
    FileDisplay->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
  }
  PnlHeader->setVisible(a.showHeader);
  Settings.FileHeader = a.showHeader;
  Settings.UseCustomViewer = a.useCustomViewer;
  WriteCustomViewer(a.viewer);
  WriteVirusSettings(a.virus);
  // Settings and form storage are written only after every change is applied.
  SaveSettings();
  StoreFormStorage();
}

void TFrmMain::OfferZipAssociation() {
  if (!OfferAssociation || !Association || Association->IsAssociated()) return;
  // The flag is cleared before asking, so the question is not repeated once answered.
  OfferAssociation = false;
  if (plat::Ui().MessageBox("Arvok is not currently associated with ZIP files.\n"
                            "Do you want to associate Arvok with ZIP files now?",
                            InitialCaption, plat::MsgButtons::YesNo, plat::MsgIcon::Question) != plat::MsgResult::Yes)
    return;
  std::string error;
  // The context menu is registered only if associating succeeds. The message shows the error from
  // whichever step failed.
  if (!Association->Associate(&error) || !Association->RegisterContextMenu(&error))
    plat::Ui().MessageBox(error, InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

// ---- self-extractor ----

void TFrmMain::ShowSfxWizard() {
  TDlgMakeExe dlg(this);
  dlg.SetZipFilename(ZipArchiver.ZipFilename());
  // The wizard calls back here to build the self-extractor and receives the archiver's result.
  dlg.MakeSfx = [this](const TDlgMakeExe& d) { return MakeSfxFromWizard(d); };
  plat::ShowModal(dlg);
}

int TFrmMain::MakeSfxFromWizard(const TDlgMakeExe& dlg) {
  const SfxSettings s = MapSfxSettings(dlg.Fields());
  ZipArchiver.SFXOptions = s.options;
  // The stub is taken from the folder of the running executable.
  ZipArchiver.SFXPath = plat::S(QCoreApplication::applicationDirPath()) + "/" + kSfxStubName;
  ZipArchiver.SFXCaption = s.caption;
  ZipArchiver.SFXOverWriteMode = s.overwrite;
  ZipArchiver.SFXDefaultDir = s.defaultDir;
  ZipArchiver.SFXCommandLine = s.commandLine;
  // -1 remains the result if the component call never runs the lambda.
  int result = -1;
  RunComponentCall([&] { result = ZipArchiver.MakeSelfExtracting(); });
  return result;
}

void TFrmMain::mnuMakeZIPClick() {
  const std::string program = ZipArchiver.ZipFilename();
  if (plat::Ui().MessageBox("Create a .ZIP archive from " + program + " ?", InitialCaption, plat::MsgButtons::YesNo,
                            plat::MsgIcon::Question) != plat::MsgResult::Yes)
    return;
  // The new archive takes the program's name with .zip in place of what RemoveExtension takes off.
  // An existing file of that name is replaced only after a second Yes.
  const std::string zip = RemoveExtension(program) + ".zip";
  if (QFileInfo::exists(plat::Q(zip)) &&
      plat::Ui().MessageBox(SfxReplaceQuestion(zip), InitialCaption, plat::MsgButtons::YesNo,
                            plat::MsgIcon::Exclamation) != plat::MsgResult::Yes)
    return;
  int result = -1;
  RunComponentCall([&] { result = ZipArchiver.MakeZipFromSelfExtracting(); });
  // A result of 0 counts as success; any other value is reported as an error.
  if (result == 0) {
    plat::Ui().MessageBox("Archive successfully created from " + program + ".", InitialCaption, plat::MsgButtons::OK,
                          plat::MsgIcon::Information);
  } else {
    plat::Ui().MessageBox("Error while creating .Zip archive", InitialCaption, plat::MsgButtons::OK,
                          plat::MsgIcon::Critical);
  }
}

}  // namespace arvok
