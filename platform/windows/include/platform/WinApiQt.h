#pragma once
// The Qt side of the window services: how a host hands its widgets and
// painters to code written against WinApi.h.
#include "platform/WinApi.h"

#include <QRegion>

class QImage;
class QPainter;
class QWidget;

namespace plat::win {

// The handle of a widget (registered on first use; stable while it lives).
HWND HandleOfWidget(QWidget* w);
// The widget of a handle; nullptr for a dead, unknown or widget-less window.
QWidget* WidgetOfHandle(HWND h);

// A device context drawing through a painter the caller owns and keeps
// active until ReleaseDC (e.g. inside a paint event).
HDC CreatePainterDC(QPainter* painter);
// A device context drawing into an image; it owns its painter.
HDC CreateImageDC(QImage* image);
BOOL ReleaseDC(HDC dc);

QRegion ToQRegion(const std::vector<RECT>& rects);

}  // namespace plat::win
