// The floating capsules offscreen: panel flags, placement, the status
// message's replace-and-timer rule, the live panel kept where it was dragged,
// the overlay following its state, and the cut where no compositor runs.
#include "talvero/ui/FloatingPanel.h"
#include "talvero/ui/HUDControllers.h"
#include "talvero/ui/StatusHUDView.h"
#include "talvero/ui/TranscriptOverlayView.h"

#include "DesktopCompositing.h"
#include "FitCheck.h"

#include <XvfbFixture.h>

#include "talvero/desktop/WaylandOverlays.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace std::chrono_literals;
using talvero::ManualTimerScheduler;
using talvero::pages::OverlayMode;
using talvero::pages::OverlayState;
using talvero::ui::FloatingPanel;
using talvero::ui::PanelPlacement;

class OneScreen final : public talvero::ScreenLayout {
public:
    std::vector<talvero::ScreenGeometry> screens() const override { return {screen()}; }
    std::optional<talvero::ScreenGeometry> mainScreen() const override { return screen(); }
    talvero::ScreenPoint mouseLocation() const override { return {500, 500}; }

private:
    static talvero::ScreenGeometry screen() { return {{0, 0, 1000, 800}, {0, 0, 1000, 760}}; }
};

PanelPlacement placement(bool globalPointer = true, bool composited = true) {
    return {std::make_shared<OneScreen>(), globalPointer, [composited] { return composited; }, nullptr};
}

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

TEST(HUDControllersTest, PanelsFloatWithoutTakingFocusAndOnlyTheStatusLetsClicksThrough) {
    OverlayState state;
    auto timers = std::make_shared<ManualTimerScheduler>();
    talvero::ui::RecordingHUDController recording(placement());
    talvero::ui::StatusHUDController status(placement(), timers);
    recording.show(state);
    status.show("Transcribing\u2026", state, "waveform", 2);
    for (FloatingPanel* panel : {recording.panel(), status.panel()}) {
        ASSERT_TRUE(panel);
        const auto flags = panel->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_EQ(panel->windowType(), Qt::Tool);
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(panel->isVisible());
    }
    EXPECT_EQ(recording.panel()->width(), 420);
    EXPECT_GE(recording.panel()->height(), 140);
    EXPECT_EQ(status.panel()->size(), QSize(300, 46));
    EXPECT_FALSE(recording.panel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(status.panel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(status.panel()->windowFlags().testFlag(Qt::WindowTransparentForInput));
}

TEST(HUDControllersTest, WithoutACompositorThePanelsAreCutToTheirCapsules) {
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "compositor" : "no compositor");
        OverlayState state;
        auto timers = std::make_shared<ManualTimerScheduler>();
        talvero::ui::RecordingHUDController recording(placement(true, composited));
        talvero::ui::StatusHUDController status(placement(true, composited), timers);
        recording.show(state);
        status.show("Transcribing\u2026", state, "waveform", 2);
        settle();
        for (FloatingPanel* panel : {recording.panel(), status.panel()}) {
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->composited(), composited);
            if (composited) {
                // The compositor blends the transparent corners: no cut.
                EXPECT_TRUE(panel->mask().isEmpty());
                continue;
            }
            const QRegion shape = panel->mask();
            const QRect box = panel->rect();
            for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
                EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
            }
            // Every child that paints a capsule is inside the cut at its centre.
            for (QWidget* part : panel->content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QPoint centre = part->mapTo(panel, part->rect().center());
                EXPECT_TRUE(shape.contains(centre)) << part->metaObject()->className();
            }
        }
        if (composited) continue;
        EXPECT_TRUE(status.panel()->mask().contains(QPoint(150, 23)));
        // A part that goes away leaves the cut with it.
        FloatingPanel& panel = *recording.panel();
        QWidget* controls = panel.content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).back();
        const QPoint centre = controls->mapTo(&panel, controls->rect().center());
        ASSERT_TRUE(panel.mask().contains(centre));
        controls->hide();
        settle();
        EXPECT_FALSE(panel.mask().contains(centre));
    }
}

