#pragma once
// The "Picture" window without its widgets: where its scroll bars go.

namespace qiv {

struct ScrollPlaces {
  bool HShown = false, VShown = false, CornerShown = false;
  // Each bar's place (pixels in the client area) and maximum.
  int HLeft = 0, HTop = 0, HWidth = 0, HHeight = 0, HMax = 0;
  int VLeft = 0, VTop = 0, VWidth = 0, VHeight = 0, VMax = 0;
};
// image: the picture's size; client: the window's inner size; hBarHeight
// and vBarWidth: the bars' thickness.
ScrollPlaces PictureScrollBars(int imageWidth, int imageHeight, int clientWidth, int clientHeight, int hBarHeight,
                               int vBarWidth);

}  // namespace qiv
