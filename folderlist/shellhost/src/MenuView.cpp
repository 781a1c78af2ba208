#include "shellhost/MenuView.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QProxyStyle>
#include <QScreen>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace shellhost {

using namespace plat::com;

namespace {

QIcon IconOf(plat::menu::HBITMAP handle) {
  auto bmp = plat::menu::GetBitmap(handle);
  if (!bmp) return {};
  QImage img(bmp->width, bmp->height, QImage::Format_ARGB32);
  for (int y = 0; y < bmp->height; ++y)
    for (int x = 0; x < bmp->width; ++x) img.setPixel(x, y, bmp->pixels[size_t(y * bmp->width + x)]);
  return QIcon(QPixmap::fromImage(img));
}

// A long menu scrolls within the screen's height instead of spreading
// into columns far beyond its width.
class ScrollingMenuStyle : public QProxyStyle {
public:
  ScrollingMenuStyle() : QProxyStyle(QApplication::style()->name()) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_Menu_Scrollable) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// How wide an item's text may be: a submenu fits beside its parent menu.
int MaxTextWidth() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().width() / 2 - 64 : 600;
}

// The text as its menu shows it: "&&" is one "&", "&x" marks an access key.
QString Shown(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && ++i == text.size()) break;
    out += text[i];
  }
  return out;
}

// The text cut in its middle to fit width pixels of font; a text that is
// cut loses its access key, the rest of it is shown as it is.
QString FitText(const std::string& raw, const QFontMetrics& font, int width) {
  const QString text = QString::fromStdString(raw);
  const QString shown = Shown(text);
  if (font.horizontalAdvance(shown) <= width) return text;
  return font.elidedText(shown, Qt::ElideMiddle, width).replace(u'&', QStringLiteral("&&"));
}

QMenu* AddSubmenu(QMenu& view, const plat::menu::MenuItem& item, int width) {
  QMenu* sub = view.addMenu(FitText(item.text, view.fontMetrics(), width));
  sub->setToolTipsVisible(true);
  sub->setStyle(view.style());
  if (item.unchecked) sub->setIcon(IconOf(item.unchecked));
  return sub;
}

void AddCommand(Session& session, QMenu& view, const plat::menu::MenuItem& item, int width) {
  QAction* a = view.addAction(FitText(item.text, view.fontMetrics(), width));
  a->setData(uint(item.id));
  if (item.unchecked) a->setIcon(IconOf(item.unchecked));
  const QString help = QString::fromStdString(session.HelpText(item.id));
  a->setToolTip(help);
  a->setStatusTip(help);
}

void Fill(Session& session, plat::menu::HMENU m, QMenu& view, int width) {
  for (int i = 0; i < plat::menu::GetMenuItemCount(m); ++i) {
    auto item = plat::menu::GetMenuItem(m, UINT(i));
    if (!item) continue;
    switch (item->kind) {
      case plat::menu::ItemKind::Separator: view.addSeparator(); break;
      case plat::menu::ItemKind::Popup: Fill(session, item->submenu, *AddSubmenu(view, *item, width), width); break;
      case plat::menu::ItemKind::String: AddCommand(session, view, *item, width); break;
    }
  }
  // Some styles keep room for the submenu arrow out of every item's text,
  // but not out of the menu's width: long paths would be cut.
  bool hasSubmenu = false;
  for (QAction* a : view.actions()) hasSubmenu = hasSubmenu || a->menu();
  if (hasSubmenu)
    view.setMinimumWidth(view.sizeHint().width() + view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view) +
                         8);
}

}  // namespace

std::unique_ptr<QMenu> BuildMenuView(Session& session, plat::menu::HMENU menu, QWidget* parent) {
  auto view = std::make_unique<QMenu>(parent);
  view->setObjectName(QStringLiteral("ShellContextMenu"));
  view->setToolTipsVisible(true);
  auto* style = new ScrollingMenuStyle;
  style->setParent(view.get());
  view->setStyle(style);
  Fill(session, menu, *view, MaxTextWidth());
  return view;
}

std::optional<Pick> PopupAndWait(QMenu& menu, const QPoint& pos) {
  std::optional<Pick> pick;
  QEventLoop loop;
  auto picked = QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) {
    if (!a->data().isValid()) return;
    pick = Pick{a->data().toUInt(), QGuiApplication::keyboardModifiers()};
    loop.quit();
  });
  // The pick is reported right after the menu hides; quit once it is in.
  auto hidden = QObject::connect(&menu, &QMenu::aboutToHide, [&] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
  menu.popup(pos);
  loop.exec();
  QObject::disconnect(picked);
  QObject::disconnect(hidden);
  return pick;
}

std::string DescribeMenu(plat::menu::HMENU menu, const std::string& indent) {
  std::string out;
  for (int i = 0; i < plat::menu::GetMenuItemCount(menu); ++i) {
    auto item = plat::menu::GetMenuItem(menu, UINT(i));
    if (!item) continue;
    switch (item->kind) {
      case plat::menu::ItemKind::Separator: out += indent + "----\n"; break;
      case plat::menu::ItemKind::Popup:
        out += indent + item->text + " >\n";
        out += DescribeMenu(item->submenu, indent + "  ");
        break;
      case plat::menu::ItemKind::String:
        out += indent + item->text + "  #" + std::to_string(item->id - kFirstId) + "\n";
        break;
    }
  }
  return out;
}

void ServeClipboardWhileOwned() {
  QClipboard* clip = QGuiApplication::clipboard();
  if (!clip || !clip->ownsClipboard()) return;
  QEventLoop loop;
  QObject::connect(clip, &QClipboard::changed, &loop, [&](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clip->ownsClipboard()) loop.quit();
  });
  loop.exec();
}

}  // namespace shellhost
