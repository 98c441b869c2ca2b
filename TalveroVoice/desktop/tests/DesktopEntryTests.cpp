// The desktop entry KWin reads to tell this program the lock keys' states:
// written where missing or stale, hidden from menus, its program path one
// argument whatever characters it holds.
#include <gtest/gtest.h>

#include <TestSupport.h>

#include "DesktopEntry.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace desktop_entry_tests {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DesktopEntryTest, TheEntryNamesTheProgramAsOneArgumentAndTheLockStateInterface) {
    struct Row {
        std::string executable;
        std::string exec;  // the Exec line as written
    };
    const Row rows[] = {
        {"/usr/bin/talvero-voice", R"(Exec="/usr/bin/talvero-voice")"},
        {"/home/maren/My Apps/talvero-voice", R"(Exec="/home/maren/My Apps/talvero-voice")"},
        {R"(/opt/a "b" $c `d` e\f/talvero-voice)", R"(Exec="/opt/a \\"b\\" \\$c \\`d\\` e\\\\f/talvero-voice")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.executable);
        tvtest::ScratchDir scratch;
        const auto folder = scratch.path() / "applications";  // made when missing
        ASSERT_TRUE(talvero::desktop::writeKeyStateDesktopEntry(folder, row.executable));
        const auto file = folder / "com.talvero.voice.keyboard-state.desktop";
        const std::string text = contents(file);
        EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
        EXPECT_NE(text.find("\n" + row.exec + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nNoDisplay=true\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nX-KDE-Wayland-Interfaces=org_kde_kwin_keystate\n"), std::string::npos) << text;

        // The same program again: nothing changes. Moved elsewhere: the entry follows.
        ASSERT_TRUE(talvero::desktop::writeKeyStateDesktopEntry(folder, row.executable));
        EXPECT_EQ(contents(file), text);
        ASSERT_TRUE(talvero::desktop::writeKeyStateDesktopEntry(folder, "/elsewhere/talvero-voice"));
        EXPECT_NE(contents(file).find("\nExec=\"/elsewhere/talvero-voice\"\n"), std::string::npos);
    }
    EXPECT_FALSE(talvero::desktop::writeKeyStateDesktopEntry({}, "/usr/bin/talvero-voice"));
}

}  // namespace desktop_entry_tests
