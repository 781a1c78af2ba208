// The main window's settings commands: Customize and the archive list's
// extended styles, the ZIP association question, the self-extractor
// wizard and the conversion back.
#include "TDlgCustomize.h"
#include "TDlgMakeExe.h"
#include "TFrmMain.h"
#include "app/Paths.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TFrmMain.h"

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
  // Both flags are set by ApplyExtendedStyles. The defaults apply only until then.
  bool fullRow = true;
  bool hotUnderline = false;

protected:
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(o, index);
    // Without full-row selection, every cell except the name column is drawn as not selected.
    if (!fullRow && index.column() != 0) o->state &= ~QStyle::State_Selected;
    if (hotUnderline && (o->state & QStyle::State_MouseOver)) o->font.setUnderline(true);
  }
};

// One click activates an item while single-click opening is chosen; the
// row's panel behind the cells is highlighted only with full-row selection.
class ClickStyle : public QProxyStyle {
public:
  bool oneClick = false;
  bool fullRow = true;
  // The view asks this hint to decide whether a single click activates an item; 1 means yes, 0
  // means no.
  int styleHint(StyleHint hint, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override {
    if (hint == SH_ItemView_ActivateItemOnSingleClick) return oneClick ? 1 : 0;
    return QProxyStyle::styleHint(hint, o, w, r);
  }
  void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
    // Without full-row selection, the row background behind the cells of columns other than the
    // name is drawn from an unselected copy of the option.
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
  // The association helper is created before the program path is given to it.
  session_.association = std::make_unique<AssociationOps>();
  SetAssociationProgram(plat::S(QCoreApplication::applicationFilePath()));
  connect(ui_->mnuMakeEXE, &QAction::triggered, this, &TFrmMain::mnuMakeEXEClick);
  connect(ui_->mnuMakeZIP, &QAction::triggered, this, &TFrmMain::mnuMakeZIPClick);
  connect(ui_->mnuCustomize, &QAction::triggered, this, [this] { mnuCustomizeClick(); });
  // The self-extractor and conversion commands start disabled, until UpdateSettingsCommands
  // enables them from commands_.
  ui_->mnuMakeEXE->setEnabled(false);
  ui_->mnuMakeZIP->setEnabled(false);

  // One delegate, owned by FileDisplay, serves both views. ApplyExtendedStyles finds it through
  // FileDisplay alone.
  auto* delegate = new ListStyleDelegate(ui_->FileDisplay);
  ui_->FileDisplay->setItemDelegate(delegate);
  ui_->FileIcons->setItemDelegate(delegate);
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(ui_->FileDisplay), static_cast<QAbstractItemView*>(ui_->FileIcons)}) {
    // Each view gets its own ClickStyle, owned by that view, so ApplyExtendedStyles can set each
    // one.
    auto* st = new ClickStyle;
    st->setParent(v);
    v->setStyle(st);
  }
  // Pointing at a row selects it after a moment while tracking is on.
  auto* hover = new QTimer(this);
  hover->setObjectName("HoverSelectTimer");
  hover->setSingleShot(true);
  // The timer is single-shot. Each newly entered item restarts it, so a row is selected only after
  // the pointer rests on it for 600 ms.
  hover->setInterval(600);
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(ui_->FileDisplay), static_cast<QAbstractItemView*>(ui_->FileIcons)})
    connect(v, &QAbstractItemView::entered, this, [this, hover](const QModelIndex& i) {
      // Nothing is scheduled while hot tracking is off or while any mouse button is held.
      if (!(session_.extendedStyles & LVS_EX_TRACKSELECT) || QApplication::mouseButtons() != Qt::NoButton) return;
      hover->setProperty("row", i.row());
      hover->start();
    });
  connect(hover, &QTimer::timeout, this, [this, hover] {
    const int row = hover->property("row").toInt();
    // The style and the row are checked again on timeout, because tracking may have been turned
    // off or the list may have shrunk during the wait.
    if ((session_.extendedStyles & LVS_EX_TRACKSELECT) && row >= 0 && row < Model->rowCount()) SelectRows({row});
  });
  ApplyExtendedStyles(kDefaultExtendedStyles);
}

void TFrmMain::UpdateSettingsCommands() {
  ui_->mnuMakeEXE->setEnabled(commands_.createSfx);
  ui_->mnuMakeZIP->setEnabled(commands_.convertToZip);
}

