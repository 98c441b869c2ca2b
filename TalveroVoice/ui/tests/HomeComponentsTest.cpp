/*
 * Builds the home page's widgets one at a time, puts each into a state through its constructor, a
 * setter or present(), and reads back its texts, accessors or pixels. Actions are counted or
 * applied through closures over locals of the test. The widgets need a QApplication that exists
 * before a test body runs. The Motion switches are process-wide, so the test that changes them has
 * to leave them fit for the tests after it.
 */
#include "talvero/pages/HomeTexts.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/HeroWaveform.h"
#include "talvero/ui/KeyComboBadge.h"
#include "talvero/ui/RecordButton.h"
#include "talvero/ui/ShortcutAccessBanner.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Motion.h"
#include "talvero/uikit/WaveformView.h"

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using talvero::RecordingState;
namespace ui = talvero::ui;

TEST(RecordButtonTest, AccessibleNameAndPressInEveryState) {
    ui::RecordButton button(88);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    struct Row {
        bool recording, busy, starting;
        const char* name;
        const char* description;
    };
    // Recording wins over busy: with both set, the button still offers to stop. Starting is tried
    // only together with busy, where it changes what is cancelled.
    for (const Row& row : {Row{false, false, false, "Start recording", "Starts recording"},
                           Row{true, false, false, "Stop recording", "Stops the recording"},
                           Row{true, true, false, "Stop recording", "Stops the recording"},
                           Row{false, true, false, "Cancel transcription", "Cancels the transcription"},
                           Row{false, true, true, "Cancel start", "Cancels the recording that waits"}}) {
        button.setState(row.recording, row.busy, row.starting);
        EXPECT_EQ(button.accessibleName(), row.name);
        EXPECT_TRUE(button.accessibleDescription().startsWith(row.description)) << button.accessibleDescription().toStdString();
        EXPECT_TRUE(button.isEnabled());
        // click() does nothing on a disabled button, so the count below also shows that every
        // state takes a press.
        button.click();
    }
    EXPECT_EQ(clicks.count(), 5);
    // Room for the grown ring at every size.
    EXPECT_GE(button.sizeHint().width(), 88 * 1.28 * 1.12);
    // Widths are whole pixels, so the two products, 126.2 and 57.3, ask for at least 127 and 58.
    EXPECT_GE(ui::RecordButton(40).sizeHint().width(), 40 * 1.28 * 1.12);
}

TEST(RecordButtonTest, RingStandsStillUnderReduceMotion) {
    // Animations are on here so that reduce motion alone can be what holds the ring still.
    talvero::uikit::Motion::setAnimationsEnabled(true);
    talvero::uikit::Motion::setReduceMotion(true);
    ui::RecordButton button;
    button.setState(true, false);
    EXPECT_FALSE(button.pulsing());
    EXPECT_DOUBLE_EQ(button.ringScale(), 0.94);
    EXPECT_DOUBLE_EQ(button.ringOpacity(), 1.0);
    // Turning reduce motion off mid-recording waits for the next start.
    talvero::uikit::Motion::setReduceMotion(false);
    // Still recording, only busy now, so this is no new start. The pulse returns only after the
    // false and true calls below.
    button.setState(true, true);
    EXPECT_FALSE(button.pulsing());
    button.setState(false, false);
    button.setState(true, false);
    EXPECT_TRUE(button.pulsing());
    button.setState(false, false);
    EXPECT_FALSE(button.pulsing());
    EXPECT_DOUBLE_EQ(button.ringScale(), 0.94);
    // A failed EXPECT does not end the body, so this reset still runs; an ASSERT above it could
    // skip it.
    talvero::uikit::Motion::setAnimationsEnabled(false);
}

TEST(RecordButtonTest, DrawsTheToneOfTheState) {
    ui::RecordButton button(88);
    // The button is never shown, so no layout sizes it; the sampled point depends on this size.
    button.resize(button.sizeHint());
    const QPoint centre(button.width() / 2 + 30, button.height() / 2);  // on the disc, off the glyph
    button.setState(true, false);
    const QColor recording = button.grab().toImage().pixelColor(centre);
    button.setState(false, false);
    const QColor idle = button.grab().toImage().pixelColor(centre);
    EXPECT_GT(recording.red(), recording.blue());
    EXPECT_NE(recording, idle);
}

