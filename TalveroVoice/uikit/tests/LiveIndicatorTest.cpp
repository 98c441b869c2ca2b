/*
 * Checks a small status dot that shows a ring while it is active, and the ring's pulse. The ring
 * adds nothing to the indicator's 7 by 7 size and has to follow it through activation, hiding, a
 * change of parent and deletion. Whether the ring pulses or stands still depends on the
 * indicator's own reduce-motion setting or, without one, on the kit-wide preference.
 */
#include "talvero/uikit/LiveIndicator.h"
#include "talvero/uikit/Motion.h"
#include "talvero/uikit/Palette.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace kit = talvero::uikit;

namespace {

// Renders the indicator onto a transparent image without its window background and reads the
// centre pixel of the 7 by 7 dot. A QColor made from a QRgb drops the alpha, so expected colours
// go through rgb() to take the same form.
QColor dotColour(kit::LiveIndicator& indicator) {
    QImage image(indicator.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    indicator.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return QColor(image.pixel(3, 3));
}

}  // namespace

TEST(LiveIndicatorTest, InactiveIsAGreyDotWithoutARing) {
    QWidget host;
    auto* indicator = new kit::LiveIndicator(false, &host);
    host.show();
    EXPECT_EQ(indicator->size(), QSize(7, 7));
    EXPECT_FALSE(indicator->ringShown());
    EXPECT_EQ(dotColour(*indicator), QColor(kit::Palette::inkMuted().rgb()));
}

TEST(LiveIndicatorTest, ActivePulsesItsRingWithoutTakingSpace) {
    QWidget host;
    auto* indicator = new kit::LiveIndicator(true, &host);
    // Set on the indicator itself, so the outcome does not hang on the desktop's preference. The
    // pulse is reported even though the test environment has animations off.
    indicator->setReduceMotion(false);
    indicator->move(20, 30);
    host.show();
    EXPECT_EQ(indicator->size(), QSize(7, 7));
    EXPECT_EQ(indicator->sizeHint(), QSize(7, 7));
    EXPECT_TRUE(indicator->ringShown());
    EXPECT_TRUE(indicator->pulsing());
    EXPECT_EQ(dotColour(*indicator), QColor(kit::Palette::danger().rgb()));

    indicator->setActive(false);
    EXPECT_FALSE(indicator->ringShown());
    EXPECT_EQ(dotColour(*indicator), QColor(kit::Palette::inkMuted().rgb()));
    // Shown anew, the pulse starts again.
    indicator->setActive(true);
    EXPECT_TRUE(indicator->ringShown());
    EXPECT_TRUE(indicator->pulsing());
}

TEST(LiveIndicatorTest, ReduceMotionKeepsAStillRing) {
    QWidget host;
    auto* indicator = new kit::LiveIndicator(true, &host);
    indicator->setReduceMotion(true);
    host.show();
    EXPECT_TRUE(indicator->ringShown());
    EXPECT_FALSE(indicator->pulsing());
    EXPECT_DOUBLE_EQ(indicator->ringScale(), 1.0);
    EXPECT_DOUBLE_EQ(indicator->ringOpacity(), 1.0);
}

TEST(LiveIndicatorTest, TheDesktopPreferenceAppliesWhenNotOverridden) {
    kit::Motion::setReduceMotion(true);
    QWidget host;
    auto* indicator = new kit::LiveIndicator(true, &host);
    host.show();
    // The preference is set back before the checks, so the indicator must have taken it in by the
    // time it was shown.
    kit::Motion::setReduceMotion(false);
    EXPECT_TRUE(indicator->ringShown());
    EXPECT_FALSE(indicator->pulsing());
}

TEST(LiveIndicatorTest, ThePulseGrowsTheRingAndFadesIt) {
    kit::Motion::setAnimationsEnabled(true);
    QWidget host;
    auto* indicator = new kit::LiveIndicator(true, &host);
    indicator->setReduceMotion(false);
    host.show();
    // Animations are on only while the indicator is shown; a pulse that has started must outlive
    // the switch.
    kit::Motion::setAnimationsEnabled(false);
    ASSERT_TRUE(indicator->pulsing());
    // At rest the ring sits on the dot; the cycle takes it to 2.2 times, faded out.
    EXPECT_GE(indicator->ringScale(), 1.0);
    EXPECT_LE(indicator->ringScale(), 2.2);
    // Opacity falls in a straight line from 1 at scale 1 to 0 at scale 2.2, a span of 1.2. At
    // scale 1.6 it is 1 - 0.6 / 1.2 = 0.5. The check therefore holds at whatever point of the
    // cycle it runs.
    EXPECT_NEAR(indicator->ringOpacity(), 1.0 - (indicator->ringScale() - 1.0) / 1.2, 1e-9);
}

TEST(LiveIndicatorTest, SurvivesItsParentClosingAndMoving) {
    auto host = std::make_unique<QWidget>();
    auto* indicator = new kit::LiveIndicator(true, host.get());
    indicator->setReduceMotion(false);
    host->show();
    ASSERT_TRUE(indicator->ringShown());
    host->hide();
    EXPECT_FALSE(indicator->ringShown());
    host->show();
    EXPECT_TRUE(indicator->ringShown());

    QWidget other;
    indicator->setParent(&other);
    other.show();
    // Changing a widget's parent hides it, so it has to be shown again even though its new parent
    // is visible.
    indicator->show();
    EXPECT_TRUE(indicator->ringShown());
    // The indicator no longer belongs to the first host, so destroying that host must leave it
    // alive. Events are processed after each deletion so that work still queued for a destroyed
    // object would run here.
    host.reset();
    QApplication::processEvents();
    delete indicator;
    QApplication::processEvents();
}
