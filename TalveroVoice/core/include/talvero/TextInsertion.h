#pragma once
// Delivers finished text to the application the user works in: types it into
// the focused field as key events carrying the characters (never a paste),
// optionally presses Return, and leaves it on the clipboard as a fallback.
// When it cannot or should not type (also when a character would not arrive
// as itself) it only copies, and says so, as it says when even the clipboard
// would not take the text. After typing
// it puts the previous clipboard back 0.8 s later unless something else was
// copied meanwhile. Main thread only; typing blocks it (6 ms per chunk).

#include "talvero/TimerScheduler.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::desktop {
class KeyTyper;
}

namespace talvero {

enum class InsertionOutcome {
    inserted,            // typed into the focused field (and on the clipboard until restored)
    copied,              // nothing typed; the text is on the clipboard (nothing done for no text)
    copiedAfterFailure,  // typing failed part-way; the text is on the clipboard
    notCopied,           // nothing typed, and the desktop would not take the clipboard from this application
};

// What the user is told when typing stopped part-way (`copiedAfterFailure`),
// or never began because the focus had moved.
inline constexpr std::string_view kFocusChangedMessage = "Focus changed — copied instead.";
// ... because a key of the user's was still down (the shortcut held on, a lock key).
inline constexpr std::string_view kKeyHeldMessage = "Key still held — copied instead.";
// ... because the user pressed a key, or a lock changed, while the text went out.
inline constexpr std::string_view kKeyPressedMessage = "Key pressed while typing — copied instead.";
// ... because the desktop's typing session ended (its portal went away), or a key could not be sent.
inline constexpr std::string_view kTypingStoppedMessage = "Typing stopped — copied instead.";
// ... because a key may have been left down long enough for the window to repeat it.
inline constexpr std::string_view kStrayCharactersMessage =
    "Typing stopped — the field may hold stray characters; copied instead.";

// What became of a text, and why it was only copied where the reason is the
// user's to know.
struct InsertionResult {
    InsertionOutcome outcome = InsertionOutcome::copied;
    // Said instead of the outcome's own words (the status panel, Home's last
    // transcript); empty: nothing to add to them.
    std::string_view message;
    // Why it was not typed, or not wholly, for the log; empty when it was.
    std::string reason;
    friend bool operator==(const InsertionResult&, const InsertionResult&) = default;
};

// One clipboard item: its data per type, in the clipboard's order.
using ClipboardItem = std::vector<std::pair<std::string, std::string>>;
// The whole clipboard; never empty.
using ClipboardSnapshot = std::vector<ClipboardItem>;

// The desktop's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Nothing when the clipboard holds no data at all.
    virtual std::optional<ClipboardSnapshot> snapshot() = 0;
    // Replaces the contents with plain text; false when the desktop did not
    // take it (a Wayland client without the focus, where the compositor
    // offers no other way to set the clipboard).
    virtual bool writeText(const std::string& text) = 0;
    virtual std::optional<std::string> readText() = 0;
    // Replaces the contents with these items.
    virtual void write(const ClipboardSnapshot& snapshot) = 0;
};

// What accessibility says about the focused element.
enum class FocusedElement {
    unknown,        // no focused element is reported (common on Linux: typing goes ahead)
    passwordField,  // never typed into
    textField,      // a text role, or an editable element
    other,          // focused but not editable
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether this process may send keys to other applications.
    virtual bool isTrusted() = 0;
    virtual FocusedElement focusedElement() = 0;
    // The focused element's selected text, if it has one.
    virtual std::optional<std::string> selectedText() = 0;
};

struct FrontApplication {
    std::string identifier;    // its application id; empty: no application's window has the keyboard
    bool isSelf = false;       // this application
    std::uint64_t window = 0;  // the window that gets the keyboard (0: not known)
};

enum class CommandKey { paste, undo, selectAll, save };

class TextInserter {
public:
    struct Services {
        std::shared_ptr<platform::desktop::KeyTyper> typer;  // null: keys cannot be sent
        std::shared_ptr<Clipboard> clipboard;
        std::shared_ptr<Accessibility> accessibility;
        std::function<std::optional<FrontApplication>()> frontmost;
        std::shared_ptr<TimerScheduler> timers;
        std::function<void(std::chrono::milliseconds)> sleep;
    };

    explicit TextInserter(Services services);

    // `targetID`: the application in front when the dictation began; nothing
    // means whichever is in front now. Typing stops, leaving the whole text on
    // the clipboard (`copiedAfterFailure`), once the window it began in no
    // longer has the keyboard (where the front application names its window),
    // or once the typer says a character did not arrive as itself; text the
    // typer refuses (a key still held, a character without a key) is only
    // copied. The result says why.
    InsertionResult insertText(const std::string& text, bool pressEnter, bool clipboardOnly,
                               const std::optional<std::string>& targetID);
    // Blocks until the user has let go of the keys typing must not meet, up
    // to the typer's own limit: see KeyTyper::waitForHeldKeys. Any thread;
    // meant for a worker, before the main thread types.
    void waitForHeldKeys() const;

    bool isFrontmostSelf();
    bool focusedFieldAcceptsText();
    // Ctrl + V, Z, A or S to the application in front; false when not sent.
    bool postCommandShortcut(CommandKey key);
    // The selection of the focused element; nothing when it is only white space.
    std::optional<std::string> readSelectedText();

    // Puts the snapshot back when the clipboard still holds `insertedText`.
    void restoreClipboard(const std::string& insertedText, const ClipboardSnapshot& snapshot);

    // The text in typing order: 18 UTF-16 units each, 19 when the 18th
    // starts a surrogate pair.
    static std::vector<std::string> typingChunks(std::string_view text);

private:
    bool trusted();
    // Why the text is only copied, for the log; null when it can be typed.
    const char* whyNotTyped(bool clipboardOnly);
    // The typer's last problem in the log's and the user's words.
    InsertionResult typerProblem(InsertionOutcome outcome) const;

    Services services_;
};

}  // namespace talvero
