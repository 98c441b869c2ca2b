// What the pages say about shortcuts and typing on each desktop: X11, where
// the recorded keys are the shortcut; Wayland's portal, where the desktop
// binds the keys (bound, none yet, no answer yet); and a desktop
// with no global shortcuts. The welcome guide says the same.
#include "talvero/pages/DesktopAccessTexts.h"

#include "talvero/pages/OnboardingModel.h"

#include "DesktopBindingBackend.h"
#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace desktop_access_texts_tests {

namespace pages = talvero::pages;
using talvero::DesktopBinding;
using talvero::KeyCombo;
using talvero::ShortcutAction;
using KeyAccess = talvero::PermissionsCenter::KeyAccess;

using Desktop = pagestest::BindingDesktop;

// Passed as the stored combo throughout, so a test can tell when the answer comes from the desktop
// instead.
const KeyCombo rightCtrl = KeyCombo::defaultCombo(ShortcutAction::dictation);

// With a null manager no desktop binds keys, and the flag alone decides: true gives Right Ctrl,
// false falls back to Alt+Space. With a manager the stored combo gives way to the binding.
TEST(DesktopAccessTextsTest, WhatStartsDictationIsWhatTheDesktopBound) {
    EXPECT_EQ(pages::dictationTrigger(rightCtrl, true, nullptr), (pages::DictationTrigger{{"Right Ctrl"}, ""}));
    EXPECT_EQ(pages::dictationTrigger(rightCtrl, false, nullptr), (pages::DictationTrigger{{"Alt", "Space"}, ""}));

    struct Row {
        const char* name;
        DesktopBinding binding;
        bool available;
        pages::DictationTrigger trigger;
    };
    // The second and third rows differ only in the binding's first field: {true, ""} is an answer
    // that holds no key, {false, ""} is no answer so far. Each needs its own sentence, as only the
    // first can be mended in the desktop's settings.
    const std::vector<Row> rows = {
        {"bound", {true, "Ctrl+Shift+F8"}, true, {{"Ctrl", "Shift", "F8"}, ""}},
        {"answered without a key", {true, ""}, true,
         {{}, "No key starts dictation yet: assign one in the desktop\u2019s settings."}},
        {"no answer yet", {false, ""}, true, {{}, "Waiting for the desktop to bind the dictation shortcut\u2026"}},
        {"no global shortcuts", {}, false, {{}, "This desktop offers no global shortcuts."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh desktop for each row, because BindingDesktop sets the answer and the
        // availability before it registers the shortcuts.
        Desktop desktop(row.binding, row.available);
        // Right Ctrl is stored; what the desktop did is what shows.
        EXPECT_EQ(pages::dictationTrigger(rightCtrl, false, desktop.manager.get()), row.trigger);
    }
}

// The backend gives the same binding for every id, so any global shortcut would show the row's
// answer; cleanupSelection stands for them here.
TEST(DesktopAccessTextsTest, EachShortcutRowSaysHowItStandsAndWhereKeysAreAssigned) {
    struct Row {
        DesktopBinding binding;
        bool available;
        std::optional<std::string> state;
        // Empty when there is no key text to show: still waiting, or no global shortcuts. An
        // answer without a key is different and shows "Not set".
        std::optional<std::string> field;
    };
    const std::vector<Row> rows = {
        {{true, "Meta+K"}, true, "Bound by the desktop: change it in the desktop\u2019s settings.", "Meta+K"},
        {{true, ""}, true, "No key bound yet: assign one in the desktop\u2019s settings.", "Not set"},
        {{false, ""}, true, "Waiting for the desktop\u2019s answer\u2026", std::nullopt},
        {{}, false, "This desktop offers no global shortcuts.", std::nullopt},
    };
    for (const auto& row : rows) {
        Desktop desktop(row.binding, row.available);
        EXPECT_EQ(pages::shortcutState(ShortcutAction::cleanupSelection, *desktop.manager), row.state);
        EXPECT_EQ(pages::desktopShortcutText(ShortcutAction::cleanupSelection, *desktop.manager), row.field);
        // Escape is not global there.
        EXPECT_NE(pages::shortcutState(ShortcutAction::cancel, *desktop.manager)->find("tray menu"), std::string::npos);
    }
}

TEST(DesktopAccessTextsTest, TheDesktopsKeyNames) {
    // A plus sign both separates keys and can be a key: "Ctrl++" is Ctrl and the plus key, so
    // splitting at each plus would lose it. Of several combinations only the one before the comma
    // is used, so "Meta+Space, Alt+F1" gives Meta and Space. An empty text gives no names, not one
    // empty name.
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"Ctrl+Shift+F8", {"Ctrl", "Shift", "F8"}},
        {"Ctrl++", {"Ctrl", "+"}},
        {"Meta+Space, Alt+F1", {"Meta", "Space"}},
        {"F5", {"F5"}},
        {"", {}},
    };
    for (const auto& [text, keys] : rows) EXPECT_EQ(pages::desktopKeyNames(text), keys) << text;
}

