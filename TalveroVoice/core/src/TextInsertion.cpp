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

InsertionResult TextInserter::insertText(const std::string& text, bool pressEnter, bool clipboardOnly,
                                        const std::optional<std::string>& targetID) {
    if (text.empty()) return {};
    const auto front = services_.frontmost();
    if (targetID && (!front || front->identifier != *targetID)) {
        const char* reason = front ? "another application is in front now"
                                   : "the desktop did not say which application is in front";
        applog::info(std::string("dictation: not typed: ") + reason);
        return {services_.clipboard->writeText(text) ? InsertionOutcome::copied : InsertionOutcome::notCopied, {},
                reason};
    }
    const auto snapshot = services_.clipboard->snapshot();
    const bool onClipboard = services_.clipboard->writeText(text);
    if (front && front->identifier.empty() && !front->isSelf) {
        // The keys would reach no application.
        applog::info("dictation: not typed: no window has the keyboard");
        return {onClipboard ? InsertionOutcome::copied : InsertionOutcome::notCopied, {}, "no window has the keyboard"};
    }
    const InsertionOutcome failed = onClipboard ? InsertionOutcome::copiedAfterFailure : InsertionOutcome::notCopied;
    const InsertionOutcome copied = onClipboard ? InsertionOutcome::copied : InsertionOutcome::notCopied;
    if (!clipboardOnly && !trusted() && services_.typer && services_.typer->isReconnecting()) {
        // Allowed, but the session died a moment ago: not a refusal.
        applog::info("dictation: not typed: the desktop's typing session ended");
        return {copied, kTypingStoppedMessage, "the desktop's typing session ended"};
    }
    if (const char* reason = whyNotTyped(clipboardOnly)) {
        applog::info(std::string("dictation: not typed: ") + reason);
        return {copied, {}, reason};
    }
    auto& typer = *services_.typer;
    if (!typer.canType(text)) {
        InsertionResult refused = typerProblem(copied);
        applog::info("dictation: not typed: " + refused.reason);
        return refused;
    }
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
    // The whole text is on the clipboard, where it would go. Where no key of
    // a character went out, nothing was typed, and the log says so.
    bool typedAny = false;
    const auto stopped = [&](InsertionResult result) {
        typer.finish();
        applog::info(std::string(typedAny ? "dictation: typing stopped part-way: " : "dictation: not typed: ") +
                     result.reason);
        return result;
    };
    const auto stoppedOutcome = [&] { return typedAny ? failed : copied; };
    for (const auto& chunk : typingChunks(text)) {
        if (!stillThere()) return stopped({stoppedOutcome(), kFocusChangedMessage, "the window lost the keyboard"});
        if (!typer.type(chunk)) {
            typedAny = typedAny || typer.sentAnyCharacter();
            return stopped(typerProblem(stoppedOutcome()));
        }
        typedAny = true;
        services_.sleep(pauseAfterChunk);
    }
    if (pressEnter && trusted() && !isFrontmostSelf() && stillThere() && !typer.press(returnKeysym, {})) {
        return stopped(typerProblem(failed));
    }
    typer.finish();
    if (!trusted()) return {failed, kTypingStoppedMessage, "this application may no longer send keys"};
    if (snapshot) {
        services_.timers->after(clipboardRestoreDelay,
                                [this, text, snapshot = *snapshot] { restoreClipboard(text, snapshot); });
    }
    return {InsertionOutcome::inserted, {}, {}};
}

void TextInserter::waitForHeldKeys() const {
    if (services_.typer) services_.typer->waitForHeldKeys();
}

InsertionResult TextInserter::typerProblem(InsertionOutcome outcome) const {
    using platform::desktop::TypingProblem;
    const bool partWay = outcome != InsertionOutcome::copied;
    switch (services_.typer->problem()) {
    case TypingProblem::keyHeld: return {outcome, kKeyHeldMessage, "a key of the user's was still held"};
    case TypingProblem::keyPressed: return {outcome, kKeyPressedMessage, "the user pressed a key while it was typed"};
    case TypingProblem::sessionLost:
        return {outcome, kTypingStoppedMessage, "the desktop's typing session ended"};
    case TypingProblem::keyRepeated:
        return {outcome, kStrayCharactersMessage, "a key may have repeated in the focused window"};
    case TypingProblem::cannotType:
        // Before any key, the layout's lack is no news: plain "Copied".
        return {outcome, partWay ? kTypingStoppedMessage : std::string_view(), "the keyboard cannot type the text"};
    case TypingProblem::notSent:
    case TypingProblem::none: break;
    }
    return {outcome, kTypingStoppedMessage, "a key could not be sent"};
}

void TextInserter::restoreClipboard(const std::string& insertedText, const ClipboardSnapshot& snapshot) {
    const auto current = services_.clipboard->readText();
    if (!current || *current != insertedText) return;  // something else was copied since
    services_.clipboard->write(snapshot);
}

const char* TextInserter::whyNotTyped(bool clipboardOnly) {
    if (clipboardOnly) return "clipboard only (the setting, or the dictation began in this application)";
    if (!trusted()) return "this application may not send keys";
    if (isFrontmostSelf()) return "this application is in front";
    if (!focusedFieldAcceptsText()) return "the focused element takes no text";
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
