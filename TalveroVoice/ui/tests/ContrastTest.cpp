// Every text and every mark the views draw, measured against what is drawn
// behind it: each catalogued view is painted in light, cream and dark, each widget's
// own painting is recorded (its texts, its single-colour symbols, its fills and
// strokes in the palette's ink, accent and tone colours), and what lies behind
// is read from the view's pixels, and so is the text itself: small type is
// drawn fainter than its colour where its strokes are thinner than a pixel.
// Text needs 4.5:1, marks 3:1 (WCAG ratios).
// The pairs come from what the widgets draw, not from a list: a new widget,
// colour or background is measured as soon as a view shows it.

#include "talvero/ui/ScreenshotCatalog.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/ApplicationAppearance.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Marks.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include "PaintRecorder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace contrast_tests {

namespace kit = talvero::uikit;
using uitest::DrawnItem;

// `top`, with its alpha, over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    const double alpha = top.alphaF();
    const auto mix = [&](double t, double b) { return t * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())));
}

bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The commonest colour of the pixels in `area` outside `hole`, leaving out
// those near `skip`.
std::optional<QColor> commonest(const QImage& image, QRect area, QRect hole = {},
                                std::optional<QColor> skip = std::nullopt) {
    area &= image.rect();
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!hole.isNull() && hole.contains(x, y)) continue;
            const QRgb pixel = line[x] | 0xff000000u;
            if (skip && near(QColor::fromRgb(pixel), *skip)) continue;
            ++counts[pixel];
        }
    }
    if (counts.empty()) return std::nullopt;
    const auto best = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return QColor::fromRgb(best->first);
}

// The colours of the roles that draw marks: ink, the accent and the tones.
// Surfaces, hairlines and the faint ink are backgrounds and borders; a fill
// in a mark colour below a quarter of its strength is a tint.
std::vector<QColor> markColours() {
    using R = kit::ColorRole;
    std::vector<QColor> colours;
    for (R role : {R::ink, R::inkSoft, R::inkMuted, R::signalText, R::successText, R::warningText, R::dangerText,
                   R::signal, R::success, R::warning, R::danger}) {
        colours.push_back(kit::Palette::color(role));
    }
    return colours;
}

bool isWhite(const QColor& color) { return color.alphaF() >= 0.5f && color.lightnessF() >= 0.95f; }

// A fill with white drawn on it (a button's face, a switch's track, a disc
// under a white symbol) is read through that white, which is measured itself.
bool isFace(const DrawnItem& fill, const std::vector<DrawnItem>& items) {
    return std::any_of(items.begin(), items.end(), [&](const DrawnItem& item) {
        return &item != &fill && isWhite(item.color) && fill.area.adjusted(-1, -1, 1, 1).contains(item.area.center());
    });
}

// The strongest pixel of a text drawn in `ink` over `behind` inside `area`:
// of the pixels that are a blend of the two (its glyphs' edges and strokes),
// the one nearest the ink. None when no pixel is.
std::optional<QColor> strongestInk(const QImage& image, QRect area, const QColor& ink, const QColor& behind) {
    area &= image.rect();
    const int channels[3][2] = {{ink.red(), behind.red()}, {ink.green(), behind.green()}, {ink.blue(), behind.blue()}};
    int widest = 0;
    for (int c = 1; c < 3; ++c) {
        if (std::abs(channels[c][0] - channels[c][1]) > std::abs(channels[widest][0] - channels[widest][1])) widest = c;
    }
    const int span = channels[widest][0] - channels[widest][1];
    if (std::abs(span) < 16) return std::nullopt;
    double best = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const int pixel[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
            const double amount = double(pixel[widest] - channels[widest][1]) / span;
            if (amount <= best || amount < 0 || amount > 1.05) continue;
            bool blend = true;
            for (int c = 0; c < 3 && blend; ++c) {
                const double expected = channels[c][1] + amount * (channels[c][0] - channels[c][1]);
                blend = std::abs(expected - pixel[c]) <= 8;
            }
            if (blend) best = amount;
        }
    }
    if (best < 0) return std::nullopt;
    return over(kit::withOpacity(QColor::fromRgb(ink.rgb()), std::min(best, 1.0)), behind);
}

struct Shortfall {
    std::string where;
    double ratio;
    double needed;
};

