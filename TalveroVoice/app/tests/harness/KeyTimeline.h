#pragma once
// A user's hands around the end of a dictation, drawn from a seed: the
// shortcut's keys let go in any order with gaps of up to 300 ms (pressed
// again first in toggle mode), a lock key and another key pressed, held and
// let go at moments from the stop to after the text began to arrive (the
// lock key also once some of its characters arrived). Played on a thread of
// its own, so the test's main thread goes on watching.
#include "UserKey.h"

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

// When a key's moment is counted from.
enum class Anchor {
    stop,         // the user begins to end the dictation
    textArrives,  // the first character arrived in the field, or the dictation ended without one
    typedSoFar,   // `characters` of the text arrived, or the dictation ended first
};

struct TimedKey {
    int key = 0;  // evdev code
    bool down = false;
    Anchor anchor = Anchor::stop;
    std::chrono::milliseconds at{0};  // after the anchor
    std::size_t characters = 0;       // with Anchor::typedSoFar
    bool anotherProgram = false;      // sent by another program that sends keys (not the user's keyboard)
};

// What the hands may do.
struct TimelineKeys {
    std::vector<int> shortcut;   // the dictation key: modifiers first, the letter last
    DictationMode mode = DictationMode::hold;
    std::vector<int> lockKeys;   // one of these may be pressed and let go (a full tap toggles its lock)
    std::vector<int> otherKeys;  // one of these may be pressed and let go among the typing
    // The characters of the dictated text: where not 0, the lock key may
    // also come down once 0 to all but one of them arrived, held 50 to 500 ms.
    std::size_t textLength = 0;
    // The other key may also come from another program that sends keys
    // (an on-screen keyboard, a remote desktop), at any moment from the stop
    // to after the text arrived, among its characters too.
    bool otherKeyFromAnotherProgram = false;
};

struct Timeline {
    std::vector<TimedKey> keys;
    std::optional<int> lockKey;  // the lock key tapped, if any
    // "Ctrl up +120 ms, K up +300 ms; Caps Lock down at the text +40 ms, ...": for failure messages.
    std::string describe() const;
};

Timeline drawTimeline(const TimelineKeys& what, std::mt19937& random);

class TimelinePlayer {
public:
    // Starts at once (that is the stop). `key` sends a key (any thread);
    // `arrived` tells whether the text began to arrive, `typed` how many of
    // its characters arrived (any thread; needed by Anchor::typedSoFar), and
    // `ended` whether the dictation ended. `anotherProgramKey` sends the
    // keys of another program (else `key` does).
    TimelinePlayer(const Timeline& timeline, std::function<void(int, bool)> key, std::function<bool()> arrived,
                   std::function<std::size_t()> typed = {}, std::function<bool()> ended = {},
                   std::function<void(int, bool)> anotherProgramKey = {});
    // Waits for every key to be sent.
    ~TimelinePlayer();
    TimelinePlayer(const TimelinePlayer&) = delete;
    TimelinePlayer& operator=(const TimelinePlayer&) = delete;

    // Waits for every key to be sent.
    void join();

private:
    std::jthread thread_;
};

// A keyboard the timelines meet, and the text a vocabulary entry types for
// `kTimelineWord`: capitals, digits and the layout's own letters, two chunks.
struct TimelineLayout {
    const char* name;
    const char* layouts;  // as setxkbmap and KWin take them
    unsigned int groups;  // one of them active
    const char* text;
    // The text has letters Caps Lock turns into others of no key (é, ß):
    // typed under it, Caps Lock is lifted for them.
    bool liftedUnderCapsLock;
};
inline constexpr const char* kTimelineWord = "qx";
// US, German, French, and US and German (either active).
const std::vector<TimelineLayout>& timelineLayouts();

// The seed and counts of a test's timelines, from the environment: the
// seed TV_TIMELINE_SEED (else a fresh one, printed), TV_TIMELINE_RUNS
// application starts (default 2) of TV_TIMELINES timelines each (default 3).
struct TimelineRuns {
    TimelineRuns();
    // A number from `low` to `high`, both included.
    int draw(int low, int high);
    template <typename T>
    const T& pick(const std::vector<T>& from) {
        return from[static_cast<std::size_t>(draw(0, static_cast<int>(from.size()) - 1))];
    }

    unsigned long seed;
    unsigned long runs;
    unsigned long perRun;
    std::mt19937 random;
};

// How many timelines a test met and how many were typed, printed as it
// ends, also where a failure ended it early (the last one met failed then).
struct TimelineTally {
    TimelineTally() = default;
    TimelineTally(const TimelineTally&) = delete;
    TimelineTally& operator=(const TimelineTally&) = delete;
    ~TimelineTally();
    int met = 0;
    int typed = 0;
};

// How many characters (code points) the UTF-8 text holds.
std::size_t codePoints(const std::string& utf8);

// A seed or count from the environment, else `fallback`.
unsigned long environmentNumber(const char* name, unsigned long fallback);

}  // namespace apptest
