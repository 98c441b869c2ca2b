/*
 * Draws a rule one unit high that takes the width its layout gives it, with the colour looked up
 * at each paint.
 */
#include "talvero/uikit/Hairline.h"

#include "talvero/uikit/Palette.h"

#include <QPainter>

namespace talvero::uikit {

Hairline::Hairline(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::hairline());
}

}  // namespace talvero::uikit
