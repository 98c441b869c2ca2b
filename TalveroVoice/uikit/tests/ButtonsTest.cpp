/*
 * Checks how the kit's buttons look, measure and respond, mostly by rendering them into images and
 * comparing pixels. The fixture replaces the haptics output with a list, so tests can count what a
 * press performed and switch the setting off.
 */
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/Haptics.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kit = talvero::uikit;

class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both functions are global to the process and capture this fixture. TearDown has to clear
        // them, or a later press would call into a destroyed object.
        kit::Haptics::setPerformer([this](kit::HapticPattern pattern) { performed.push_back(pattern); });
        kit::Haptics::setGate([this] { return hapticsOn; });
    }
    void TearDown() override {
        kit::Haptics::setPerformer({});
        kit::Haptics::setGate({});
    }

    std::vector<kit::HapticPattern> performed;
    bool hapticsOn = true;
};

namespace {

QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without the window background leaves the rest of the image transparent, so the
    // alpha read back is the button's own.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A fill pixel near the left edge, clear of the label and the border.
QPoint fillPoint(const QWidget& widget) { return {4, widget.height() / 2}; }

}  // namespace

TEST_F(ButtonsTest, DisabledButtonsDrawAtThirtySixPercent) {
    for (auto* button : {kit::KitButton::signal("Go"), kit::KitButton::quiet("Later", true),
                         kit::KitButton::icon("trash", 28, "Delete")}) {
        button->resize(button->sizeHint());
        const QPoint at = fillPoint(*button);
        const int enabledAlpha = qAlpha(rendered(*button).pixel(at));
        button->setEnabled(false);
        const int disabledAlpha = qAlpha(rendered(*button).pixel(at));
        EXPECT_EQ(enabledAlpha, 255);
        // 0.36 * 255 is 91.8, so an alpha from 90 to 93 passes, which leaves room for rounding.
        EXPECT_NEAR(disabledAlpha, 0.36 * 255, 2);
        // The button has no parent here, so the test has to delete it.
        delete button;
    }
}

TEST_F(ButtonsTest, OneHapticAtPressNoneAtRelease) {
    kit::KitButton button(kit::ButtonStyle::quiet, "Copy");
    button.resize(button.sizeHint());
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(performed, std::vector<kit::HapticPattern>{kit::HapticPattern::generic});
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The list still holds the one entry from the press, so the release added nothing.
    EXPECT_EQ(performed.size(), 1u);
}

TEST_F(ButtonsTest, NoHapticWhenTheSettingIsOff) {
    hapticsOn = false;
    kit::KitButton button(kit::ButtonStyle::signal, "Start");
    button.resize(button.sizeHint());
    // The performer is still in place, so an empty list shows that the gate held the haptic back.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(performed.empty());
}

TEST_F(ButtonsTest, PressHapticOnlyOnPressDown) {
    kit::pressHaptic(false, true);
    kit::pressHaptic(true, false);
    kit::pressHaptic(true, true);
    // Three calls, two haptics: the one with false as its first argument is not a press down.
    EXPECT_EQ(performed.size(), 2u);
}

TEST_F(ButtonsTest, AnIconButtonIsExactlyItsSize) {
    for (double size : {22.0, 28.0, 40.0}) {
        auto* button = kit::KitButton::icon("square.and.arrow.up", size, "Share");
        EXPECT_EQ(button->sizeHint(), QSize(static_cast<int>(size), static_cast<int>(size)));
        delete button;
    }
}

TEST_F(ButtonsTest, FormsFollowTheTable) {
    auto* regular = kit::KitButton::signal("Save");
    auto* compact = kit::KitButton::signal("Save", true);
    // Regular padding 18 by 10, compact 12 by 7, and a larger label.
    EXPECT_GT(regular->sizeHint().width(), compact->sizeHint().width() + 12);
    // Padding alone accounts for 2 * (10 - 7) = 6 units of height. One is taken off as slack, so
    // the regular button must be more than 5 taller.
    EXPECT_GT(regular->sizeHint().height(), compact->sizeHint().height() + 6 - 1);
    delete regular;
    delete compact;
}

TEST_F(ButtonsTest, APressedSignalButtonDimsItsFillButNotItsLabel) {
    kit::KitButton button(kit::ButtonStyle::signal, "Start");
    button.resize(button.sizeHint());
    const QImage released = rendered(button);
    button.setDown(true);
    // setDown changes the state but does not emit pressed, so the signal is sent by hand.
    Q_EMIT button.pressed();
    // Checked without running the event loop: the press has to show in full at once, not ease in.
    EXPECT_DOUBLE_EQ(button.pressProgress(), 1.0);
    EXPECT_FALSE(button.castShadow().has_value());  // the shadow is gone while pressed
    const QImage pressed = rendered(button);
    const QPoint at(6, button.height() / 2);
    // The image starts out transparent, so a dimmed fill shows up as a lower alpha.
    EXPECT_LT(qAlpha(pressed.pixel(at)), qAlpha(released.pixel(at)));
    // The label stays pure white: the brightest pixel is white in both.
    const auto brightest = [](const QImage& image) {
        int best = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Grey is weighted by alpha, so only opaque white reaches 255; white at an alpha of
            // 127 scores 127.
            for (int x = 0; x < image.width(); ++x) best = std::max(best, qGray(image.pixel(x, y)) * qAlpha(image.pixel(x, y)) / 255);
        }
        return best;
    };
    EXPECT_EQ(brightest(pressed), 255);
    EXPECT_EQ(brightest(released), 255);
}