// What in `view` reads below its ratio.
std::vector<Shortfall> shortfalls(QWidget& view, const QString& shot) {
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::vector<QColor> marks = markColours();
    std::vector<Shortfall> found;
    std::vector<QWidget*> widgets{&view};
    for (QWidget* child : view.findChildren<QWidget*>()) widgets.push_back(child);
    // A legend's steps by their place from the left, and how far each stands out.
    std::map<QWidget*, std::vector<std::pair<int, double>>> legends;
    for (QWidget* widget : widgets) {
        if (widget != &view && (widget->isWindow() || !widget->isVisibleTo(&view))) continue;
        // A control that is off says so by fading: WCAG asks nothing of it.
        if (!widget->isEnabled()) continue;
        const kit::MarkKind kind = kit::markKind(*widget);
        // Nor of a menu's items that are off.
        QStringList offItems;
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (const QAction* action : menu->actions()) {
                if (!action->isEnabled()) offItems << action->text();
            }
        }
        const QPoint offset = widget->mapTo(&view, QPoint());
        const std::vector<DrawnItem> items = uitest::recordPainting(*widget);
        for (const DrawnItem& item : items) {
            const QRect area = item.area.translated(offset).toAlignedRect() & image.rect();
            if (area.isEmpty()) continue;
            std::optional<QColor> shown;
            std::optional<QColor> behind;
            double needed = 3;
            if (item.kind == DrawnItem::Kind::text) {
                if (item.text.trimmed().isEmpty() || offItems.contains(item.text.trimmed())) continue;
                // A text another widget covers is not on screen.
                if (QWidget* top = view.childAt(area.center()); top && top != widget && !widget->isAncestorOf(top)) {
                    continue;
                }
                // A separator dot or a sign alone is a symbol, not words: 3:1, as a mark.
                const bool words = std::any_of(item.text.begin(), item.text.end(),
                                               [](QChar c) { return c.isLetterOrNumber(); });
                needed = words ? 4.5 : 3;
                behind = commonest(image, area);
                if (behind) {
                    const QColor declared = over(item.color, *behind);
                    shown = strongestInk(image, area, declared, *behind).value_or(declared);
                }
            } else {
                if (kind == kit::MarkKind::decoration) continue;
                if (item.kind != DrawnItem::Kind::glyph) {
                    const QColor opaque = QColor::fromRgb(item.color.rgb());
                    // A scale's steps are blends of a mark colour, each measured.
                    if (kind != kit::MarkKind::scale &&
                        std::none_of(marks.begin(), marks.end(), [&](const QColor& m) { return near(m, opaque); })) {
                        continue;
                    }
                    if (item.color.alphaF() < 0.25f) continue;
                    if (item.kind == DrawnItem::Kind::stroke && item.strokeWidth < 1.5) continue;
                    if (item.kind == DrawnItem::Kind::fill && isFace(item, items)) continue;
                }
                const QColor full = QColor::fromRgb(item.color.rgb());
                // What the mark looks like: its commonest pixel, where it is large enough to have one.
                const bool solid = item.kind != DrawnItem::Kind::glyph && area.width() >= 3 && area.height() >= 3;
                const std::optional<QColor> drawn = solid ? commonest(image, area.adjusted(1, 1, -1, -1)) : std::nullopt;
                behind = commonest(image, area.adjusted(-3, -3, 3, 3), area.adjusted(-1, -1, 1, 1), drawn);
                if (!behind) continue;
                if (kind == kit::MarkKind::levels) {
                    shown = full;
                } else if (kind == kit::MarkKind::scale) {
                    shown = drawn.value_or(full);
                } else {
                    shown = drawn && !near(*drawn, *behind) ? *drawn : over(item.color, *behind);
                }
            }
            if (!shown || !behind) continue;
            const double ratio = kit::contrastRatio(*shown, *behind);
            if (kind == kit::MarkKind::scale && widget->objectName() == "scaleLegendStep") {
                legends[widget->parentWidget()].push_back({area.x(), ratio});
            }
            if (ratio + 1e-3 >= needed) continue;
            const char* what = item.kind == DrawnItem::Kind::text    ? "text"
                               : item.kind == DrawnItem::Kind::glyph ? "symbol"
                               : item.kind == DrawnItem::Kind::fill  ? "fill"
                                                                     : "stroke";
            found.push_back({shot.toStdString() + ": " + widget->metaObject()->className() + " " + what + " \"" +
                                 item.text.left(40).toStdString() + "\" " + shown->name().toStdString() + " on " +
                                 behind->name().toStdString() + " at " + std::to_string(area.x()) + "," +
                                 std::to_string(area.y()),
                             ratio, needed});
        }
    }
    // Each step of a legend stands out more than the one before it, so that
    // they are told apart as well as seen.
    for (auto& [parent, steps] : legends) {
        std::sort(steps.begin(), steps.end());
        for (std::size_t i = 1; i < steps.size(); ++i) {
            const double apart = steps[i].second / steps[i - 1].second;
            if (apart >= 1.15) continue;
            found.push_back({shot.toStdString() + ": legend step " + std::to_string(i) + " at " +
                                 std::to_string(steps[i].first) + " beside the one before it",
                             apart, 1.15});
        }
    }
    return found;
}

