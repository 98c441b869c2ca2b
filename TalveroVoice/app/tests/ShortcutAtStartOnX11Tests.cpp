// The dictation key pressed the moment the application's window shows on an
// X11 desktop, as a user does who starts it and speaks at once: the press is
// heard and a dictation records and finishes. Generated: a seeded pick of the
// key, its mode and the desktop (bare or under openbox) per case
// (TV_START_KEY_SEED sets the seed, TV_START_KEY_CASES the number of cases).
#include "RunningApplication.h"
#include "X11Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace shortcut_at_start_on_x11_tests {

using apptest::DictationMode;
using apptest::UserKey;

std::uint64_t seedFromEnvironment() {
    if (const char* value = std::getenv("TV_START_KEY_SEED")) return std::strtoull(value, nullptr, 0);
    return std::random_device{}();
}

int casesFromEnvironment() {
    const char* value = std::getenv("TV_START_KEY_CASES");
    return value ? std::max(1, std::atoi(value)) : 2;
}

TEST(ShortcutAtStartOnX11, TheKeyPressedAsSoonAsTheWindowShowsStartsADictation) {
    const std::uint64_t seed = seedFromEnvironment();
    SCOPED_TRACE("TV_START_KEY_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);
    const UserKey keys[] = {UserKey::rightCtrl(), UserKey::ctrlAlt('k'), UserKey::ctrlShift('d')};
    for (int c = 0; c < casesFromEnvironment(); ++c) {
        const UserKey& key = keys[random() % std::size(keys)];
        const DictationMode mode = random() % 2 ? DictationMode::hold : DictationMode::toggle;
        const bool windowManager = random() % 2 != 0;
        SCOPED_TRACE("case " + std::to_string(c) + ": " + key.combo.display +
                     (mode == DictationMode::hold ? " held" : " tapped") + (windowManager ? " under openbox" : " on a bare server"));
        apptest::X11Session session(
            {.desktop = {.windowManager = windowManager}, .home = {.dictationKey = key, .mode = mode}});
        ASSERT_TRUE(session.ready());
        ASSERT_TRUE(session.start());
        apptest::RunningApplication& app = session.app();
        ASSERT_TRUE(app.dictate(key, mode, "Hello World"));
        EXPECT_EQ(app.logCount("dictation: recording started"), 1) << app.log();
    }
}

}  // namespace shortcut_at_start_on_x11_tests
