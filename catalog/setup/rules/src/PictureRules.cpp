/*
 * Decides which scroll bars a picture needs in a client area and where they sit; each bar's range
 * is how far the image exceeds the space left beside the other bar.
 */
#include "setup/PictureRules.h"

#include <algorithm>

namespace qiv {

ScrollPlaces PictureScrollBars(int imageWidth, int imageHeight, int clientWidth, int clientHeight, int hBarHeight,
                               int vBarWidth) {
  ScrollPlaces p;
  bool h = imageWidth > clientWidth;
  // With 16-pixel bars in a 400x400 area, a 390x500 image needs the vertical bar, which leaves 384
  // across, so the horizontal bar appears too.
  const bool v = imageHeight > clientHeight || (h && imageHeight > clientHeight - hBarHeight);
  // The vertical bar, needed by the height alone, narrows the client area.
  if (v && !h) h = imageWidth > clientWidth - vBarWidth;
  p.HShown = h;
  p.VShown = v;
  if (h) {
    p.HLeft = 0;
    p.HHeight = hBarHeight;
    p.HTop = clientHeight - hBarHeight;
    p.HWidth = clientWidth - (v ? vBarWidth : 0);
    p.HMax = std::max(0, imageWidth - p.HWidth);
  }
  if (v) {
    p.VTop = 0;
    p.VWidth = vBarWidth;
    p.VLeft = clientWidth - vBarWidth;
    p.VHeight = clientHeight - (h ? hBarHeight : 0);
    p.VMax = std::max(0, imageHeight - p.VHeight);
  }
  p.CornerShown = h && v;
  return p;
}

}  // namespace qiv
