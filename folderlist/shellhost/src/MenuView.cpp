#include "shellhost/MenuView.h"

#include <QAction>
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

void Fill(Session& session, plat::menu::HMENU m, QMenu& view) {
  for (int i = 0; i < plat::menu::GetMenuItemCount(m); ++i) {
    auto item = plat::menu::GetMenuItem(m, UINT(i));
    if (!item) continue;
    switch (item->kind) {
      case plat::menu::ItemKind::Separator: view.addSeparator(); break;
      case plat::menu::ItemKind::Popup: {
        QMenu* sub = view.addMenu(QString::fromStdString(item->text));
        sub->setToolTipsVisible(true);
        if (item->unchecked) sub->setIcon(IconOf(item->unchecked));
        Fill(session, item->submenu, *sub);
        break;
      }
      case plat::menu::ItemKind::String: {
        QAction* a = view.addAction(QString::fromStdString(item->text));
        a->setData(uint(item->id));
        if (item->unchecked) a->setIcon(IconOf(item->unchecked));
        const QString help = QString::fromStdString(session.HelpText(item->id));
        a->setToolTip(help);
        a->setStatusTip(help);
        break;
      }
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
  Fill(session, menu, *view);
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
