#include "talvero/uikit/ApplicationAppearance.h"

#include "talvero/uikit/Palette.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace talvero::uikit {

QPalette fusionPalette(ColorScheme scheme) {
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
    palette.setColor(QPalette::Light, byScheme(Qt::white, button.lighter(130)));
    palette.setColor(QPalette::Dark, byScheme(QColor(0xa0, 0xa4, 0xa8), QColor(0x10, 0x11, 0x13)));
    palette.setColor(QPalette::Shadow, Qt::black);
    const QColor disabledText = pick(ColorRole::inkFaint);
    for (auto group : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, group, disabledText);
    }
    return palette;
}

void applyApplicationAppearance(AppearanceMode mode, ColorScheme system) {
    if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
    }
    QApplication::setPalette(fusionPalette(effectiveScheme(mode, system)));
}

}  // namespace talvero::uikit