// On a private X server: no compositor until a client owns the screen's
// compositing selection, as a compositing manager does while it runs.
TEST(DesktopCompositingTest, ACompositorIsTheOwnerOfTheScreensSelection) {
    tvtest::XvfbFixture server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    int screen = 0;
    xcb_connection_t* app = xcb_connect(server.display().c_str(), &screen);
    xcb_connection_t* compositor = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(app), 0);
    ASSERT_EQ(xcb_connection_has_error(compositor), 0);
    EXPECT_FALSE(talvero::ui::compositingManagerRuns(app, screen));

    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(compositor)).data;
    const xcb_window_t window = xcb_generate_id(compositor);
    xcb_create_window(compositor, XCB_COPY_FROM_PARENT, window, root->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(compositor, xcb_intern_atom(compositor, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(atom, nullptr);
    // A round trip on the manager's connection: its request is done before the next query.
    const auto roundTrip = [compositor] {
        std::free(xcb_get_input_focus_reply(compositor, xcb_get_input_focus(compositor), nullptr));
    };
    xcb_set_selection_owner(compositor, window, atom->atom, XCB_CURRENT_TIME);
    roundTrip();
    EXPECT_TRUE(talvero::ui::compositingManagerRuns(app, 0));
    EXPECT_FALSE(talvero::ui::compositingManagerRuns(app, 1));  // another screen's selection

    xcb_set_selection_owner(compositor, XCB_NONE, atom->atom, XCB_CURRENT_TIME);  // the manager stops
    roundTrip();
    EXPECT_FALSE(talvero::ui::compositingManagerRuns(app, 0));
    std::free(atom);
    xcb_disconnect(compositor);
    xcb_disconnect(app);
}

// On a real X server, as a window manager reads them: the panels follow the
// "No Input" model (input hint false, no WM_TAKE_FOCUS), so no manager hands
// them the keyboard (KWin activates any window that offers WM_TAKE_FOCUS,
// XWayland's too, and the user's window would lose what is typed).
TEST(FloatingPanelTest, OnX11ThePanelsNeverAskForTheKeyboard) {
    tvtest::XvfbFixture server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    QProcess panels;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(server.display()));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("WAYLAND_DISPLAY");
    // The helper's end is checked for a crash; libdbus (Qt's accessibility bus) keeps a few bytes at exit.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    panels.setProcessEnvironment(environment);
    panels.start(TV_FLOATING_PANEL_WINDOWS);
    ASSERT_TRUE(panels.waitForStarted(30000));
    QByteArray printed;
    const bool shown = QTest::qWaitFor(
        [&] {
            panels.waitForReadyRead(50);
            printed += panels.readAllStandardOutput();
            return printed.count("panel ") == 2 && printed.endsWith("\n");
        },
        60000);
    ASSERT_TRUE(shown) << printed.toStdString();

    xcb_connection_t* manager = xcb_connect(server.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(manager), 0);
    const auto atom = [manager](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            manager, xcb_intern_atom(manager, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return value;
    };
    const auto values = [manager](xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(manager, xcb_get_property(manager, 0, window, name, type, 0, 64), nullptr);
        std::vector<std::uint32_t> all;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            all.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return all;
    };
    for (const QByteArray& line : printed.trimmed().split('\n')) {
        SCOPED_TRACE(line.toStdString());
        const auto window = static_cast<xcb_window_t>(line.mid(6).toULongLong());
        const auto hints = values(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
        ASSERT_GE(hints.size(), 2u);
        EXPECT_TRUE(hints[0] & 1u);  // the input field is given...
        EXPECT_EQ(hints[1], 0u);     // ... and says no
        const auto protocols = values(window, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM);
        EXPECT_EQ(std::count(protocols.begin(), protocols.end(), atom("WM_TAKE_FOCUS")), 0);
        EXPECT_EQ(std::count(protocols.begin(), protocols.end(), atom("WM_DELETE_WINDOW")), 1);  // the rest kept
    }
    xcb_disconnect(manager);
    panels.closeWriteChannel();
    EXPECT_TRUE(panels.waitForFinished(30000));
    EXPECT_EQ(panels.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panels.exitCode(), 0) << panels.readAllStandardError().toStdString();
}

// Overlay surfaces that record what they are given, and a pointer the test moves.
class RecordingSurface final : public talvero::desktop::OverlaySurface {
public:
    void show(const std::uint32_t* pixels, int stride) override {
        QImage frame(reinterpret_cast<const uchar*>(pixels), width, height, stride, QImage::Format_ARGB32_Premultiplied);
        frames.push_back(frame.copy());
    }
    void moveTo(int x, int y) override { at = QPoint(x, y); }
    bool isShown() const override { return !frames.empty(); }
    int width = 0;
    int height = 0;
    bool passesClicks = false;
    QPoint at;
    std::vector<QImage> frames;
};

class RecordingOverlays final : public talvero::desktop::WaylandOverlays {
public:
    std::unique_ptr<talvero::desktop::OverlaySurface> makeSurface(int width, int height, int x, int y,
                                                                  bool passesClicks) override {
        auto surface = std::make_unique<RecordingSurface>();
        surface->width = width;
        surface->height = height;
        surface->at = QPoint(x, y);
        surface->passesClicks = passesClicks;
        made.push_back(surface.get());
        return surface;
    }
    std::vector<RecordingSurface*> made;  // alive while their panels are
};

// Where the layer shell is offered, a panel is no window of its own: it draws
// into its overlay surface (again when it changes), follows its moves, and
// its widgets get the clicks the surface gets.
TEST(FloatingPanelTest, OnAnOverlayThePanelDrawsIntoItAndItsWidgetsTakeItsClicks) {
    auto overlays = std::make_shared<RecordingOverlays>();
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(content);
    auto* button = new QPushButton("Stop", content);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto* panel = new FloatingPanel(content, QSize(420, 140), false, true, overlays);
    ASSERT_TRUE(panel->onOverlay());
    ASSERT_EQ(overlays->made.size(), 1u);
    RecordingSurface& surface = *overlays->made.front();
    EXPECT_EQ(QSize(surface.width, surface.height), QSize(420, 140));
    EXPECT_FALSE(surface.passesClicks);

    panel->move(300, 600);
    panel->show();
    settle();
    EXPECT_TRUE(panel->testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_EQ(surface.at, QPoint(300, 600));
    ASSERT_FALSE(surface.frames.empty());
    const QImage& frame = surface.frames.back();
    EXPECT_EQ(frame.size(), QSize(420, 140));
    EXPECT_EQ(qAlpha(frame.pixel(button->geometry().center())), 255);  // the button is drawn

    // A change is drawn again; an unchanged panel is not sent twice.
    const std::size_t before = surface.frames.size();
    button->setText("Stopping the recording now");
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface.frames.size() > before; }, 5000));
    const std::size_t changed = surface.frames.size();
    QTest::qWait(150);
    EXPECT_EQ(surface.frames.size(), changed);

    // A click on the surface where the button is.
    using Kind = talvero::desktop::OverlaySurface::Pointer::Kind;
    const QPointF center = button->geometry().center();
    surface.onPointer({Kind::enter, center.x(), center.y(), true});
    surface.onPointer({Kind::press, center.x(), center.y(), true});
    surface.onPointer({Kind::release, center.x(), center.y(), true});
    EXPECT_EQ(clicks, 1);
    // Pressed on it and let go elsewhere: no click.
    surface.onPointer({Kind::press, center.x(), center.y(), true});
    surface.onPointer({Kind::motion, 2, 2, true});
    surface.onPointer({Kind::release, 2, 2, true});
    EXPECT_EQ(clicks, 1);

    panel->move(10, 20);
    EXPECT_EQ(surface.at, QPoint(10, 20));
    delete panel;

    // The status panel lets clicks through: so does its surface.
    auto* status = new FloatingPanel(new QWidget, QSize(300, 46), true, true, overlays);
    ASSERT_EQ(overlays->made.size(), 2u);
    EXPECT_TRUE(overlays->made.back()->passesClicks);
    delete status;
    // Without the layer shell: a window of its own.
    FloatingPanel window(new QWidget, QSize(300, 46), true, true, nullptr);
    EXPECT_FALSE(window.onOverlay());
    EXPECT_FALSE(window.testAttribute(Qt::WA_DontShowOnScreen));
}

TEST(HUDControllersTest, TheSettingPlacesThePanels) {
    struct Case {
        const char* setting;
        bool globalPointer;
        int top;     // where the panel's top goes, or -1:
        int bottom;  // where its bottom goes
    };
    // Screen 1000 × 800, visible to 760, mouse at (500, 500), margin 24; the
    // panel is 420 wide.
    const Case cases[] = {
        {"top", true, 24, -1},        {"bottom", true, -1, 736},    {"cursor", true, -1, 476},
        {"", true, -1, 476},          {"Top", true, -1, 476},       {"anything", true, -1, 476},
        {"cursor", false, -1, 736},  // no pointer position: as bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        OverlayState state;
        state.capsulePositionRaw = std::string(c.setting);
        talvero::ui::RecordingHUDController recording(placement(c.globalPointer));
        recording.show(state);
        const QRect box = recording.panel()->geometry();
        EXPECT_EQ(box.x(), 290);
        if (c.top >= 0) {
            EXPECT_EQ(box.y(), c.top);
        } else {
            EXPECT_EQ(box.y() + box.height(), c.bottom);
        }
    }
}

// The longest transcript the capsule shows is three lines; they show whole,
// with and without a compositor, whatever height the system font has.
TEST(HUDControllersTest, TheCapsuleShowsThreeLinesOfTranscriptWhole) {
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "compositor" : "no compositor");
        OverlayState state;
        std::string words;
        for (int i = 0; i < 80; ++i) words += "review ";
        state.dictationPreview = words;
        talvero::ui::RecordingHUDController recording(placement(true, composited));
        recording.show(state);
        settle();
        const auto problems = uitest::fitProblems(*recording.panel());
        EXPECT_TRUE(problems.empty()) << problems.size() << " cut, first: " << problems.front();
    }
}

