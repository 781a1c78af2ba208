/*
 * Checks that ExtensionOf takes the extension from the last dot of the last name, keeping the dot
 * and the case, and gives none when only a folder name has a dot.
 */
#include "platform/PathNames.h"

#include <gtest/gtest.h>

TEST(PathNames, ExtensionOfTheLastName) {
  struct Case {
    const char* path;
    const char* extension;
  };
  for (const Case& c : {Case{"Demo.zip", ".zip"}, Case{"/home/u/Demo.ZIP", ".ZIP"}, Case{"a.tar.gz", ".gz"},
                        Case{"/home/u/setup", ""}, Case{"/home/u.v/setup", ""}, Case{"/home/u.v/", ""},
                        Case{".profile", ".profile"}, Case{"name.", "."}, Case{"", ""}})
    EXPECT_EQ(plat::ExtensionOf(c.path), c.extension) << c.path;
}