// No banner once access is granted. Without it both kinds of desktop get one, but only the
// portal's has something to ask for, so only that one offers access.
TEST(DesktopAccessTextsTest, TheAccessBannerOffersOnlyWhatWorksHere) {
    EXPECT_FALSE(pages::accessBanner(KeyAccess::keyEvents, true));
    EXPECT_FALSE(pages::accessBanner(KeyAccess::desktopPortal, true));
    const auto portal = pages::accessBanner(KeyAccess::desktopPortal, false);
    ASSERT_TRUE(portal);
    EXPECT_TRUE(portal->offersAccess);
    const auto none = pages::accessBanner(KeyAccess::none, false);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->offersAccess);
    // Neither banner may use the word Accessibility, in its title or its detail; joining the two
    // checks both in one search.
    for (const auto& banner : {*portal, *none}) {
        EXPECT_EQ((banner.title + banner.detail).find("Accessibility"), std::string::npos) << banner.title;
    }
}

// Where the desktop takes the clipboard only from the window in front
// (weston, Mutter), text that is not typed is not copied either: no page
// promises the clipboard there, each says where to copy from; elsewhere the
// clipboard is promised as before.
TEST(DesktopAccessTextsTest, NoTextPromisesAClipboardTheDesktopKeepsFromUs) {
    using Reach = talvero::PermissionsCenter::ClipboardReach;
    // Looks for whole phrases from the pages' texts. The full stops in two of them matter: "text
    // is copied." counts as a promise only where the sentence ends there, not where a condition
    // follows.
    const auto promises = [](std::string_view text) {
        return text.find("copied to the clipboard") != std::string_view::npos ||
               text.find("so text is copied") != std::string_view::npos ||
               text.find("until then text is copied.") != std::string_view::npos ||
               text.find("otherwise text is copied.") != std::string_view::npos ||
               text.find("ready for you to paste") != std::string_view::npos;
    };
    // Either way out is enough: the text names the window in front, or it sends the reader to
    // History.
    const auto saysWhere = [](std::string_view text) {
        return text.find("in front") != std::string_view::npos || text.find("History") != std::string_view::npos;
    };
    // keyEvents is left out: with the access missing, these are the two kinds whose banners the
    // test above expects.
    for (const auto access : {KeyAccess::desktopPortal, KeyAccess::none}) {
        for (const auto reach : {Reach::always, Reach::whileInFront}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(access) << " " << static_cast<int>(reach));
            // With whileInFront a text must not promise the clipboard and must say where to copy
            // from; with always it must promise it.
            const bool keptFromUs = reach == Reach::whileInFront;
            const auto banner = pages::accessBanner(access, false, reach);
            ASSERT_TRUE(banner);
            std::vector<std::string> texts = {banner->detail,
                                              std::string(pages::typingPermissionDetail(access, false, reach)),
                                              std::string(pages::pasteIntoAppDetail(access, reach)),
                                              std::string(pages::copyInsteadDetail(reach))};
            for (const auto& text : texts) {
                // Checked in both directions, so a text reworded in the pages fails under
                // Reach::always until its new phrase is added to promises above. Without that, the
                // check for whileInFront would pass on any wording it does not know.
                EXPECT_EQ(promises(text), !keptFromUs) << text;
                if (keptFromUs) EXPECT_TRUE(saysWhere(text)) << text;
            }
        }
    }
    EXPECT_EQ(pages::copyInsteadDetail(Reach::always), "Leaves the clipboard ready for you to paste.");
    EXPECT_NE(pages::notCopiedMessage.find("in front"), std::string_view::npos);
}

// Adds nothing to ShellTest; it gives the guide's test a suite name of its own, as GoogleTest
// wants one fixture class for each suite.
class DesktopGuideTest : public shelltest::ShellTest {};

TEST_F(DesktopGuideTest, OnAPortalDesktopTheGuideShowsTheBoundKeysAndNoRightCtrl) {
    // The installed model and the microphone are set before any guide is made, so all three guides
    // start from the same state and differ only in the desktop behind them.
    models().states.set({{"parakeet-v3", talvero::ModelInstallState::installed()}});
    permissions_.refreshStatuses();  // the microphone, as the guide reads it when shown
    Desktop desktop({true, "Ctrl+Shift+F8"});
    pages::OnboardingModel guide(settings_, permissions_, models(), log_.operations(), [] {}, desktop.manager);
    EXPECT_FALSE(guide.offersRightCtrl());
    // Four steps on from the start is the page that tells how to dictate. A step added to the
    // guide or taken out before it changes this count, here and for the second guide below.
    for (int i = 0; i < 4; ++i) guide.advance();
    EXPECT_EQ(guide.stepText().subtitle,
              "Press Ctrl+Shift+F8 in any app and start talking. Press again or release to paste.");
    EXPECT_EQ(guide.chips().size(), 2u);  // Escape is not global there

    // The desktop answered but bound no key: the guide must then say the same sentence as
    // dictationTrigger, not name a key that does nothing.
    Desktop unbound({true, ""});
    pages::OnboardingModel waiting(settings_, permissions_, models(), log_.operations(), [] {}, unbound.manager);
    for (int i = 0; i < 4; ++i) waiting.advance();
    EXPECT_EQ(waiting.stepText().subtitle, "No key starts dictation yet: assign one in the desktop\u2019s settings.");

    // No manager is passed, so no desktop binds the keys and the guide may offer Right Ctrl again.
    pages::OnboardingModel x11(settings_, permissions_, models(), log_.operations(), [] {});
    EXPECT_TRUE(x11.offersRightCtrl());
}

}  // namespace desktop_access_texts_tests
