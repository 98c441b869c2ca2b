#pragma once
// What the pages say about this desktop's shortcuts and typing, in its own
// words (X11, or Wayland's portal), and which actions they offer: only those
// that do something here. Pure functions of the state they are given.

#include "talvero/KeyCombo.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/ShortcutAction.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero {
class HotkeyManager;
}

namespace talvero::pages {

// What starts dictation here.
struct DictationTrigger {
    std::vector<std::string> keys;  // the key caps; empty: no key does
    std::string missing;            // with no keys: why, and what the user can do
    friend bool operator==(const DictationTrigger&, const DictationTrigger&) = default;
};

// `configured`: the stored combination; `trusted`: keys may be watched (an
// Fn or modifier-only combination works); `hotkeys`: what the desktop made
// of the shortcuts (null: the configured keys, by the X11 rules).
DictationTrigger dictationTrigger(const KeyCombo& configured, bool trusted, const HotkeyManager* hotkeys);

// The keys of a desktop's shortcut text ("Ctrl+Shift+F8", "Ctrl++").
std::vector<std::string> desktopKeyNames(const std::string& text);

// Where the desktop binds the keys or there are no global shortcuts: the
// state of one action's shortcut and what the user can do, for its settings
// row. Nothing where the recorded combination is the shortcut (X11).
std::optional<std::string> shortcutState(ShortcutAction action, const HotkeyManager& hotkeys);
// The settings field's text where the desktop binds the keys: the keys it
// bound, or "Not set" once it answered with none; nothing elsewhere (the
// recorded combination shows).
std::optional<std::string> desktopShortcutText(ShortcutAction action, const HotkeyManager& hotkeys);

// The home page's banner about typing into other applications.
struct AccessBanner {
    std::string title;
    std::string detail;
    bool offersAccess = false;  // "Enable Access" asks the desktop
    friend bool operator==(const AccessBanner&, const AccessBanner&) = default;
};
// Nothing where typing works or needs nothing. `reach`: where the desktop
// takes the clipboard only from the window in front, text that is not typed
// is not copied either: the texts say where to copy it from instead.
using ClipboardReach = PermissionsCenter::ClipboardReach;
std::optional<AccessBanner> accessBanner(PermissionsCenter::KeyAccess access, bool trusted,
                                         ClipboardReach reach = ClipboardReach::always);

// The permissions card's typing row: what this desktop needs, and the
// button's label (empty: no button, nothing to ask for).
std::string_view typingPermissionDetail(PermissionsCenter::KeyAccess access, bool granted,
                                        ClipboardReach reach = ClipboardReach::always);
std::string_view typingPermissionAction(PermissionsCenter::KeyAccess access, bool granted);

// The detail of the "Paste into active app" switch.
std::string_view pasteIntoAppDetail(PermissionsCenter::KeyAccess access, ClipboardReach reach = ClipboardReach::always);
// The detail of the "Copy instead of pasting" switch.
std::string_view copyInsteadDetail(ClipboardReach reach);

// What a Copy button says when the desktop did not take the text.
inline constexpr std::string_view notCopiedTitle = "Not Copied";
inline constexpr std::string_view notCopiedMessage =
    "This desktop takes the clipboard only from the window in front, and this window is not in front. "
    "Click in it, then copy again.";

}  // namespace talvero::pages
