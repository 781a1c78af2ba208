// The picture window's rules: where its scroll bars go.
#include "SetupTestSupport.h"

#include "setup/PictureRules.h"

using namespace qiv;
using setuptest::Editors;

namespace {

TEST_F(Editors, ScrollBarsTable) {
  struct Case {
    int iw, ih;
    bool h, v, corner;
    int hMax, vMax;
  };
  // Client 624 by 441, bars 16 thick.
  const Case cases[] = {
      {300, 200, false, false, false, 0, 0},
      {624, 441, false, false, false, 0, 0},
      {2000, 100, true, false, false, 2000 - 624, 0},
      {2000, 430, true, true, true, 2000 - 608, 430 - 425},  // vertical only because of the horizontal bar
      {615, 900, true, true, true, 615 - 608, 900 - 425},    // horizontal only because of the vertical bar
      {600, 900, false, true, false, 0, 900 - 441},
  };
  for (const Case& c : cases) {
    const ScrollPlaces p = PictureScrollBars(c.iw, c.ih, 624, 441, 16, 16);
    EXPECT_EQ(p.HShown, c.h) << c.iw << "x" << c.ih;
    EXPECT_EQ(p.VShown, c.v) << c.iw << "x" << c.ih;
    EXPECT_EQ(p.CornerShown, c.corner) << c.iw << "x" << c.ih;
    if (c.h) {
      EXPECT_EQ(p.HMax, c.hMax) << c.iw << "x" << c.ih;
      EXPECT_EQ(p.HTop, 441 - 16);
      EXPECT_EQ(p.HWidth, c.v ? 608 : 624);
    }
    if (c.v) {
      EXPECT_EQ(p.VMax, c.vMax) << c.iw << "x" << c.ih;
      EXPECT_EQ(p.VLeft, 624 - 16);
      EXPECT_EQ(p.VHeight, c.h ? 425 : 441);
    }
  }
}

}  // namespace
