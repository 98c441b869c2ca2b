#pragma once
// The card every page groups its content in: the content padded, on a rounded
// rectangle of `surface` (or `surfaceRaised` when elevated) with a hairline
// border and a soft drop shadow. The shadow takes no layout space: the card's
// parent paints it behind the card (from ShadowCache). Main thread only.

#include "talvero/uikit/CastsShadow.h"

#include <QWidget>

class QVBoxLayout;

namespace talvero::uikit {

class SurfaceCard : public QWidget, public CastsShadow {
    Q_OBJECT
public:
    SurfaceCard(double padding, double radius, bool elevated, QWidget* parent = nullptr);

    // Where the card's content goes (a column without spacing; callers set it).
    QVBoxLayout* contentLayout() const { return layout_; }

    double padding() const { return padding_; }
    double radius() const { return radius_; }
    bool elevated() const { return elevated_; }
    // Switches both the fill and the shadow.
    void setElevated(bool elevated);

    // Off: no shadow is painted for this card (for a card that draws its own).
    void setPaintsShadow(bool paints);
    bool paintsShadow() const { return paintsShadow_; }

    static ShadowStyle shadowStyle(bool elevated);
    std::optional<Cast> castShadow() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QVBoxLayout* layout_;
    double padding_;
    double radius_;
    bool elevated_;
    bool paintsShadow_ = true;
};

}  // namespace talvero::uikit
