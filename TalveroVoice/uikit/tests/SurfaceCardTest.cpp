/*
 * Renders cards, their shadows and the scrolling page scaffold, then checks sizes, positions and
 * single pixels against numbers worked out by hand. Widgets are shown and events processed before
 * anything is measured, because layouts settle through posted events. Two pieces of state outlive
 * a single test: the appearance mode, which the fill test puts back to light, and the shadow
 * cache, which the cache tests clear before they use it.
 */
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Shadow.h"
#include "talvero/uikit/SurfaceCard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace kit = talvero::uikit;

namespace {

// A canvas-filled host with one card at (40, 40) 120 by 60, inside a
// transparent container that ends at the card's edges.
struct CardScene {
    // Declared first because the container's initialiser takes its address. The host owns the
    // container and the container owns the card, so destroying the host frees both raw pointers.
    QWidget host;
    QWidget* container = new QWidget(&host);
    kit::SurfaceCard* card;

    // Qt clips a widget's painting to its parent. Shadow pixels seen beyond the container
    // therefore cannot come from the card's own painting. In host coordinates the card covers
    // columns 40 to 159 and rows 40 to 99.
    explicit CardScene(bool elevated) : card(new kit::SurfaceCard(12, 16, elevated, container)) {
        host.resize(240, 200);
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Qt::white);
        host.setPalette(palette);
        container->setGeometry(40, 40, 120, 60);
        card->setGeometry(0, 0, 120, 60);
        host.show();
        QApplication::processEvents();
    }
    // RGB32 makes each pixel opaque, so it can be compared directly with QColor::rgb(), which also
    // reports full alpha.
    QImage image() { return host.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

}  // namespace

TEST(SurfaceCardTest, FillFollowsElevation) {
    kit::setCurrentAppearanceMode(kit::AppearanceMode::dark);
    CardScene scene(false);
    // Host point (100, 70) is (60, 30) inside the card, its centre, well away from the rounded
    // corners.
    EXPECT_EQ(scene.image().pixel(100, 70), kit::Palette::surface().rgb());
    scene.card->setElevated(true);
    EXPECT_EQ(scene.image().pixel(100, 70), kit::Palette::surfaceRaised().rgb());
    // The mode is shared by later tests. The checks above are EXPECTs, so a failed one still
    // reaches this reset.
    kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
}

TEST(SurfaceCardTest, TheShadowFallsBelowTheCardOutsideItsContainer) {
    CardScene scene(true);
    // Column 100 is the card's middle. Row 104 lies five rows below its last row, 99, and row 36
    // four rows above its first, 40.
    const QImage image = scene.image();
    // Below the card (and its container): darkened by the shadow, offset down.
    EXPECT_LT(qGray(image.pixel(100, 104)), 250);
    // Above the card the offset leaves much less shadow than below it.
    EXPECT_GT(qGray(image.pixel(100, 36)), qGray(image.pixel(100, 104)));
    // Far away: untouched.
    EXPECT_EQ(qGray(image.pixel(230, 190)), 255);
}

TEST(SurfaceCardTest, ElevationDeepensTheShadow) {
    CardScene flat(false);
    CardScene raised(true);
    EXPECT_LT(qGray(raised.image().pixel(100, 110)), qGray(flat.image().pixel(100, 110)));
    // Raising a card after it is shown must give the same shadow pixel as building it elevated.
    flat.card->setElevated(true);
    EXPECT_EQ(flat.image().pixel(100, 110), raised.image().pixel(100, 110));
}

TEST(SurfaceCardTest, ContentIsPadded) {
    kit::SurfaceCard card(18, 16, false);
    auto* content = new QWidget;
    content->setFixedSize(50, 20);
    card.contentLayout()->addWidget(content);
    // With 18 of padding on each side, a 50 by 20 child asks for 86 by 56.
    card.resize(card.sizeHint());
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(content->geometry().topLeft(), QPoint(18, 18));
    EXPECT_EQ(card.sizeHint(), QSize(50 + 36, 20 + 36));
}

TEST(ShadowCacheTest, OneImagePerShapeNotPerPaint) {
    // Shadows painted earlier in the process would otherwise be included in the counts below.
    kit::ShadowCache::clear();
    QImage target(200, 200, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    const kit::ShadowStyle style{QColor(0, 0, 0, 26), 20, {0, 10}};
    // Only the position changes over the ten paints, so they must share one image. The next paint
    // is a single pixel wider and needs its own.
    for (int i = 0; i < 10; ++i) kit::ShadowCache::paint(painter, QRectF(20 + i, 20, 100, 60), 16, style);
    EXPECT_EQ(kit::ShadowCache::size(), 1u);
    kit::ShadowCache::paint(painter, QRectF(20, 20, 101, 60), 16, style);
    EXPECT_EQ(kit::ShadowCache::size(), 2u);
}

// A long card's shadow is its short twin's with the straight middle drawn
// longer: the ends match pixel for pixel and the middle keeps its profile.
TEST(ShadowCacheTest, ALongCardsShadowIsAShortOnesStretched) {
    kit::ShadowCache::clear();
    const kit::ShadowStyle style{QColor(0, 0, 0, 60), 24, {0, 0}};
    // Leaves a margin of 60 on each side: 200 by 100 gives a 320 by 220 image, 900 by 400 one of
    // 1020 by 520. With no offset in the style the shadow is symmetrical.
    const auto shadow = [&style](double width, double height) {
        QImage target(int(width) + 120, int(height) + 120, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        kit::ShadowCache::paint(painter, QRectF(60, 60, width, height), 20, style);
        return target;
    };
    const QImage shortCard = shadow(200, 100), longCard = shadow(900, 400);
    const auto alpha = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); };
    // A 100 pixel square takes in the 60 margin and 40 of the card, so it holds the whole rounded
    // corner. ASSERT stops at the first mismatch instead of reporting thousands.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(alpha(longCard, x, y), alpha(shortCard, x, y)) << x << "," << y;  // top left corner
            ASSERT_NEAR(alpha(longCard, longCard.width() - 1 - x, longCard.height() - 1 - y),
                        alpha(shortCard, shortCard.width() - 1 - x, shortCard.height() - 1 - y), 1);
        }
    }
    for (int y = 0; y < longCard.height(); y += 7) {
        // Along the straight middle the shadow does not change.
        EXPECT_NEAR(alpha(longCard, 300, y), alpha(longCard, 600, y), 1) << y;
    }
    // 1019 is the last column of the 1020 wide image and 260 its middle row, so this compares the
    // left fade with its mirror.
    for (int x = 0; x < 60; ++x) EXPECT_NEAR(alpha(longCard, x, 260), alpha(longCard, 1019 - x, 260), 1) << x;
    EXPECT_GT(alpha(longCard, 59, 260), alpha(longCard, 30, 260));  // darker towards the card
    EXPECT_EQ(alpha(longCard, 0, 0), 0);
}

