// Desktop services against a private X server: typing 1,000 characters
// (some missing from the layout, typed through a borrowed key) measured
// against the floor of 6 ms per 18-unit chunk, and the latency from an XTest
// key press to the shortcut manager's onPress through the Qt event loop.
#include <benchmark/benchmark.h>

#include "talvero/HotkeyManager.h"
#include "talvero/TextInsertion.h"
#include "talvero/desktop/DesktopBackends.h"
#include "talvero/desktop/QtTimerScheduler.h"
#include "talvero/desktop/X11HotkeyBackend.h"

#include "platform/desktop/GlobalKeys.h"
#include "platform/desktop/KeyTyper.h"

#include <XvfbFixture.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "KeyReceiver.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

tvtest::XvfbFixture& server() {
    static tvtest::XvfbFixture fixture;
    return fixture;
}

// Keeps text in memory, so no real clipboard is touched. A snapshot is always empty and writing
// one back does nothing, so a caller cannot restore earlier contents through it.
class MemoryClipboard final : public talvero::Clipboard {
public:
    std::optional<talvero::ClipboardSnapshot> snapshot() override { return std::nullopt; }
    bool writeText(const std::string& text) override {
        text_ = text;
        return true;
    }
    std::optional<std::string> readText() override { return text_; }
    void write(const talvero::ClipboardSnapshot&) override {}

private:
    std::string text_;
};

// Grants access but reports the focused element as unknown and no selection, so the inserter gets
// no details about the target from this side.
class TrustedUnknownFocus final : public talvero::Accessibility {
public:
    bool isTrusted() override { return true; }
    talvero::FocusedElement focusedElement() override { return talvero::FocusedElement::unknown; }
    std::optional<std::string> selectedText() override { return std::nullopt; }
};

// 1,000 characters: sentences with accents, ß, € and an emoji; under the US
// layout the accented letters, ß, € and the emoji go through borrowed keys.
std::string thousandCharacters() {
    const std::string sentence = "Gr\u00FC\u00DFe, caf\u00E9 \u20AC5 \U0001F600 ok. ";  // 20 characters
    std::string text;
    for (int i = 0; i < 50; ++i) text += sentence;
    return text;
}

void BM_TypeThousandCharacters(benchmark::State& state) {
    if (!server().ready()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    desktoptest::KeyReceiver receiver(server().display());
    std::shared_ptr<platform::desktop::KeyTyper> typer = platform::desktop::makeX11KeyTyper(server().display());
    const std::string text = thousandCharacters();
    // The inserter's own splitting supplies the count, so the floor follows the real chunks
    // instead of an estimate from the text length.
    const auto chunks = talvero::TextInserter::typingChunks(text).size();
    talvero::TextInserter inserter({typer, std::make_shared<MemoryClipboard>(),
                                    std::make_shared<TrustedUnknownFocus>(),
                                    // The X server is asked before each chunk whether the window still has the keyboard.
                                    [] {
                                        return talvero::desktop::frontmostApplication(
                                            talvero::desktop::DesktopKind::x11, server().display());
                                    },
                                    std::make_shared<talvero::ManualTimerScheduler>(),
                                    [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }});
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto outcome = inserter.insertText(text, false, false, std::nullopt).outcome;
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (outcome != talvero::InsertionOutcome::inserted) state.SkipWithError("not typed");
    }
    const double floor = static_cast<double>(chunks) * 0.006;
    state.counters["chunks"] = static_cast<double>(chunks);
    // With 60 chunks the floor is 0.36 s, so a mean of 0.45 s per insertion gives 1.25; a value of
    // 1 would mean no cost beyond the pauses.
    state.counters["time_over_floor"] = seconds / static_cast<double>(state.iterations()) / floor;
}
BENCHMARK(BM_TypeThousandCharacters)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ShortcutPressToOnPress(benchmark::State& state) {
    if (!server().ready()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    auto keys = platform::desktop::makeX11GlobalKeys(server().display());
    auto backend = std::make_shared<talvero::desktop::X11HotkeyBackend>(std::move(keys), [] { return true; });
    auto timers = std::make_shared<talvero::desktop::QtTimerScheduler>();
    talvero::HotkeyManager manager(backend, backend, timers);
    // The manager has to be connected as receiver before any key is sent, or the press would not
    // reach onPress.
    backend->setReceiver(&manager);
    QEventLoop loop;
    bool pressed = false;
    manager.onPress = [&](talvero::ShortcutAction) {
        pressed = true;
        loop.quit();
    };
    manager.registerAll({});  // Alt-Shift-C for cleanupSelection among them
    Display* other = XOpenDisplay(server().display().c_str());
    const auto key = [other](int evdev, bool down) {
        // X keycodes are the evdev codes plus 8, so C, evdev 46, is sent as 54.
        XTestFakeKeyEvent(other, static_cast<unsigned>(evdev + 8), down ? True : False, CurrentTime);
        XFlush(other);
    };
    std::vector<double> latencies;
    for (auto _ : state) {
        pressed = false;
        key(56, true);  // Left Alt
        key(42, true);  // Left Shift
        // Waits until the server has handled both modifiers, so the clock covers the press of C
        // alone and C arrives with Alt and Shift already down.
        XSync(other, False);
        const auto start = Clock::now();
        key(46, true);  // C
        // Quitting a loop that is not running has no effect, so if the callback has already fired,
        // entering the loop would wait for a quit that is over.
        if (!pressed) loop.exec();
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // The keys are released in reverse order and outside the recorded latency. The benchmark's
        // own time per iteration does include the releases and the sleep below, so median_ms is
        // the figure to read.
        key(46, false);
        key(42, false);
        key(56, false);
        XSync(other, False);
        // Let the release arrive before the next press.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCoreApplication::processEvents();
    }
    XCloseDisplay(other);
    std::sort(latencies.begin(), latencies.end());
    // With 101 iterations the sorted index is 50, the exact middle, with 50 values on either side.
    // One slow wake-up therefore hardly moves the result.
    state.counters["median_ms"] = latencies[latencies.size() / 2];
}
BENCHMARK(BM_ShortcutPressToOnPress)->Iterations(101)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt event loops need an application object, so this program has its own main instead of the
    // library's macro. The object keeps references to argc and argv, which must stay valid while
    // it lives.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