void TFrmMain::ApplyExtendedStyles(int32_t styles) {
  session_.extendedStyles = styles;
  if (auto* d = dynamic_cast<ListStyleDelegate*>(ui_->FileDisplay->itemDelegate())) {
    // Each flag is reduced to a bool, whatever bit value the style constant has.
    d->fullRow = styles & LVS_EX_FULLROWSELECT;
    d->hotUnderline = styles & LVS_EX_UNDERLINEHOT;
  }
  ui_->FileDisplay->horizontalHeader()->setSectionsMovable(styles & LVS_EX_HEADERDRAGDROP);
  const bool oneClick = styles & LVS_EX_ONECLICKACTIVATE;
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(ui_->FileDisplay), static_cast<QAbstractItemView*>(ui_->FileIcons)}) {
    if (auto* st = dynamic_cast<ClickStyle*>(v->style())) {
      st->oneClick = oneClick;
      st->fullRow = styles & LVS_EX_FULLROWSELECT;
    }
    // Mouse tracking is needed for the entered signal used by hot tracking and for hover
    // underlining. WA_Hover makes the view set State_MouseOver, which the delegate's underline
    // tests.
    v->setMouseTracking(styles & (LVS_EX_UNDERLINEHOT | LVS_EX_TRACKSELECT));
    v->viewport()->setAttribute(Qt::WA_Hover, bool(styles & LVS_EX_UNDERLINEHOT));
    // The viewport is repainted so the new highlight and underline show at once.
    v->viewport()->update();
  }
}



// ---- Customize and the association (SettingsRules) ----

CustomizeState TFrmMain::CurrentCustomizeState() { return settingsRules_.CurrentCustomizeState(); }
void TFrmMain::mnuCustomizeClick(CustomizePage firstPage) { settingsRules_.Customize(firstPage); }
void TFrmMain::OfferZipAssociation() { settingsRules_.OfferZipAssociation(); }
int TFrmMain::MakeSfxFromWizard(const TDlgMakeExe& dlg) { return settingsRules_.MakeSfx(dlg.Fields()); }
void TFrmMain::mnuMakeZIPClick() { settingsRules_.MakeZip(); }

// This is visibility relative to the window, so it is true even while the window itself is hidden.
bool TFrmMain::HeaderShown() const { return ui_->PnlHeader->isVisibleTo(this); }
std::string TFrmMain::ListFont() const { return plat::S(ui_->FileDisplay->font().toString()); }

std::optional<CustomizeChoices> TFrmMain::AskCustomize(const CustomizeChoices& choices, CustomizePage firstPage) {
  TDlgCustomize dlg(this);
  dlg.SetChoices(choices);
  dlg.ShowPage(firstPage);
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return dlg.Choices();
}

void TFrmMain::ApplyListLook(int32_t extendedStyles, const std::string& fontText, bool showHeader) {
  ApplyExtendedStyles(extendedStyles);
  QFont font;
  // An empty or unparsable font text leaves the current fonts alone. A parsed font goes to the
  // list, icon and tree views.
  if (!fontText.empty() && font.fromString(plat::Q(fontText))) {
    ui_->FileDisplay->setFont(font);
    ui_->FileIcons->setFont(font);
    ui_->DirTree->setFont(font);
    // Rows are 6 pixels taller than the font. For example, a font 14 pixels high gives 20-pixel
    // rows.
    ui_->FileDisplay->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
  }
  ui_->PnlHeader->setVisible(showHeader);
}

void TFrmMain::StoreSettings() {
  // The settings are saved before the form's stored layout.
  SaveSettings();
  StoreFormStorage();
}

// ---- self-extractor ----

void TFrmMain::ShowSfxWizard() {
  TDlgMakeExe dlg(this);
  dlg.SetZipFilename(session_.Zip().ZipFilename());
  // The wizard makes the self-extractor and shows its report through the window, so the work goes
  // through SettingsRules.
  dlg.MakeSfx = [this](const TDlgMakeExe& d) { return MakeSfxFromWizard(d); };
  dlg.ShowReport = [this](const std::string& caption, const std::string& text) { ShowReport(caption, text); };
  plat::ShowModal(dlg);
}



}  // namespace arvok