TEST_F(ButtonsTest, HoverChangesNothing) {
    kit::KitButton button(kit::ButtonStyle::quiet, "Export");
    button.resize(button.sizeHint());
    button.show();
    const QImage before = rendered(button);
    QTest::mouseMove(&button, QPoint(5, 5));
    // Sent directly as well, so the button gets an enter event whether or not the simulated mouse
    // move leads to one.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(rendered(button), before);
}

TEST_F(ButtonsTest, ClicksReachTheCaller) {
    kit::KitButton button(kit::ButtonStyle::quiet, "Copy");
    button.resize(button.sizeHint());
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// Reached with Tab, every button look draws a ring in every theme: on each
// side some pixel of it stands out at least 3:1 from what the unfocused
// button draws there (its fill, or the page behind it). A click's focus
// draws none, and the ring goes with the focus.
TEST_F(ButtonsTest, ATabFocusedButtonDrawsARingThatStandsOutInEveryTheme) {
    for (const auto mode : {kit::AppearanceMode::light, kit::AppearanceMode::cream, kit::AppearanceMode::dark}) {
        // The mode is shared by the whole process, which is why light is put back after the loops.
        kit::setCurrentAppearanceMode(mode);
        for (const auto style : {kit::ButtonStyle::signal, kit::ButtonStyle::quiet, kit::ButtonStyle::destructive,
                                 kit::ButtonStyle::icon}) {
            SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", style " +
                         std::to_string(static_cast<int>(style)));
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* before = new QLineEdit;
            auto* button = style == kit::ButtonStyle::icon ? kit::KitButton::icon("trash", 28, "Delete")
                                                           : new kit::KitButton(style, "Delete all");
            // The layout makes the window the parent of both widgets, so they are destroyed with
            // it and need no delete.
            layout->addWidget(before);
            layout->addWidget(button);
            window.show();
            window.activateWindow();
            // Keyboard focus works only in an active window, so the Tab below has to wait for
            // this.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // Drawn over the page's background, as the window shows it.
            const auto drawn = [&] {
                QImage image(button->size(), QImage::Format_ARGB32);
                image.fill(kit::Palette::canvas());
                button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                return image;
            };
            before->setFocus();
            // The reference picture, taken while the line edit has the focus.
            const QImage plain = drawn();
            QTest::keyClick(before, Qt::Key_Tab);
            ASSERT_TRUE(button->hasFocus());
            const QImage focused = drawn();
            // Fails early with a clear message when there is no ring at all; the contrast checks
            // below would only report four sides.
            ASSERT_NE(focused, plain) << "a Tab-focused button draws as an unfocused one";
            // Along the middle row and column, from each edge inwards.
            const auto standsOut = [&](QPoint from, QPoint step) {
                // Looks at up to 8 pixels, at distances 0 to 7 from the edge, and stops at the
                // image's border. A ring lying further in would not be found.
                for (QPoint at = from; QRect(QPoint(), plain.size()).contains(at) && (at - from).manhattanLength() < 8;
                     at += step) {
                    // One pixel is enough, and it is compared with the same spot on the unfocused
                    // button, so the ring may lie over the fill or over the page.
                    if (kit::contrastRatio(focused.pixelColor(at), plain.pixelColor(at)) >= 3.0) return true;
                }
                return false;
            };
            const int w = plain.width(), h = plain.height();
            EXPECT_TRUE(standsOut({0, h / 2}, {1, 0})) << "left";
            EXPECT_TRUE(standsOut({w - 1, h / 2}, {-1, 0})) << "right";
            EXPECT_TRUE(standsOut({w / 2, 0}, {0, 1})) << "top";
            EXPECT_TRUE(standsOut({w / 2, h - 1}, {0, -1})) << "bottom";

            // Shift and Tab take the focus back to the line edit, so the ring has to vanish
            // without the button being clicked.
            QTest::keyClick(button, Qt::Key_Backtab);
            ASSERT_TRUE(before->hasFocus());
            EXPECT_EQ(drawn(), plain) << "the ring stays after the focus left";
            // The button has the focus again but must look plain, so the ring depends on how the
            // focus arrived and not on hasFocus alone. Equal pictures also mean that no trace of
            // the press is left after the release.
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(button->hasFocus());
            EXPECT_EQ(drawn(), plain) << "a click's focus draws a ring";
        }
    }
    kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
}
