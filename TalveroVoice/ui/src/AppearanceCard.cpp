/*
 * Paints one swatch per appearance mode and keeps the selected one in step with the stored
 * setting. A click does not select its swatch: it passes the mode to the environment, or writes
 * the setting itself when there is none. refresh() then reads the setting back and tells every
 * swatch whether it is the selected one. The swatches draw everything themselves, so the sizes in
 * paintEvent() and the fixed height set by the card have to agree.
 */
#include "AppearanceCard.h"

#include "talvero/AppEnvironment.h"
#include "talvero/pages/AppearanceCard.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>

#include "talvero/uikit/ApplicationAppearance.h"

namespace talvero::ui {

ThemeSwatchButton::ThemeSwatchButton(AppearanceMode mode, QWidget* parent) : QAbstractButton(parent), mode_(mode) {
    const auto name = title(mode);
    // The title's length is passed along, so it needs no terminating zero. paintEvent() draws this
    // same string under the preview.
    setAccessibleName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(60);
    // One choice of four, as a screen reader hears it; only the setting moves the check.
    setCheckable(true);
    setAutoExclusive(true);
    uikit::keyboardReach(this, {10});
}

// selected_ drives the painting, the check state what a screen reader hears. In an auto-exclusive
// group Qt ignores setChecked(false) on the checked button, so the old swatch loses its check when
// the new one gets it, whichever refresh() reaches first.
void ThemeSwatchButton::setSelected(bool selected) {
    selected_ = selected;
    setChecked(selected);
    update();
}

// QAbstractButton calls this on a click and would check the swatch here; left empty, the check
// waits for setSelected().
void ThemeSwatchButton::nextCheckState() {}

void ThemeSwatchButton::paintPreview(QPainter& painter, const QRectF& area) const {
    QColor window, sidebar, content;
    if (const auto fixed = pages::fixedSwatchColors(mode_)) {
        window = uikit::fixedColor(fixed->window.red, fixed->window.green, fixed->window.blue);
        sidebar = uikit::fixedColor(fixed->sidebar.red, fixed->sidebar.green, fixed->sidebar.blue);
        content = uikit::fixedColor(fixed->content.red, fixed->content.green, fixed->content.blue);
    } else {
        // The desktop's scheme now: the palette Qt would use for it.
        const QPalette system = uikit::fusionPalette(uikit::systemColorScheme());
        window = system.color(QPalette::Window);
        sidebar = system.color(QPalette::Button);
        content = system.color(QPalette::Base);
    }
    QPainterPath outer;
    outer.addRoundedRect(area, 7, 7);
    painter.fillPath(outer, window);
    const QRectF inner = area.adjusted(4, 4, -4, -4);
    const double strip = area.width() * 0.26;
    QPainterPath side;
    side.addRoundedRect(QRectF(inner.left(), inner.top(), strip, inner.height()), 3, 3);
    painter.fillPath(side, sidebar);
    const double left = inner.left() + strip + 3;
    // An area 34 high leaves 26 inside the two insets of 4; less the gap of 3, each block is 11.5
    // high.
    const double blockHeight = (inner.height() - 3) / 2;
    QPainterPath first, second;
    first.addRoundedRect(QRectF(left, inner.top(), inner.right() - left, blockHeight), 3, 3);
    second.addRoundedRect(QRectF(left, inner.top() + blockHeight + 3, inner.right() - left, blockHeight), 3, 3);
    painter.fillPath(first, content);
    painter.fillPath(second, uikit::withOpacity(content, 0.72));
    painter.setPen(QPen(uikit::withOpacity(Qt::black, 0.08), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outer);
}

void ThemeSwatchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit inwards, so that the border of width 1 lies wholly inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 10, 10);
    if (selected_) painter.fillPath(shape, uikit::Palette::surfaceRaised());
    painter.setPen(QPen(selected_ ? uikit::withOpacity(uikit::Palette::signal(), 0.55) : uikit::Palette::hairline(), 1));
    painter.drawPath(shape);

    const QRectF content = QRectF(rect()).adjusted(7, 7, -7, -7);
    paintPreview(painter, QRectF(content.left(), content.top(), content.width(), 34));

    const QColor ink = selected_ ? uikit::Palette::ink() : uikit::Palette::inkSoft();
    const QFont font = uikit::kitFont(uikit::Typeface::body, 10, uikit::FontWeight::medium);
    const QString name = accessibleName();
    const double symbol = uikit::symbolSide(10);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(name);
    // Symbol, gap of 5 and name are centred as one group.
    const double total = symbol + 5 + textWidth;
    const double left = content.center().x() - total / 2;
    // The top of the symbol and name line, not a font baseline: 7 + 34 + 7 = 48 below the widget's
    // top edge.
    const double baseline = content.top() + 34 + 7;
    const double lineHeight = std::max(symbol, QFontMetricsF(font).height());
    const auto symbolName = talvero::symbol(mode_);
    uikit::paintSymbol(painter, QRectF(left, baseline + (lineHeight - symbol) / 2, symbol, symbol),
                       QString::fromUtf8(symbolName.data(), static_cast<int>(symbolName.size())), ink,
                       uikit::FontWeight::medium);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(left + symbol + 5, baseline, textWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     name);

    if (selected_) {
        // 14 across, 3 from the top and right edges: at width 120 it spans x from 103 to 117.
        const QRectF badge(width() - 3 - 14, 3, 14, 14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(uikit::Palette::signal());
        painter.drawEllipse(badge);
        const double mark = uikit::symbolSide(7);
        uikit::paintSymbol(painter, QRectF(badge.center().x() - mark / 2, badge.center().y() - mark / 2, mark, mark),
                           "checkmark", Qt::white, uikit::FontWeight::bold);
    }
}

AppearanceCard::AppearanceCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 9, 0, 9);
    layout->setSpacing(8);
    for (const AppearanceMode mode : allAppearanceModes()) {
        auto* swatch = new ThemeSwatchButton(mode, row);
        // The same parts paintEvent() draws: margin, preview, gap, text line, margin, 69 in all.
        swatch->setFixedHeight(7 + 34 + 7 + 14 + 7);
        connect(swatch, &QAbstractButton::clicked, this, [this, mode] {
            context_.model.hapticTap();
            if (context_.services.env) {
                context_.services.env->applyAppearance(mode, /*force=*/true);
            } else {
                settings().appearanceRaw.set(std::string(rawValue(mode)));
            }
        });
        layout->addWidget(swatch, 1);
        swatches_.push_back(swatch);
    }
    addRow(row);
    watch(settings().appearanceRaw);
    if (context_.services.env) watch(context_.services.env->appearanceVersion);
    // swatches_ has to be full before this first call, or none would show as selected.
    refresh();
}

void AppearanceCard::refresh() {
    const AppearanceMode selected = pages::selectedAppearance(settings().appearanceRaw.get());
    for (auto* swatch : swatches_) swatch->setSelected(swatch->mode() == selected);
}

}  // namespace talvero::ui
