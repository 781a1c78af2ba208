/*
 * Tests the menu and COM helpers. The menu test builds a popup menu by appending and inserting,
 * then checks insertion by position, refusal of popup loops and of a second owner, and bitmap size
 * checks. It also checks that destroying a menu destroys its submenu too and makes the handle
 * unusable. The COM tests turn a GUID into braced text and back, reject malformed text, and check
 * that a drop list keeps long names and names with spaces whole.
 */
#include "platform/Com.h"
#include "platform/Menu.h"
#include "platform/MenuTesting.h"

#include <gtest/gtest.h>

using namespace plat::menu;
namespace com = plat::com;

TEST(Menu, InsertByPositionAndPopups) {
  HMENU m = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(m, MF_STRING, 1, "one"));
  ASSERT_TRUE(AppendMenu(m, MF_STRING, 3, "three"));
  // Inserting at position 1 puts "two" between "one" and "three".
  ASSERT_TRUE(InsertMenu(m, 1, MF_BYPOSITION, 2, "two"));
  ASSERT_TRUE(InsertMenu(m, 99, MF_BYPOSITION | MF_SEPARATOR, 0));  // past the end appends
  EXPECT_EQ(GetMenuItemCount(m), 4);
  EXPECT_EQ(GetMenuItem(m, 1)->text, "two");
  EXPECT_EQ(GetMenuItem(m, 3)->kind, ItemKind::Separator);

  HMENU sub = CreatePopupMenu();
  // sub becomes the fifth item, at position 4.
  ASSERT_TRUE(AppendMenu(m, MF_POPUP, sub, "sub"));
  EXPECT_FALSE(AppendMenu(sub, MF_POPUP, m, "loop"));   // never into itself
  EXPECT_FALSE(AppendMenu(m, MF_POPUP, sub, "twice"));  // one owner only
  EXPECT_EQ(GetMenuItem(m, 4)->submenu, sub);

  // A 2 by 1 bitmap needs exactly two pixels, which these are.
  HBITMAP b = CreateBitmap({2, 1, {0xFF000000u, 0xFFFFFFFFu}});
  EXPECT_TRUE(SetMenuItemBitmaps(m, 4, MF_BYPOSITION, b, b));
  EXPECT_EQ(GetMenuItem(m, 4)->checked, b);
  // There is no item at position 9, so setting bitmaps there fails.
  EXPECT_FALSE(SetMenuItemBitmaps(m, 9, MF_BYPOSITION, b, b));
  EXPECT_EQ(CreateBitmap({2, 2, {1}}), 0u);  // wrong pixel count

  const size_t before = LiveMenuCount();
  EXPECT_TRUE(DestroyMenu(m));  // and its submenu
  // The count drops by two: m and the submenu it owns.
  EXPECT_EQ(LiveMenuCount(), before - 2);
  EXPECT_FALSE(IsMenu(sub));
  // A destroyed handle reports -1 items rather than 0.
  EXPECT_EQ(GetMenuItemCount(m), -1);
  EXPECT_FALSE(AppendMenu(m, MF_STRING, 1, "x"));
  EXPECT_TRUE(DeleteObject(b));
  // The bitmap is already deleted, so a second delete fails.
  EXPECT_FALSE(DeleteObject(b));
}

TEST(Com, GuidText) {
  const com::GUID g = {0x26E892A0, 0x76A2, 0x11D0, {0xAF, 0x20, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
  EXPECT_EQ(com::GuidToString(g), "{26E892A0-76A2-11D0-AF20-444553540000}");
  // Lowercase hex digits are accepted and parse to the same GUID.
  EXPECT_EQ(com::GuidFromString("{26e892a0-76a2-11d0-af20-444553540000}"), g);
  // Rejected forms, in order: empty text, no braces, a non-hex digit, a dash replaced by a digit,
  // and a last group one digit too long.
  for (const char* bad : {"", "26E892A0-76A2-11D0-AF20-444553540000", "{26E892A0-76A2-11D0-AF20-44455354000G}",
                          "{26E892A0076A2-11D0-AF20-444553540000}", "{26E892A0-76A2-11D0-AF20-4445535400000}"})
    EXPECT_FALSE(com::GuidFromString(bad)) << bad;
  EXPECT_EQ(com::GuidToString(com::IID_IContextMenu), "{000214E4-0000-0000-C000-000000000046}");
}

TEST(Com, DropListKeepsNamesWhole) {
  const std::string longName = "/tmp/" + std::string(300, 'x');
  com::HDROP d = com::MakeDropList({"/a", longName, "/c d"});
  EXPECT_EQ(com::DragQueryFileCount(d), 3u);
  EXPECT_EQ(com::DragQueryFileName(d, 1), longName);
  EXPECT_EQ(com::DragQueryFileName(d, 2), "/c d");
  // Index 3 is past the end of a three-name list and gives an empty name.
  EXPECT_EQ(com::DragQueryFileName(d, 3), "");
  com::STGMEDIUM m{com::TYMED_HGLOBAL, d, nullptr};
  com::ReleaseStgMedium(&m);
  // Releasing the medium also sets its handle to null.
  EXPECT_EQ(m.hGlobal, nullptr);
  EXPECT_EQ(com::DragQueryFileCount(nullptr), 0u);
}
