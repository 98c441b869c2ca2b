#pragma once
// What both warning banners share: a row padded 14, led by a warning symbol,
// on `warning` at 10 % with a `warning` at 24 % border, corner radius 12.

class QHBoxLayout;
class QString;
class QWidget;

namespace talvero::ui {

// The banner's row layout (set on `banner`) with the symbol in place.
QHBoxLayout* makeWarningBannerRow(QWidget* banner, const QString& symbol);
// Paints the banner's background; call from its paintEvent.
void paintWarningBanner(QWidget* banner);

}  // namespace talvero::ui