TEST(FeatureScaffoldTest, TheColumnIsCentredAndLimitedToItsWidth) {
    kit::FeatureScaffold scaffold(400);
    auto* first = new QWidget;
    first->setFixedHeight(30);
    auto* narrow = new QWidget;
    narrow->setFixedSize(100, 30);
    scaffold.addItem(first);
    scaffold.column()->addWidget(narrow, 0, Qt::AlignLeft);
    scaffold.resize(1000, 600);
    scaffold.show();
    QApplication::processEvents();
    QWidget* column = scaffold.columnWidget();
    EXPECT_EQ(column->width(), 400);
    EXPECT_EQ(column->x(), (1000 - 400) / 2);
    EXPECT_EQ(column->y(), 30);
    EXPECT_EQ(first->width(), 400);
    EXPECT_EQ(narrow->x(), 0);  // items stay at the column's leading edge
    EXPECT_EQ(narrow->y(), 30 + 22);
}

// The limit of 1160 exceeds the window, so the width comes from the window instead: 500 less 32 on
// each side is 436.
TEST(FeatureScaffoldTest, ANarrowWindowKeepsThePadding) {
    kit::FeatureScaffold scaffold(1160);
    auto* item = new QWidget;
    item->setMinimumHeight(10);
    scaffold.addItem(item);
    scaffold.resize(500, 300);
    scaffold.show();
    QApplication::processEvents();
    EXPECT_EQ(scaffold.columnWidget()->x(), 32);
    EXPECT_EQ(scaffold.columnWidget()->width(), 500 - 64);
    const QImage image = scaffold.grab().toImage();
    EXPECT_EQ(image.pixel(5, 5), kit::Palette::canvas().rgb());
}

TEST(FeatureScaffoldTest, ThePageGrowsWithItsItemsAndScrolls) {
    kit::FeatureScaffold scaffold(600);
    for (int i = 0; i < 10; ++i) {
        auto* item = new QWidget;
        item->setMinimumHeight(100);
        scaffold.addItem(item);
    }
    scaffold.resize(800, 400);
    scaffold.show();
    QApplication::processEvents();
    // Top padding, ten items, nine gaps and bottom padding make 1264, more than the 400 high
    // window, so there must be something to scroll.
    EXPECT_EQ(scaffold.widget()->height(), 30 + 10 * 100 + 9 * 22 + 36);
    EXPECT_GT(scaffold.verticalScrollBar()->maximum(), 0);

    auto* later = new QWidget;
    later->setMinimumHeight(100);
    scaffold.addItem(later);
    // The second pass delivers what handling the first may have posted. One more item and gap add
    // 122, giving 1386.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(scaffold.widget()->height(), 30 + 11 * 100 + 10 * 22 + 36);
}
