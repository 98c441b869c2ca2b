#include "talvero/TextInsertion.h"

#include "AppLog.h"
#include "UnicodeText.h"

#include "platform/desktop/KeyTyper.h"

namespace talvero {

namespace {

constexpr int32_t typingChunkUnits = 18;
constexpr auto pauseAfterChunk = std::chrono::milliseconds(6);
constexpr auto clipboardRestoreDelay = std::chrono::milliseconds(800);

// X keysyms of the keys the commands and Return use.
constexpr platform::desktop::KeySymbol returnKeysym = 0xff0d;

platform::desktop::KeySymbol commandKeysym(CommandKey key) {
    switch (key) {
    case CommandKey::paste: return 'v';
    case CommandKey::undo: return 'z';
    case CommandKey::selectAll: return 'a';
    case CommandKey::save: return 's';
    }
    return 0;
}

}  // namespace

TextInserter::TextInserter(Services services) : services_(std::move(services)) {}

bool TextInserter::trusted() { return services_.typer && services_.accessibility->isTrusted(); }

std::vector<std::string> TextInserter::typingChunks(std::string_view text) {
    const icu::UnicodeString units = detail::toUnicode(text);
    std::vector<std::string> chunks;
    for (int32_t start = 0; start < units.length();) {
        int32_t end = std::min(start + typingChunkUnits, units.length());
        if (end < units.length() && U16_IS_LEAD(units.charAt(end - 1))) ++end;
        chunks.push_back(detail::toUtf8(detail::substring(units, start, end)));
        start = end;
    }
    return chunks;
}

InsertionOutcome TextInserter::insertText(const std::string& text, bool pressEnter, bool clipboardOnly,
                                          const std::optional<std::string>& targetID) {
    if (text.empty()) return InsertionOutcome::copied;
    const auto front = services_.frontmost();
    if (targetID && (!front || front->identifier != *targetID)) {
        applog::info(front ? "dictation: not typed: another application is in front now"
                           : "dictation: not typed: the desktop did not say which application is in front");
        return services_.clipboard->writeText(text) ? InsertionOutcome::copied : InsertionOutcome::notCopied;
    }
    const auto snapshot = services_.clipboard->snapshot();
    const bool onClipboard = services_.clipboard->writeText(text);
    const InsertionOutcome failed = onClipboard ? InsertionOutcome::copiedAfterFailure : InsertionOutcome::notCopied;
    if (const char* reason = whyNotTyped(text, clipboardOnly)) {
        applog::info(std::string("dictation: not typed: ") + reason);
        return onClipboard ? InsertionOutcome::copied : InsertionOutcome::notCopied;
    }
    auto& typer = *services_.typer;
    // The keyboard must still go where typing began: when that window closes
    // or the user switches away, the rest would land wherever the focus went.
    // Only a known window is asked after (the X server answers at once; the
    // accessibility bus could take long enough to stall every chunk).
    const auto stillThere = [this, &front] {
        if (!front || front->window == 0) return true;
        const auto now = services_.frontmost();
        return now && now->identifier == front->identifier && now->isSelf == front->isSelf &&
               now->window == front->window;
    };
    for (const auto& chunk : typingChunks(text)) {
        if (!stillThere() || !typer.type(chunk)) {
            typer.finish();
            return failed;  // the whole text is on the clipboard, where it would go
        }
        services_.sleep(pauseAfterChunk);
    }
    if (pressEnter && trusted() && !isFrontmostSelf() && stillThere()) typer.press(returnKeysym, {});
    typer.finish();
    if (!trusted()) return failed;
    if (snapshot) {
        services_.timers->after(clipboardRestoreDelay,
                                [this, text, snapshot = *snapshot] { restoreClipboard(text, snapshot); });
    }
    return InsertionOutcome::inserted;
}

void TextInserter::restoreClipboard(const std::string& insertedText, const ClipboardSnapshot& snapshot) {
    const auto current = services_.clipboard->readText();
    if (!current || *current != insertedText) return;  // something else was copied since
    services_.clipboard->write(snapshot);
}

const char* TextInserter::whyNotTyped(std::string_view text, bool clipboardOnly) {
    if (clipboardOnly) return "clipboard only (the setting, or the dictation began in this application)";
    if (!trusted()) return "this application may not send keys";
    if (isFrontmostSelf()) return "this application is in front";
    if (!focusedFieldAcceptsText()) return "the focused element takes no text";
    if (!services_.typer->canType(text)) return "the keyboard cannot type the text";
    return nullptr;
}

bool TextInserter::isFrontmostSelf() {
    const auto front = services_.frontmost();
    return front && front->isSelf;
}

bool TextInserter::focusedFieldAcceptsText() {
    switch (services_.accessibility->focusedElement()) {
    case FocusedElement::unknown:  // the text is on the clipboard regardless
    case FocusedElement::textField: return true;
    case FocusedElement::passwordField:
    case FocusedElement::other: return false;
    }
    return false;
}

bool TextInserter::postCommandShortcut(CommandKey key) {
    if (!trusted() || isFrontmostSelf()) return false;
    return services_.typer->press(commandKeysym(key), platform::desktop::KeyModifiers{.control = true});
}

std::optional<std::string> TextInserter::readSelectedText() {
    if (!trusted()) return std::nullopt;
    auto selection = services_.accessibility->selectedText();
    if (!selection || detail::trimmedUtf8(*selection).empty()) return std::nullopt;
    return selection;
}

}  // namespace talvero