class ContrastTest : public ::testing::TestWithParam<kit::AppearanceMode> {
protected:
    void TearDown() override {
        kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
        kit::applyApplicationAppearance(kit::AppearanceMode::light, kit::ColorScheme::light);
    }
};

// Every view of the catalogue (pages, window shots at both sizes, sheets,
// capsules, the guide's steps and states) in the mode, as the application
// draws it: its palette applied to the widgets Qt draws too.
TEST_P(ContrastTest, EveryTextAndMarkOfEveryViewStandsOutFromWhatIsBehindIt) {
    const kit::AppearanceMode mode = GetParam();
    kit::setCurrentAppearanceMode(mode);
    kit::applyApplicationAppearance(mode, kit::ColorScheme::light);
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        std::unique_ptr<QWidget> view(shot.make());
        view->resize(shot.size);
        view->show();
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        for (const Shortfall& shortfall : shortfalls(*view, shot.name)) {
            ADD_FAILURE() << shortfall.where << ": " << shortfall.ratio << ":1, needs " << shortfall.needed << ":1";
        }
    }
}

// A bar drawn in the accent at a given strength.
class Bar final : public QWidget {
public:
    explicit Bar(double opacity) : opacity_(opacity) { setFixedSize(60, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(10, 5, 40, 10), kit::withOpacity(kit::Palette::signal(), opacity_));
    }

private:
    double opacity_;
};

// The measure finds what reads too faintly, and only that: faint text, text
// too small to reach its colour, a faint bar and a faint symbol; not a button's face under its white label,
// nor a control that is off, nor a level's fading bar.
TEST(ContrastMeasureTest, FindsFaintTextBarsAndSymbolsAndNothingElse) {
    kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
    QWidget view;
    view.setAutoFillBackground(true);
    QPalette canvas = view.palette();
    canvas.setColor(QPalette::Window, kit::Palette::surface());
    view.setPalette(canvas);
    auto* column = new QVBoxLayout(&view);
    column->addWidget(new kit::TextLabel("faint words", kit::kitFont(kit::Typeface::body, 12), kit::ColorRole::inkFaint));
    column->addWidget(new kit::TextLabel("muted words", kit::kitFont(kit::Typeface::body, 12), kit::ColorRole::inkMuted));
    // Dark enough as a colour, but its strokes are too thin to show it.
    column->addWidget(new kit::TextLabel("tiny words", kit::kitFont(kit::Typeface::body, 5), kit::ColorRole::inkMuted));
    auto* off = new kit::TextLabel("off words", kit::kitFont(kit::Typeface::body, 12), kit::ColorRole::inkFaint);
    off->setEnabled(false);
    column->addWidget(off);
    column->addWidget(new Bar(0.3));
    auto* level = new Bar(0.3);
    kit::setMarkKind(*level, kit::MarkKind::levels);
    column->addWidget(level);
    column->addWidget(new Bar(1.0));
    column->addWidget(new kit::SymbolView("mic.fill", 14, kit::Palette::hairline()));
    column->addWidget(new kit::SymbolView("mic.fill", 14, kit::Palette::inkSoft()));
    column->addWidget(kit::KitButton::signal("Go"));
    view.resize(300, 420);
    view.show();
    QApplication::processEvents();

    std::vector<std::string> found;
    for (const Shortfall& shortfall : shortfalls(view, "sample")) found.push_back(shortfall.where);
    ASSERT_EQ(found.size(), 4u) << ::testing::PrintToString(found);
    EXPECT_NE(found[0].find("text \"faint words\""), std::string::npos) << found[0];
    EXPECT_NE(found[1].find("text \"tiny words\""), std::string::npos) << found[1];
    EXPECT_NE(found[2].find(" fill "), std::string::npos) << found[2];
    EXPECT_NE(found[3].find("SymbolView symbol"), std::string::npos) << found[3];
}

INSTANTIATE_TEST_SUITE_P(EveryTheme, ContrastTest,
                         ::testing::Values(kit::AppearanceMode::light, kit::AppearanceMode::cream,
                                           kit::AppearanceMode::dark),
                         [](const auto& info) {
                             switch (info.param) {
                                 case kit::AppearanceMode::light: return std::string("Light");
                                 case kit::AppearanceMode::cream: return std::string("Cream");
                                 default: return std::string("Dark");
                             }
                         });

}  // namespace contrast_tests