TEST(HUDControllersTest, ANewStatusReplacesTheOldAndRestartsTheFullTime) {
    OverlayState state;
    auto timers = std::make_shared<ManualTimerScheduler>();
    talvero::ui::StatusHUDController status(placement(), timers);
    status.show("Transcribing\u2026", state, "waveform", 2);
    QPointer<FloatingPanel> first = status.panel();
    timers->advance(1500ms);
    status.show("Transcription failed", state, "exclamationmark.triangle", 2);
    settle();
    EXPECT_TRUE(first.isNull());  // ordered out and released
    ASSERT_TRUE(status.panel());
    const auto* view = qobject_cast<talvero::ui::StatusHUDView*>(status.panel()->content());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text(), "Transcription failed");
    EXPECT_EQ(view->symbol(), "exclamationmark.triangle");
    EXPECT_EQ(timers->activeCount(), 1u);  // the first timer is gone

    timers->advance(1000ms);  // past the first message's end: the second stays
    EXPECT_TRUE(status.panel());
    timers->advance(1001ms);
    EXPECT_FALSE(status.panel());
    EXPECT_EQ(timers->activeCount(), 0u);

    status.hide();  // nothing up: harmless, twice too
    status.hide();
    status.show("Odd", state, "xmark", -1);  // a time no caller gives hides at once
    timers->advance(0ms);
    EXPECT_FALSE(status.panel());
}

