#pragma once
// The entry boxes' look: a caret 4 pixels wide, and "*" for each character
// of a password box.
#include <QProxyStyle>

namespace qiv {

class BoxStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override {
    if (metric == PM_TextCursorWidth) return 4;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* ret = nullptr) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

}  // namespace qiv
