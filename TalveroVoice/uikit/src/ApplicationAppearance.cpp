/*
 * Dresses the application in a Fusion-based style, a menu font and a palette built from the kit's
 * colour roles. applyApplicationAppearance reduces the mode and the system's scheme to light or
 * dark, and fusionPalette turns that into Qt's palette roles. The style hands out one standard
 * icon through an engine that holds a factory in place of the icon until Qt asks for its pixels or
 * sizes.
 */
#include "talvero/uikit/ApplicationAppearance.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Palette.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

#include <functional>
#include <utility>

namespace talvero::uikit {

namespace {

// An icon made the first time it is drawn or measured.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // A copy takes the state as it stands: made before the first use it still holds the factory
    // and makes its own icon, made later it shares the finished one.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon() {
        // The exchange empties make_ before the factory runs, so it runs at most once per engine,
        // even when it yields a null icon, and whatever it captured is released afterwards.
        if (make_) std::exchange(make_, nullptr)().swap(icon_);
        return icon_;
    }

    std::function<QIcon()> make_;
    QIcon icon_;
};

// Fusion, except that the menu bar's overflow arrow is made when first shown:
// Fusion reads it from an image file, which loads every image-format plugin
// (and libjpeg) while the main window is being built.
class KitStyle final : public QProxyStyle {
public:
    // The proxy style takes ownership of the Fusion style it is given.
    KitStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
        if (icon != SP_ToolBarHorizontalExtensionButton) return QProxyStyle::standardIcon(icon, option, widget);
        const QStyle* base = baseStyle();
        // Only the base style and the icon's id are captured: `option` and `widget` may be gone by
        // the time the icon is first drawn. Asking the base style directly also keeps the call
        // from coming back to this override.
        return QIcon(new DeferredIconEngine([base, icon] { return base->standardIcon(icon); }));
    }
};

}  // namespace

QPalette fusionPalette(ColorScheme scheme) {
    // The mode follows from the scheme alone, so an application in cream, which resolves to light,
    // gets the light mode's colours here.
    const AppearanceMode mode = scheme == ColorScheme::dark ? AppearanceMode::dark : AppearanceMode::light;
    const auto pick = [&](ColorRole role) { return Palette::color(role, mode, scheme); };
    const auto byScheme = [&](QColor light, QColor dark) { return scheme == ColorScheme::dark ? dark : light; };
    QPalette palette;
    const QColor window = pick(ColorRole::canvas);
    const QColor base = pick(ColorRole::surface);
    const QColor text = pick(ColorRole::ink);
    const QColor button = pick(ColorRole::surfaceRaised);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, pick(ColorRole::sunken));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, pick(ColorRole::inkMuted));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Palette::danger());
    palette.setColor(QPalette::Highlight, Palette::signal());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, pick(ColorRole::signalText));
    palette.setColor(QPalette::LinkVisited, pick(ColorRole::signalText));
    palette.setColor(QPalette::Mid, pick(ColorRole::hairline));
    // lighter(130) multiplies the colour's HSV value by 1.3, so a dark button with value 40 gets a
    // light edge of 52.
    palette.setColor(QPalette::Light, byScheme(Qt::white, button.lighter(130)));
    palette.setColor(QPalette::Dark, byScheme(QColor(0xa0, 0xa4, 0xa8), QColor(0x10, 0x11, 0x13)));
    palette.setColor(QPalette::Shadow, Qt::black);
    const QColor disabledText = pick(ColorRole::inkFaint);
    // setColor without a group writes all groups, so the disabled colours have to come after the
    // general text colours or they would be overwritten.
    for (auto group : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, group, disabledText);
    }
    return palette;
}

void applyApplicationAppearance(AppearanceMode mode, ColorScheme system) {
    // Setting a style makes Qt restyle every widget, so a repeated call, such as one for a change
    // of mode, keeps the KitStyle already in place. The application owns the new style.
    if (!dynamic_cast<KitStyle*>(QApplication::style())) QApplication::setStyle(new KitStyle);
    // Menus and drop-down lists (a choice menu's items, the tray's, the
    // models' row menu) in the typeface of the face that opens them, not the
    // system's.
    QApplication::setFont(kitFont(Typeface::body, 12), "QMenu");
    QApplication::setPalette(fusionPalette(effectiveScheme(mode, system)));
}

}  // namespace talvero::uikit
