/*
 * Turns a random generator into key events around the end of a dictation, then replays them in
 * real time. drawTimeline lists the events, each an offset from an anchor, and TimelinePlayer
 * copies that list to its own thread, where it notes when each anchor is reached and sends what is
 * due. List order matters between the two: the player holds a key's later event behind its earlier
 * one. TimelineRuns supplies the generator and prints its seed, so a failing draw can be repeated.
 */
#include "KeyTimeline.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace apptest {

namespace {

using namespace std::chrono_literals;

// A key outside the table still gets a readable name from its code: 30 becomes "key 30".
std::string keyName(int key) {
    static const std::map<int, std::string> names = {
        {KEY_LEFTCTRL, "Ctrl"},   {KEY_RIGHTCTRL, "Right Ctrl"}, {KEY_LEFTALT, "Alt"},   {KEY_LEFTSHIFT, "Shift"},
        {KEY_RIGHTSHIFT, "Right Shift"}, {KEY_LEFTMETA, "Super"}, {KEY_CAPSLOCK, "Caps Lock"},
        {KEY_NUMLOCK, "Num Lock"}, {KEY_F9, "F9"}, {KEY_K, "K"}, {KEY_D, "D"}, {KEY_J, "J"}};
    const auto found = names.find(key);
    return found != names.end() ? found->second : "key " + std::to_string(key);
}

// Both ends are included and `low` must not exceed `high`, so callers that draw an index up to
// size - 1 first check that there is something to pick.
int draw(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// A key pressed and let go at a moment drawn from the stop (`stopAt` after
// it) to after the text arrived.
void addTap(Timeline& timeline, int key, std::mt19937& random, int longestHoldMs,
            std::chrono::milliseconds stopAt = std::chrono::milliseconds(0)) {
    // `stopAt` shifts only taps counted from the stop. With stopAt 60, a draw of 200 and a hold of
    // 100, the press is due at stop +260 ms and the release at +360 ms.
    const Anchor anchor = draw(random, 0, 1) ? Anchor::stop : Anchor::textArrives;
    const auto at = anchor == Anchor::stop ? stopAt + std::chrono::milliseconds(draw(random, 0, 1500))
                                           : std::chrono::milliseconds(draw(random, 0, 250));
    const auto held = std::chrono::milliseconds(draw(random, 0, longestHoldMs));
    // Exactly two events, press before release: the player relies on that order, and drawTimeline
    // marks the last two entries after calling this.
    timeline.keys.push_back({key, true, anchor, at});
    timeline.keys.push_back({key, false, anchor, at + held});
}

}  // namespace

Timeline drawTimeline(const TimelineKeys& what, std::mt19937& random) {
    Timeline timeline;
    std::chrono::milliseconds at{0};
    // In hold mode no presses are listed and `at` stays 0, so the first release falls on the stop
    // itself.
    if (what.mode == DictationMode::toggle) {
        // Pressed again, a few milliseconds apart, as fingers come down.
        for (const int key : what.shortcut) {
            timeline.keys.push_back({key, true, Anchor::stop, at});
            // Also added after the last key: gaps of 10, 20 and 15 put three presses at 0, 10 and
            // 30 ms, and the releases start at 45 ms.
            at += std::chrono::milliseconds(draw(random, 5, 40));
        }
    }
    // Once the shortcut is down: another program's modifier held as the
    // shortcut goes down makes it another combination.
    const std::chrono::milliseconds shortcutDown = at;
    // Let go in any order (the letter first, last or between), 0 to 300 ms apart.
    std::vector<int> order = what.shortcut;
    std::shuffle(order.begin(), order.end(), random);
    for (const int key : order) {
        timeline.keys.push_back({key, false, Anchor::stop, at});
        at += std::chrono::milliseconds(draw(random, 0, 300));
    }
    // Two times in three. Skipped draws consume no random numbers, so a seed repeats a timeline
    // only with the same TimelineKeys.
    if (!what.lockKeys.empty() && draw(random, 0, 2) > 0) {
        const int lock = what.lockKeys[static_cast<std::size_t>(draw(random, 0, static_cast<int>(what.lockKeys.size()) - 1))];
        if (what.textLength > 0 && draw(random, 0, 1)) {
            // Among the typing: after some of the characters arrived.
            const auto characters = static_cast<std::size_t>(draw(random, 0, static_cast<int>(what.textLength) - 1));
            const auto held = std::chrono::milliseconds(draw(random, 50, 500));
            // Press and release name the same character count, so both are timed from one instant
            // and `held` is the true gap. A count of 0 is reached on the player's first pass.
            timeline.keys.push_back({lock, true, Anchor::typedSoFar, 0ms, characters});
            timeline.keys.push_back({lock, false, Anchor::typedSoFar, held, characters});
        } else {
            addTap(timeline, lock, random, 700);
        }
        timeline.lockKey = lock;
    }
    if (!what.otherKeys.empty() && draw(random, 0, 1)) {
        const int other = what.otherKeys[static_cast<std::size_t>(draw(random, 0, static_cast<int>(what.otherKeys.size()) - 1))];
        if (what.otherKeyFromAnotherProgram && draw(random, 0, 1)) {
            // Needs two characters, as the count is drawn from 1 to textLength - 1.
            if (what.textLength > 1 && draw(random, 0, 2) == 0) {
                // Among the characters, once the first arrived.
                const auto characters = static_cast<std::size_t>(draw(random, 1, static_cast<int>(what.textLength) - 1));
                const auto held = std::chrono::milliseconds(draw(random, 0, 400));
                timeline.keys.push_back({other, true, Anchor::typedSoFar, 0ms, characters});
                timeline.keys.push_back({other, false, Anchor::typedSoFar, held, characters});
            } else {
                addTap(timeline, other, random, 400, shortcutDown);
            }
            // Either branch above has just appended one press and one release, so the last two
            // entries are this key's.
            timeline.keys[timeline.keys.size() - 2].anotherProgram = true;
            timeline.keys.back().anotherProgram = true;
        } else {
            // Without `stopAt`, the user's own key may come down while the shortcut is still being
            // pressed.
            addTap(timeline, other, random, 400);
        }
    }
    return timeline;
}

// Follows list order, not time order, as in "Ctrl up at the stop +0 ms, K up at the stop +120 ms".
std::string Timeline::describe() const {
    std::string text;
    for (const TimedKey& key : keys) {
        if (!text.empty()) text += ", ";
        const std::string anchor = key.anchor == Anchor::stop          ? " at the stop +"
                                   : key.anchor == Anchor::textArrives ? " at the text +"
                                                                       : " at character " +
                                                                             std::to_string(key.characters) + " +";
        text += keyName(key.key) + (key.anotherProgram ? " (another program)" : "") + (key.down ? " down" : " up") + anchor + std::to_string(key.at.count()) + " ms";
    }
    return text;
}

// The events are copied, so the Timeline may go away first. The callbacks run on the player's
// thread until join() returns, so whatever they refer to must live that long.
TimelinePlayer::TimelinePlayer(const Timeline& timeline, std::function<void(int, bool)> key,
                               std::function<bool()> arrived, std::function<std::size_t()> typed,
                               std::function<bool()> ended, std::function<void(int, bool)> anotherProgramKey)
    : thread_([keys = timeline.keys, key = std::move(key), arrived = std::move(arrived), typed = std::move(typed),
               ended = std::move(ended), anotherProgramKey = std::move(anotherProgramKey)] {
          const auto stop = std::chrono::steady_clock::now();
          std::optional<std::chrono::steady_clock::time_point> arrival;
          // When the characters of each typedSoFar key had arrived.
          std::map<std::size_t, std::chrono::steady_clock::time_point> typedAt;
          std::vector<bool> sent(keys.size(), false);
          for (std::size_t left = keys.size(); left > 0;) {
              const auto now = std::chrono::steady_clock::now();
              // (A dictation that never ends fails the test on its own; the hands still let go.)
              if (!arrival && (arrived() || now - stop > 2min)) arrival = now;
              // Without `typed` the count stays 0, and an anchor at a later character is reached
              // only through `over`.
              const std::size_t typedNow = typed ? typed() : 0;
              const bool over = (ended && ended()) || now - stop > 2min;
              for (const TimedKey& timed : keys) {
                  if (timed.anchor == Anchor::typedSoFar && !typedAt.contains(timed.characters) &&
                      (typedNow >= timed.characters || over)) {
                      // Stamped once, when first noticed; a later pass must not move it, or the
                      // release would drift away from its press.
                      typedAt[timed.characters] = now;
                  }
              }
              // The next due key in the drawn order of each key's own events.
              bool any = false;
              for (std::size_t i = 0; i < keys.size(); ++i) {
                  if (sent[i]) continue;
                  // A key's release waits for its press.
                  bool waiting = false;
                  // Matters when both are overdue or share a due time. Different keys may overtake
                  // each other.
                  for (std::size_t j = 0; j < i; ++j) waiting = waiting || (!sent[j] && keys[j].key == keys[i].key);
                  if (waiting) continue;
                  std::optional<std::chrono::steady_clock::time_point> base =
                      keys[i].anchor == Anchor::stop ? std::optional(stop) : arrival;
                  if (keys[i].anchor == Anchor::typedSoFar) {
                      const auto found = typedAt.find(keys[i].characters);
                      base = found != typedAt.end() ? std::optional(found->second) : std::nullopt;
                  }
                  // An empty `base` means the anchor has not been reached, so the event stays
                  // unsent and is looked at again on the next pass.
                  if (!base || now < *base + keys[i].at) continue;
                  (keys[i].anotherProgram && anotherProgramKey ? anotherProgramKey : key)(keys[i].key, keys[i].down);
                  sent[i] = true;
                  --left;
                  any = true;
                  // One event per pass: the callback may take time, so the clock and anchors are
                  // read afresh before the next.
                  break;
              }
              if (!any) std::this_thread::sleep_for(1ms);
          }
      }) {}

TimelinePlayer::~TimelinePlayer() { join(); }

// Waits for the remaining events rather than cancelling them. The check lets a test call this and
// the destructor call it again.
void TimelinePlayer::join() {
    if (thread_.joinable()) thread_.join();
}

const std::vector<TimelineLayout>& timelineLayouts() {
    static const std::vector<TimelineLayout> layouts = {
        {"us", "us", 1, "Hello World, Bob and Dad 42 ok?", false},
        {"de", "de", 1, "Gr\u00FC\u00DFe aus K\u00F6ln, Bob 42 Dad", true},
        {"fr", "fr", 1, "O\u00F9 \u00E9t\u00E9 \u00E0 Bob, 42 Dad \u00E7a", true},
        {"us+de", "us,de", 2, "Yes Zoo, Bob 42 Dad ok", false},
    };
    return layouts;
}

// `seed` is declared before `random` in the struct, so it is set by the time the generator is
// built from it.
TimelineRuns::TimelineRuns()
    : seed(environmentNumber("TV_TIMELINE_SEED", std::random_device{}())),
      runs(environmentNumber("TV_TIMELINE_RUNS", 2)),
      perRun(environmentNumber("TV_TIMELINES", 3)),
      random(static_cast<std::mt19937::result_type>(seed)) {
    std::printf("TV_TIMELINE_SEED=%lu\n", seed);
}

// Qualified because the plain name would find this member instead of the free function.
int TimelineRuns::draw(int low, int high) { return apptest::draw(random, low, high); }

// Expects `met` to be raised before a timeline is played: a failure during the fifth prints 4
// passed.
TimelineTally::~TimelineTally() {
    if (::testing::Test::HasFailure()) {
        std::printf("%d timelines passed, then one failed\n", met - 1);
    } else {
        std::printf("%d timelines, %d typed, %d copied saying why\n", met, typed, met - typed);
    }
}

// "Köln" has 5 bytes, and the second byte of ö (0xB6) is not counted, which gives 4.
std::size_t codePoints(const std::string& utf8) {
    // Every byte but a continuation byte begins one.
    const auto begins = [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; };
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), begins));
}

// An empty variable counts as unset. Text that does not start with a number gives 0, not
// `fallback`.
unsigned long environmentNumber(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

}  // namespace apptest
