#pragma once
// Shows the handlers' menu as a real popup menu and reports the pick.
#include "shellhost/Session.h"

#include <QMenu>
#include <QPoint>

#include <memory>
#include <optional>
#include <string>

namespace shellhost {

// A popup mirroring the menu model; each command action carries the host's
// identifier as its data and the handler's help text as its tool tip.
std::unique_ptr<QMenu> BuildMenuView(Session& session, plat::menu::HMENU menu, QWidget* parent = nullptr);

struct Pick {
  plat::com::UINT id = 0;
  Qt::KeyboardModifiers modifiers;
};
// Pops the menu up at pos and waits until it closes: the pick, or nothing
// when the user dismissed it.
std::optional<Pick> PopupAndWait(QMenu& menu, const QPoint& pos);

// The menu as text, one line per item: "text  #offset" for a command (the
// offset from kFirstId), "----" for a separator, "text >" for a submenu
// with its items indented below.
std::string DescribeMenu(plat::menu::HMENU menu, const std::string& indent = "");

// After a command that put text on the clipboard, keeps serving it until
// another program takes the clipboard over (X11 drops it otherwise).
void ServeClipboardWhileOwned();

}  // namespace shellhost
