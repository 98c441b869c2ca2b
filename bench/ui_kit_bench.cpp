// The visual kit's drawing costs: a page of 40 elevated cards with the
// kit's cached shadows against the same page drawn with
// QGraphicsDropShadowEffect, and one WaveformView update at 36 bars.
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/TextLabel.h"
#include "talvero/uikit/WaveformView.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace kit = talvero::uikit;

namespace {

constexpr int kCards = 40;

// The page the benchmarks draw: 40 elevated cards in a page scaffold.
std::unique_ptr<kit::FeatureScaffold> cardsPage(bool effectShadows) {
    auto page = std::make_unique<kit::FeatureScaffold>(1160);
    for (int i = 0; i < kCards; ++i) {
        auto* card = new kit::SurfaceCard(18, 16, true);
        card->contentLayout()->addWidget(new kit::TextLabel(
            QString("Card %1: a transcript line of ordinary length").arg(i), kit::kitFont(kit::Typeface::body, 12.5),
            kit::ColorRole::ink));
        // Exactly one kind of shadow per card: the card's own is switched off before the effect
        // goes on, otherwise both would be drawn and timed.
        if (effectShadows) {
            card->setPaintsShadow(false);
            auto* effect = new QGraphicsDropShadowEffect;
            effect->setBlurRadius(20);
            effect->setOffset(0, 10);
            effect->setColor(kit::withOpacity(Qt::black, 0.10));
            // The widget takes ownership of the effect, so nothing here deletes it.
            card->setGraphicsEffect(effect);
        }
        page->addItem(card);
    }
    page->resize(1240, 900);
    page->show();
    // Delivers the pending show and layout events now, so the content has its laid-out size when
    // the caller measures it.
    QApplication::processEvents();
    return page;
}

// Page and image are made once, before the loop, so building and layout stay out of the timings.
void drawCardsPage(benchmark::State& state, bool effectShadows) {
    const auto page = cardsPage(effectShadows);
    QWidget* content = page->widget();
    // Sized by the content, not by the page's 1240 x 900.
    QImage target(content->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // render() blends over what is already there; without the clear, translucent shadows would
        // darken with every iteration.
        target.fill(Qt::transparent);
        content->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    // The cast comes first, so the product is computed in double and cannot overflow int.
    state.counters["page_px"] = static_cast<double>(content->width()) * content->height();
}

void BM_CardsPageCachedShadows(benchmark::State& state) { drawCardsPage(state, false); }
BENCHMARK(BM_CardsPageCachedShadows)->Unit(benchmark::kMillisecond);

void BM_CardsPageDropShadowEffect(benchmark::State& state) { drawCardsPage(state, true); }
BENCHMARK(BM_CardsPageDropShadowEffect)->Unit(benchmark::kMillisecond);

void BM_WaveformUpdate36Bars(benchmark::State& state) {
    kit::WaveformView view({kit::Palette::signal(), 36, 3, 3, 0.28});
    view.resize(320, 36);
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<float> levels(36);
    int frame = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // Each frame moves the wave one bar along: bar 0 is 0 in frame 0 and |sin 0.3|, about
            // 0.296, in frame 1, the value bar 1 had before. The absolute value keeps levels
            // within 0 to 1.
            levels[i] = static_cast<float>(std::abs(std::sin(0.3 * static_cast<double>(i + frame))));
        }
        ++frame;
        view.setLevels(levels);
        target.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background that render() paints by default.
        view.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_WaveformUpdate36Bars)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform when constructed. A value already set in
    // the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::registerKitFonts();
    benchmark::Initialize(&argc, argv);
    // QApplication and Initialize have each removed the arguments they know, so whatever remains
    // is a mistyped flag and ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