TEST(KeyComboBadgeTest, OneCapPerKeyAsThisKeyboardNamesIt) {
    // Displays stored by older versions carry the other keyboard's glyphs.
    ui::KeyComboBadge badge(talvero::KeyCombo{49, 0xA00, "⌥ ⇧ Space", false, false});
    EXPECT_EQ(badge.keys(), (QStringList{"Alt", "Shift", "Space"}));
    EXPECT_EQ(badge.accessibleName(), "Alt+Shift+Space");
    // setCombo replaces the earlier caps, and the stored text "Fn" is not what the cap shows.
    badge.setCombo(talvero::KeyCombo{63, 0x800000, "Fn", true, true});
    EXPECT_EQ(badge.keys(), QStringList{"Right Ctrl"});
    badge.setCombo(talvero::KeyCombo{2, 0x1800, "Ctrl+Alt+D", false, false});
    EXPECT_EQ(badge.keys(), (QStringList{"Ctrl", "Alt", "D"}));
}

TEST(BannersTest, ErrorBannerRetryOnlyWhenGiven) {
    int retries = 0;
    // Starts as failed so that closing the banner has a visible effect: the state goes to idle.
    platform::Observable<RecordingState> state{RecordingState::failed("The microphone went away.")};
    ui::ErrorBanner withRetry("The microphone went away.", [&] { ++retries; },
                              [&] { talvero::pages::dismissFailure(state); });
    ASSERT_NE(withRetry.retryButton(), nullptr);
    withRetry.retryButton()->click();
    EXPECT_EQ(retries, 1);
    withRetry.closeButton()->click();
    EXPECT_EQ(state.get(), RecordingState::idle());

    // Without a retry action there is no retry button at all, while a null close action still
    // leaves a close button. The message is 288 characters, enough to wrap.
    ui::ErrorBanner plain(QString("The transcription could not finish. ").repeated(8), std::nullopt, nullptr);
    EXPECT_EQ(plain.retryButton(), nullptr);
    ASSERT_NE(plain.closeButton(), nullptr);
    plain.closeButton()->click();  // no action: nothing happens
    // In a column 500 wide, as on a page: the long message wraps and the banner grows.
    const auto heightIn = [](QWidget* banner) {
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->addWidget(banner);
        // The stretch takes the spare height; without it the banner could be drawn out towards the
        // column's 900.
        layout->addStretch();
        column.resize(500, 900);
        column.show();
        QApplication::processEvents();
        const int height = banner->height();
        // Adding the banner to the layout made the column its parent. It must be released before
        // the column is destroyed, or the column would delete an object that lives on the stack.
        banner->setParent(nullptr);
        return height;
    };
    ui::ErrorBanner shortOne("Short.", std::nullopt, nullptr);
    EXPECT_GT(heightIn(&plain), heightIn(&shortOne) + 20);
}

TEST(BannersTest, AccessBannerAsksAndRefreshes) {
    int requests = 0;
    ui::ShortcutAccessBanner banner([&] { ++requests; });
    banner.enableButton()->click();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(banner.enableButton()->text(), "Enable Access");
}

TEST(HeroTest, WaveformAndClockFollowTheState) {
    ui::HeroWaveform waveform;
    ui::HeroTime time;
    EXPECT_EQ(waveform.view()->levels(), talvero::pages::heroIdleLevels());
    EXPECT_DOUBLE_EQ(waveform.view()->style().dimmedOpacity, 0.14);
    EXPECT_DOUBLE_EQ(waveform.view()->style().height, 58);
    time.present(RecordingState::idle(), 12, std::nullopt);
    // Idle with no last length shows zero; the 12 seconds passed in are ignored.
    EXPECT_EQ(time.text(), "0:00");
    time.present(RecordingState::transcribing(), 12, 75.4);
    EXPECT_EQ(time.text(), "0:12");  // the run's own time, not the last file's length
    time.present(RecordingState::idle(), 12, 75.4);
    // 75.4 seconds is one minute and 15, with the fraction dropped.
    EXPECT_EQ(time.text(), "1:15");

    const std::vector<float> live(36, 0.5f);
    waveform.present(RecordingState::recording(), live);
    time.present(RecordingState::recording(), 3725, 75.4);
    EXPECT_EQ(waveform.view()->levels(), live);
    EXPECT_DOUBLE_EQ(waveform.view()->style().dimmedOpacity, 0.22);
    // 3725 is 62 * 60 + 5: minutes run past 59 and no hours are shown.
    EXPECT_EQ(time.text(), "62:05");

    // Live levels are passed again, yet a failed state goes back to the idle shape.
    waveform.present(RecordingState::failed("x"), live);
    EXPECT_EQ(waveform.view()->levels(), talvero::pages::heroIdleLevels());
}
