#pragma once
// What a widget's own drawing, other than its text, tells the user, as the
// contrast checks read it: marks (bars, dots, symbols, fills a user must
// see) stand out at 3:1 from what is behind them as drawn; levels (meters,
// heat cells) fade by design to show less, so their colour at full level
// does; the steps of a scale (a heat map's days and its legend) each stand
// out at 3:1 as drawn, and a legend's steps grow in contrast one after the
// other; decoration (a palette swatch, a faint "not chosen" ring) need not.
// Text is always held to 4.5:1. Main thread only.

class QWidget;

namespace talvero::uikit {

enum class MarkKind { marks, levels, scale, decoration };

void setMarkKind(QWidget& widget, MarkKind kind);
MarkKind markKind(const QWidget& widget);  // marks unless set

}  // namespace talvero::uikit