TEST(HUDControllersTest, LiveShowKeepsTheDraggedPanelAndRecordingShowReplacesIt) {
    OverlayState state;
    state.capsulePositionRaw = std::string("top");
    talvero::ui::LiveHUDController live(placement());
    live.show(state);
    FloatingPanel* panel = live.panel();
    panel->move(40, 50);  // dragged
    live.show(state);
    EXPECT_EQ(live.panel(), panel);
    EXPECT_EQ(panel->pos(), QPoint(40, 50));
    live.hide();
    EXPECT_FALSE(live.panel());
    live.show(state);  // a new panel: placed from the setting again
    EXPECT_EQ(live.panel()->pos(), QPoint(290, 24));

    talvero::ui::RecordingHUDController recording(placement());
    recording.show(state);
    QPointer<FloatingPanel> old = recording.panel();
    old->move(40, 50);
    recording.show(state);
    settle();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(recording.panel()->pos(), QPoint(290, 24));
}

TEST(TranscriptOverlayViewTest, FollowsTheStateAndCallsItsOperations) {
    OverlayState state;
    std::vector<std::string> calls;
    state.cancelDictation = [&] { calls.push_back("cancel"); };
    state.stopRecording = [&] { calls.push_back("stop"); };
    state.undoLiveInsertionAndStop = [&] { calls.push_back("undo and stop"); };
    state.stopLiveListening = [&] { calls.push_back("stop live"); };

    talvero::ui::TranscriptOverlayView dictation(OverlayMode::dictation, state);
    EXPECT_EQ(dictation.title(), "LIVE TRANSCRIPT");
    EXPECT_EQ(dictation.elapsed(), "0:00");
    state.elapsed = 61.0;
    state.dictationPreview = std::string(200, 'w');
    EXPECT_EQ(dictation.elapsed(), "1:01");
    EXPECT_EQ(dictation.shownText(), QString(QChar(0x2026)) + QString(170, 'w'));
    EXPECT_EQ(dictation.cancelButton()->toolTip(), "Cancel without pasting");
    EXPECT_EQ(dictation.stopButton()->toolTip(), "Stop and paste");
    dictation.cancelButton()->click();
    dictation.stopButton()->click();
    EXPECT_EQ(calls, std::vector<std::string>{"cancel"});  // the stop runs after the click returns
    QApplication::processEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel", "stop"}));

    calls.clear();
    talvero::ui::TranscriptOverlayView live(OverlayMode::live, state);
    state.livePreview = std::string("typed so far");
    state.liveLevels = std::vector<float>{0.9f, 0.8f};
    EXPECT_EQ(live.title(), "LIVE");
    EXPECT_EQ(live.shownText(), "typed so far");
    state.liveAudioPaused = true;
    EXPECT_EQ(live.title(), "PAUSED");
    EXPECT_EQ(live.shownText(), "Paused while other audio plays.");
    EXPECT_EQ(live.meterLevels(), talvero::pages::restingLevels());
    live.cancelButton()->click();
    live.stopButton()->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"undo and stop", "stop live"}));
}

}  // namespace
