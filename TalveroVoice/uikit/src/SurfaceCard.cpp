/*
 * Paints a rounded card, flat or raised, around children held in a padded vertical layout. The
 * card's own shadow is not painted here: castShadow describes it, and shadowChanged is called when
 * that description may have changed.
 */
#include "talvero/uikit/SurfaceCard.h"

#include "talvero/uikit/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace talvero::uikit {

SurfaceCard::SurfaceCard(double padding, double radius, bool elevated, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), padding_(padding), radius_(radius), elevated_(elevated) {
    const int inset = static_cast<int>(std::lround(padding));
    layout_->setContentsMargins(inset, inset, inset, inset);
    layout_->setSpacing(0);
    setProperty("talveroPaintsChildShadows", true);
}

void SurfaceCard::setElevated(bool elevated) {
    if (elevated == elevated_) return;
    elevated_ = elevated;
    // Elevation picks the fill colour as well as the shadow, so the card repaints itself too;
    // setPaintsShadow changes only what castShadow returns and needs no repaint here.
    update();
    shadowChanged(this);
}

void SurfaceCard::setPaintsShadow(bool paints) {
    paintsShadow_ = paints;
    shadowChanged(this);
}

ShadowStyle SurfaceCard::shadowStyle(bool elevated) {
    if (elevated) return {withOpacity(Qt::black, 0.10), 20, {0, 10}};
    return {withOpacity(Qt::black, 0.045), 10, {0, 4}};
}

std::optional<CastsShadow::Cast> SurfaceCard::castShadow() const {
    if (!paintsShadow_) return std::nullopt;
    return Cast{QRectF(rect()), radius_, shadowStyle(elevated_)};
}

void SurfaceCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(shape, radius_, radius_);
    painter.fillPath(path, elevated_ ? Palette::surfaceRaised() : Palette::surface());
    // The border sits inside the shape: inset by half its width.
    painter.setPen(QPen(withOpacity(Palette::hairline(), 0.9), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius_ - 0.5, radius_ - 0.5);
    // Comes after the fill and the border, which would otherwise cover it. The children paint
    // after their parent, so they end up on top.
    paintChildShadows(this, painter);
}

bool SurfaceCard::event(QEvent* event) {
    // Runs before the base class handles the event and does not replace it: the base result is
    // what is returned.
    shadowEvent(this, event);
    return QWidget::event(event);
}

}  // namespace talvero::uikit
