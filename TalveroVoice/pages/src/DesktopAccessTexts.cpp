/*
 * Chooses the texts pages show about shortcuts, typing into other apps and the clipboard. The
 * shortcut functions question the HotkeyManager step by step: whether shortcuts are available,
 * whether the desktop binds the keys, whether it has answered and whether a key is set. The access
 * functions switch on the kind of key access and, where it matters, on whether the clipboard can
 * be set only while the window is in front. Nothing is remembered between calls, so texts must be
 * asked for again when these inputs change.
 */
#include "talvero/pages/DesktopAccessTexts.h"

#include "talvero/HotkeyManager.h"
#include "talvero/pages/HomeTexts.h"

namespace talvero::pages {

namespace {

using KeyAccess = PermissionsCenter::KeyAccess;

// The desktop's answer for an action, where it binds the keys itself.
const DesktopBinding* bindingOf(ShortcutAction action, const HotkeyManager& hotkeys) {
    const auto& bindings = hotkeys.desktopBindings.get();
    const auto found = bindings.find(action);
    // Points into the manager's own map, so it is meant for use within one call and not for
    // keeping.
    return found == bindings.end() ? nullptr : &found->second;
}

std::optional<std::string> errorOf(ShortcutAction action, const HotkeyManager& hotkeys) {
    const auto found = hotkeys.lastErrors.find(action);
    if (found == hotkeys.lastErrors.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::vector<std::string> desktopKeyNames(const std::string& text) {
    // Several bindings are listed with ", ": the first is shown.
    const std::string first = text.substr(0, text.find(", "));
    std::vector<std::string> keys;
    std::string key;
    for (const char c : first) {
        // A '+' separates only once a name has begun: in "Ctrl++" the first ends "Ctrl" and the
        // second becomes a key, giving "Ctrl" and "+". Empty text gives no keys.
        if (c == '+' && !key.empty()) {
            keys.push_back(key);
            key.clear();
        } else {
            key += c;  // a '+' that starts a name is the plus key
        }
    }
    if (!key.empty()) keys.push_back(key);
    return keys;
}

DictationTrigger dictationTrigger(const KeyCombo& configured, bool trusted, const HotkeyManager* hotkeys) {
    if (hotkeys) {
        // The result holds either keys or a message, with the other left empty. Unavailability is
        // tested first because no binding matters then.
        if (auto missing = hotkeys->unavailableMessage()) return {{}, *missing};
        if (hotkeys->desktopBindsKeys()) {
            const DesktopBinding* binding = bindingOf(ShortcutAction::dictation, *hotkeys);
            if (!binding) {
                // An error recorded for the action says why there is no binding, so it goes before
                // the general text.
                return {{}, errorOf(ShortcutAction::dictation, *hotkeys).value_or("No dictation shortcut is set.")};
            }
            // Tested before the keys, or a binding still waiting for its answer could be reported
            // as having no key.
            if (!binding->answered) return {{}, "Waiting for the desktop to bind the dictation shortcut\u2026"};
            if (binding->keys.empty()) {
                return {{}, "No key starts dictation yet: assign one in " + hotkeys->keyAssignmentPlace() + "."};
            }
            return {desktopKeyNames(binding->keys), {}};
        }
    }
    // Reached without a manager, or when the desktop does not bind the keys: the configured
    // combination then counts.
    return {effectiveDictationShortcut(configured, trusted).shownKeys(), {}};
}

std::optional<std::string> shortcutState(ShortcutAction action, const HotkeyManager& hotkeys) {
    // Nullopt means there is nothing to add. Past this line shortcuts are unavailable or the
    // desktop binds them.
    if (!hotkeys.desktopBindsKeys() && !hotkeys.unavailableMessage()) return std::nullopt;
    // Escape is never global here: the window's own shortcut and the tray are left.
    if (action == ShortcutAction::cancel) {
        return "Esc cancels in this application\u2019s window; elsewhere use \u201CCancel Recording\u201D in the tray menu.";
    }
    if (auto missing = hotkeys.unavailableMessage()) return missing;
    const DesktopBinding* binding = bindingOf(action, hotkeys);
    // May itself be nullopt, when neither a binding nor an error is recorded.
    if (!binding) return errorOf(action, hotkeys);
    if (!binding->answered) return "Waiting for the desktop\u2019s answer\u2026";
    const std::string place = hotkeys.keyAssignmentPlace();
    if (binding->keys.empty()) return "No key bound yet: assign one in " + place + ".";
    return "Bound by the desktop: change it in " + place + ".";
}

std::optional<std::string> desktopShortcutText(ShortcutAction action, const HotkeyManager& hotkeys) {
    if (!hotkeys.desktopBindsKeys()) return std::nullopt;
    const DesktopBinding* binding = bindingOf(action, hotkeys);
    if (!binding || !binding->answered) return std::nullopt;
    // Gives the desktop's text whole, with all bindings it lists, where dictationTrigger shows
    // just the first.
    return binding->keys.empty() ? std::string("Not set") : binding->keys;
}

std::optional<AccessBanner> accessBanner(KeyAccess access, bool trusted, ClipboardReach reach) {
    const bool inFrontOnly = reach == ClipboardReach::whileInFront;
    switch (access) {
    case KeyAccess::keyEvents: return std::nullopt;
    case KeyAccess::desktopPortal:
        // Trust matters in this case alone: key events need no banner, and with no key access a
        // permission would not help, so that banner stays whatever `trusted` says.
        if (trusted) return std::nullopt;
        return AccessBanner{"Typing into other apps needs the desktop\u2019s permission",
                            inFrontOnly ? "Until access is enabled, this desktop takes the clipboard only from the "
                                          "window in front: copy transcripts from Home or History."
                                        : "Until access is enabled, transcripts are copied to the clipboard.",
                            true};
    case KeyAccess::none:
        return AccessBanner{"This desktop lets no app type into others",
                            inFrontOnly ? "Nor does it let an app in the background set the clipboard: copy "
                                          "transcripts from Home or History while this window is in front."
                                        : "Transcripts are copied to the clipboard for you to paste.",
                            false};
    }
    return std::nullopt;
}

// The views returned here point to string literals, so they stay valid after the call. A text
// built at run time would need another return type.
std::string_view typingPermissionDetail(KeyAccess access, bool granted, ClipboardReach reach) {
    const bool inFrontOnly = reach == ClipboardReach::whileInFront;
    switch (access) {
    case KeyAccess::keyEvents:
        return "Nothing to allow on X11. Selection cleanup reads the selection through the accessibility bus.";
    case KeyAccess::desktopPortal:
        if (granted) return "Allowed through the desktop portal\u2019s remote keyboard.";
        return inFrontOnly ? "Allow the desktop portal\u2019s remote keyboard; until then text is copied only "
                             "while this window is in front."
                           : "Allow the desktop portal\u2019s remote keyboard; until then text is copied.";
    case KeyAccess::none:
        return inFrontOnly ? "This desktop offers no way to type into apps and takes the clipboard only from the "
                             "window in front: copy text from History."
                           : "This desktop offers no way to type into apps, so text is copied.";
    }
    // Each enumerator above returns, so only a value outside the enum gets here and yields empty
    // text.
    return {};
}

std::string_view typingPermissionAction(KeyAccess access, bool granted) {
    // Empty text means there is no action to offer; only the portal has a permission that can
    // still be asked for.
    return access == KeyAccess::desktopPortal && !granted ? "Allow" : "";
}

std::string_view pasteIntoAppDetail(KeyAccess access, ClipboardReach reach) {
    const bool inFrontOnly = reach == ClipboardReach::whileInFront;
    switch (access) {
    case KeyAccess::keyEvents: return "Types into the app in front; otherwise text is copied.";
    case KeyAccess::desktopPortal:
        // No granted flag is passed in, so the wording names the condition and holds both before
        // and after permission is given.
        return inFrontOnly ? "Needs the desktop\u2019s permission to type; otherwise text is copied only while "
                             "this window is in front."
                           : "Needs the desktop\u2019s permission to type; otherwise text is copied.";
    case KeyAccess::none:
        return inFrontOnly ? "This desktop lets no app type into others, and copies only while this window is in "
                             "front."
                           : "This desktop lets no app type into others, so text is copied.";
    }
    return {};
}

std::string_view copyInsteadDetail(ClipboardReach reach) {
    // Any other reach gets the general text below.
    if (reach == ClipboardReach::whileInFront) {
        return "Copies only while this window is in front: this desktop keeps the clipboard from apps in the "
               "background.";
    }
    return "Leaves the clipboard ready for you to paste.";
}

}  // namespace talvero::pages
