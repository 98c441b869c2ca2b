#include "talvero/TextInsertion.h"

#include "platform/desktop/KeyTyper.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using talvero::ClipboardSnapshot;
using talvero::FocusedElement;
using talvero::InsertionOutcome;
using talvero::TextInserter;

// Records what would have been typed and pressed, and fails where a test tells it to. The public
// fields are both the settings a test makes and the record it reads afterwards.
class FakeTyper final : public platform::desktop::KeyTyper {
public:
    bool type(std::string_view utf8) override {
        // failAfter is the number of chunks accepted before the refusal: 0 refuses the first
        // chunk, 1 lets one through, and no value never fails. A refused chunk is not recorded, so
        // typed.size() counts the successful ones.
        if (failAfter && typed.size() == *failAfter) return false;
        typed.emplace_back(utf8);
        return true;
    }
    bool press(platform::desktop::KeySymbol key, platform::desktop::KeyModifiers modifiers) override {
        // Keys are written as decimal numbers, so Ctrl with 'z' is recorded as "ctrl+122". Control
        // is the one modifier that leaves a trace here.
        presses.push_back((modifiers.control ? "ctrl+" : "") + std::to_string(key));
        return true;
    }
    bool canType(std::string_view utf8) const override {
        return !refusesAll && utf8.find_first_of(untypeable) == std::string_view::npos;
    }
    // Counted and not just flagged, so a test can tell one call from two.
    void finish() override { ++finished; }
    // Gives the configured reason whether or not anything failed; the inserter has to decide when
    // to ask.
    platform::desktop::TypingProblem problem() const override { return why; }
    bool isReconnecting() const override { return reconnecting; }
    bool sentAnyCharacter() const override { return sentSome; }
    std::string untypeable;  // characters that would not arrive as themselves
    bool refusesAll = false;  // canType says no to any text (a key still held)
    platform::desktop::TypingProblem why = platform::desktop::TypingProblem::cannotType;
    bool reconnecting = false;  // the desktop's session is being started again
    std::vector<std::string> typed;
    std::vector<std::string> presses;
    std::optional<std::size_t> failAfter;
    bool sentSome = true;  // the failing chunk had sent a character's key
    int finished = 0;
};

class FakeClipboard final : public talvero::Clipboard {
public:
    std::optional<ClipboardSnapshot> snapshot() override {
        // An empty clipboard is reported as no snapshot, which leaves the inserter with nothing to
        // put back.
        if (items.empty()) return std::nullopt;
        return items;
    }
    bool writeText(const std::string& text) override {
        // A refused write leaves the earlier items in place, as if the call had not been made.
        if (refuses) return false;
        // Replaces the whole content with a single plain text item, so the HTML and image parts of
        // an earlier copy are gone until a snapshot is written back.
        items = {{{"text/plain", text}}};
        return true;
    }
    std::optional<std::string> readText() override {
        for (const auto& item : items) {
            for (const auto& [type, data] : item) {
                if (type == "text/plain") return data;
            }
        }
        return std::nullopt;
    }
    void write(const ClipboardSnapshot& snapshot) override { items = snapshot; }
    ClipboardSnapshot items;
    bool refuses = false;  // the desktop keeps the clipboard from this application
};

// The initial values describe the case in which typing is allowed: permission given and a text
// field focused. A test changes just what it is about.
class FakeAccessibility final : public talvero::Accessibility {
public:
    bool isTrusted() override { return trusted; }
    FocusedElement focusedElement() override { return focus; }
    std::optional<std::string> selectedText() override { return selection; }
    bool trusted = true;
    FocusedElement focus = FocusedElement::textField;
    std::optional<std::string> selection;
};

// Two items, one of them in two formats, so putting back the plain text alone would not compare
// equal.
const ClipboardSnapshot earlierCopy{{{"text/html", "<b>x</b>"}, {"text/plain", "x"}}, {{"image/png", "PNG"}}};

// Members are public so that the case tables can arrange them.
class TextInsertionTest : public ::testing::Test {
public:
    TextInsertionTest() { clipboard_->items = earlierCopy; }

    // The shared pointers are copied when this is called, so a fake replaced afterwards does not
    // reach an inserter that already exists; swap fakes first. front_ is different: the callback
    // reads it through the fixture, so a later change is seen at once. Pauses are noted down and
    // not slept.
    TextInserter makeInserter() {
        return TextInserter({typer_, clipboard_, accessibility_, [this] { return front_; }, timers_,
                             [this](std::chrono::milliseconds pause) { pauses_.push_back(pause); }});
    }

    std::shared_ptr<FakeTyper> typer_ = std::make_shared<FakeTyper>();
    std::shared_ptr<FakeClipboard> clipboard_ = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeAccessibility> accessibility_ = std::make_shared<FakeAccessibility>();
    std::shared_ptr<talvero::ManualTimerScheduler> timers_ = std::make_shared<talvero::ManualTimerScheduler>();
    // The window number is left at its default, which is how a desktop without window information
    // looks to the inserter.
    std::optional<talvero::FrontApplication> front_ = talvero::FrontApplication{"org.gnome.TextEditor", false};
    std::vector<std::chrono::milliseconds> pauses_;
};

TEST(TypingChunksTest, EighteenUnitsKeepingSurrogatePairsWhole) {
    const std::string letters17(17, 'a');
    const std::string emoji = "\U0001F600";
    EXPECT_EQ(TextInserter::typingChunks(std::string(18, 'a')), std::vector<std::string>{std::string(18, 'a')});
    EXPECT_EQ(TextInserter::typingChunks(std::string(19, 'a')),
              (std::vector<std::string>{std::string(18, 'a'), "a"}));
    // The emoji takes two UTF-16 units, so 17 letters plus the emoji make 19. The chunk may exceed
    // 18 by one unit, because cutting there would separate the two halves of the pair.
    EXPECT_EQ(TextInserter::typingChunks(letters17 + emoji), std::vector<std::string>{letters17 + emoji});
    EXPECT_EQ(TextInserter::typingChunks(letters17 + emoji + "b"), (std::vector<std::string>{letters17 + emoji, "b"}));
    EXPECT_TRUE(TextInserter::typingChunks("").empty());
}

TEST_F(TextInsertionTest, TypesInChunksThenPressesReturnAndRestoresTheClipboardLater) {
    auto inserter = makeInserter();
    // The text has 34 units and therefore two chunks, of 18 and 16. Five of its letters take two
    // bytes each in UTF-8, so counting its 39 bytes would give three chunks.
    const std::string text = "Grüße aus der Stadt, schöne Grüße!";
    EXPECT_EQ(inserter.insertText(text, true, false, "org.gnome.TextEditor").outcome, InsertionOutcome::inserted);
    std::string typed;
    for (const auto& chunk : typer_->typed) typed += chunk;
    EXPECT_EQ(typed, text);
    EXPECT_EQ(typer_->typed.size(), 2u);
    // One pause follows each chunk, the last one included, which puts a pause before Return as
    // well.
    EXPECT_EQ(pauses_, (std::vector<std::chrono::milliseconds>{6ms, 6ms}));
    EXPECT_EQ(typer_->presses, std::vector<std::string>{std::to_string(0xff0d)});
    EXPECT_EQ(clipboard_->readText(), text);
    // The earlier copy comes back at 800 ms exactly: at 799 ms the inserted text is still there,
    // and one more millisecond restores it.
    timers_->advance(799ms);
    EXPECT_EQ(clipboard_->readText(), text);
    timers_->advance(1ms);
    EXPECT_EQ(clipboard_->items, earlierCopy);
}

TEST_F(TextInsertionTest, SomethingCopiedMeanwhileIsKept) {
    auto inserter = makeInserter();
    EXPECT_EQ(inserter.insertText("hello", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    // The clipboard no longer holds the inserted text when the restore falls due, so the restore
    // must be dropped; otherwise the user's newer copy would be overwritten.
    clipboard_->writeText("copied by the user");
    timers_->advance(1s);
    EXPECT_EQ(clipboard_->readText(), "copied by the user");
}

TEST_F(TextInsertionTest, WithNothingOnTheClipboardBeforeTheTextStays) {
    // Without an earlier snapshot there is nothing to restore, and the inserted text must not be
    // cleared in its place.
    clipboard_->items.clear();
    auto inserter = makeInserter();
    EXPECT_EQ(inserter.insertText("hello", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    timers_->advance(1s);
    EXPECT_EQ(clipboard_->readText(), "hello");
}

TEST_F(TextInsertionTest, OnlyCopiesWhenTypingIsNotPossible) {
    struct Case {
        const char* name;
        // Receives the fixture itself, so a row can change any of the fakes.
        std::function<void(TextInsertionTest&)> arrange;
        bool clipboardOnly;
        std::optional<std::string> target;
        bool earlierCopyLost;
    };
    // Rows that leave front_ alone have the text editor in front, so the target "org.kde.kate"
    // does not match it. Rows without a target accept whichever application is in front, unless it
    // is this one or there is none. The last row relies on the "w" in "secret words".
    const Case cases[] = {
        {"clipboard only", [](auto&) {}, true, std::nullopt, true},
        {"another application in front", [](auto&) {}, false, "org.kde.kate", false},
        {"no application in front but one expected", [](auto& t) { t.front_.reset(); }, false, "org.kde.kate", false},
        {"not allowed to send keys", [](auto& t) { t.accessibility_->trusted = false; }, false, std::nullopt, true},
        {"no way to send keys", [](auto& t) { t.typer_.reset(); }, false, std::nullopt, true},
        {"this application in front",
         [](auto& t) { t.front_ = talvero::FrontApplication{"talvero-vurer", true}; }, false, std::nullopt, true},
        // The X server's keyboard goes to no application (the desktop shown).
        {"no window has the keyboard", [](auto& t) { t.front_ = talvero::FrontApplication{}; }, false, std::nullopt,
         true},
        {"password field", [](auto& t) { t.accessibility_->focus = FocusedElement::passwordField; }, false,
         std::nullopt, true},
        {"not a text field", [](auto& t) { t.accessibility_->focus = FocusedElement::other; }, false, std::nullopt,
         true},
        // Typing only part of the text would lose the rest unseen.
        {"a character the layout lacks", [](auto& t) { t.typer_->untypeable = "w"; }, false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from new fakes, since an earlier row may have removed the typer or
        // withdrawn the permission.
        typer_ = std::make_shared<FakeTyper>();
        accessibility_ = std::make_shared<FakeAccessibility>();
        clipboard_->items = earlierCopy;
        front_ = talvero::FrontApplication{"org.gnome.TextEditor", false};
        // Has to run before makeInserter(), which copies the pointers; a typer removed later would
        // still be used.
        c.arrange(*this);
        auto inserter = makeInserter();
        EXPECT_EQ(inserter.insertText("secret words", false, c.clipboardOnly, c.target).outcome, InsertionOutcome::copied);
        // The row without a way to send keys has no typer to look at.
        if (typer_) {
            EXPECT_TRUE(typer_->typed.empty());
        }
        EXPECT_EQ(clipboard_->readText(), "secret words");
        timers_->advance(1s);
        EXPECT_EQ(clipboard_->readText(), "secret words");  // not put back
    }
}

TEST_F(TextInsertionTest, AClipboardTheDesktopKeepsIsNeverClaimed) {
    struct Case {
        const char* name;
        std::function<void(TextInsertionTest&)> arrange;
        std::optional<std::string> target;
        InsertionOutcome expected;
    };
    // The clipboard refuses in each row, so the outcome depends on whether the text was typed in
    // full. With failAfter at 1, the first 18 of 40 characters go out and the rest are lost, and
    // the outcome is notCopied: a failed copy outweighs the note that typing stopped part-way.
    const Case cases[] = {
        {"typed: the clipboard was only the fallback", [](auto&) {}, std::nullopt, InsertionOutcome::inserted},
        {"not typed", [](auto& t) { t.accessibility_->trusted = false; }, std::nullopt, InsertionOutcome::notCopied},
        {"a character the layout lacks", [](auto& t) { t.typer_->untypeable = "x"; }, std::nullopt,
         InsertionOutcome::notCopied},
        {"typing failed part-way", [](auto& t) { t.typer_->failAfter = 1; }, std::nullopt, InsertionOutcome::notCopied},
        {"another application in front", [](auto&) {}, "org.kde.kate", InsertionOutcome::notCopied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typer_ = std::make_shared<FakeTyper>();
        accessibility_ = std::make_shared<FakeAccessibility>();
        clipboard_->items = earlierCopy;
        clipboard_->refuses = true;
        c.arrange(*this);
        auto inserter = makeInserter();
        EXPECT_EQ(inserter.insertText(std::string(40, 'x'), false, false, c.target).outcome, c.expected);
    }
}

TEST_F(TextInsertionTest, UnknownFocusStillTypes) {
    // Unknown focus differs from FocusedElement::other, which leads to a copy only. An element
    // that cannot be identified may still take text.
    accessibility_->focus = FocusedElement::unknown;
    auto inserter = makeInserter();
    EXPECT_EQ(inserter.insertText("hi", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
}

TEST_F(TextInsertionTest, FailuresWhileTyping) {
    typer_->failAfter = 1;
    auto inserter = makeInserter();
    // Forty characters make chunks of 18, 18 and 4. The second is refused, so one is recorded, the
    // third is not tried, and the clipboard holds the whole text and not just the remainder.
    EXPECT_EQ(inserter.insertText(std::string(40, 'x'), false, false, std::nullopt).outcome,
              InsertionOutcome::copiedAfterFailure);
    EXPECT_EQ(typer_->typed.size(), 1u);
    EXPECT_EQ(typer_->finished, 1);  // borrowed keys go back
    EXPECT_EQ(clipboard_->readText(), std::string(40, 'x'));

    auto emptyText = makeInserter();
    clipboard_->items = earlierCopy;
    // An empty text is reported as copied, yet the clipboard keeps its earlier content; nothing is
    // lost by an insertion that has nothing to insert.
    EXPECT_EQ(emptyText.insertText("", false, false, std::nullopt).outcome, InsertionOutcome::copied);
    EXPECT_EQ(clipboard_->items, earlierCopy);
}

// What the typer says of a text it refused or stopped is what the user and
// the log are told; a layout's missing key before any key went out is no news
// (the panel's own "Copied to clipboard").
TEST_F(TextInsertionTest, TheTypersReasonIsWhatTheUserIsTold) {
    using platform::desktop::TypingProblem;
    struct Case {
        const char* name;
        TypingProblem problem;
        bool partWay;
        std::string_view message;
    };
    // The same problem can lead to different messages. A character without a key gives no message
    // when the text is refused up front, but says that typing stopped once part of the text is
    // already out.
    const Case cases[] = {
        {"a key still held", TypingProblem::keyHeld, false, talvero::kKeyHeldMessage},
        {"a character without a key", TypingProblem::cannotType, false, {}},
        {"the typing session gone", TypingProblem::sessionLost, false, talvero::kTypingStoppedMessage},
        {"a key pressed among the text's", TypingProblem::keyPressed, true, talvero::kKeyPressedMessage},
        {"the typing session lost part-way", TypingProblem::sessionLost, true, talvero::kTypingStoppedMessage},
        {"a key not sent", TypingProblem::notSent, true, talvero::kTypingStoppedMessage},
        {"a key that may have repeated", TypingProblem::keyRepeated, true, talvero::kStrayCharactersMessage},
        {"no key part-way", TypingProblem::cannotType, true, talvero::kTypingStoppedMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typer_ = std::make_shared<FakeTyper>();
        typer_->why = c.problem;
        // A part-way failure lets one chunk through and refuses the next, while the other rows
        // make canType refuse the text before any chunk is sent. That difference alone decides
        // between copiedAfterFailure and copied.
        if (c.partWay) {
            typer_->failAfter = 1;
        } else {
            typer_->refusesAll = true;
        }
        auto inserter = makeInserter();
        const auto result = inserter.insertText(std::string(40, 'x'), false, false, std::nullopt);
        EXPECT_EQ(result.outcome, c.partWay ? InsertionOutcome::copiedAfterFailure : InsertionOutcome::copied);
        EXPECT_EQ(result.message, c.message);
        // The reason is filled in even where the message is empty, so the log has an explanation
        // although the user sees none.
        EXPECT_FALSE(result.reason.empty());
        EXPECT_EQ(clipboard_->readText(), std::string(40, 'x'));
    }
    // Allowed, with the session dying just before the text: not a refusal.
    typer_ = std::make_shared<FakeTyper>();
    typer_->reconnecting = true;
    // Permission is missing here because the session is being restarted, so the result has to name
    // the ended session and not a missing permission.
    accessibility_->trusted = false;
    const auto reconnecting = makeInserter().insertText("words", false, false, std::nullopt);
    EXPECT_EQ(reconnecting.outcome, InsertionOutcome::copied);
    EXPECT_EQ(reconnecting.message, talvero::kTypingStoppedMessage);
    EXPECT_EQ(reconnecting.reason, "the desktop's typing session ended");
    EXPECT_TRUE(typer_->typed.empty());
    // Permission is given back because the successful insertion below shares this fake.
    accessibility_->trusted = true;

    typer_ = std::make_shared<FakeTyper>();
    auto inserter = makeInserter();
    // Comparing the whole result also checks that a success carries neither a message nor a
    // reason.
    const talvero::InsertionResult typed{InsertionOutcome::inserted, {}, {}};
    EXPECT_EQ(inserter.insertText("typed", false, false, std::nullopt), typed);
}

// Typing that stops before any character's key went out typed nothing: the
// text is copied, never said to have stopped part-way.
TEST_F(TextInsertionTest, TypingThatStopsBeforeAnyCharacterTypedNothing) {
    using platform::desktop::TypingProblem;
    struct Case {
        const char* name;
        std::size_t failAfter;  // chunks typed before the failing one
        bool sentSome;          // the failing chunk had sent a character's key
        TypingProblem problem;
        InsertionOutcome expected;
        std::string_view message;
    };
    // Typing counts as part-way when a chunk was completed or the failing chunk had already sent a
    // character. The third row shows the first half: sentSome is false for the second chunk, but
    // the first chunk is already in the window, so the outcome is copiedAfterFailure.
    const Case cases[] = {
        {"a key pressed before the first character", 0, false, TypingProblem::keyPressed, InsertionOutcome::copied,
         talvero::kKeyPressedMessage},
        {"a key pressed among the first chunk", 0, true, TypingProblem::keyPressed,
         InsertionOutcome::copiedAfterFailure, talvero::kKeyPressedMessage},
        {"a key pressed at the second chunk's start", 1, false, TypingProblem::keyPressed,
         InsertionOutcome::copiedAfterFailure, talvero::kKeyPressedMessage},
        {"the session lost before the first character", 0, false, TypingProblem::sessionLost,
         InsertionOutcome::copied, talvero::kTypingStoppedMessage},
        {"no key before the first character", 0, false, TypingProblem::cannotType, InsertionOutcome::copied, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typer_ = std::make_shared<FakeTyper>();
        typer_->failAfter = c.failAfter;
        typer_->sentSome = c.sentSome;
        typer_->why = c.problem;
        const auto result = makeInserter().insertText(std::string(40, 'x'), false, false, std::nullopt);
        EXPECT_EQ(result.outcome, c.expected);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(result.reason.empty());
        // finish() is expected once even where no character went out, so keys borrowed for the
        // text are given back on this path too.
        EXPECT_EQ(typer_->finished, 1);
        EXPECT_EQ(clipboard_->readText(), std::string(40, 'x'));
    }
}

TEST_F(TextInsertionTest, TypingStopsWhenTheKeyboardLeavesTheWindowItBeganIn) {
    using talvero::FrontApplication;
    struct Case {
        const char* name;
        std::optional<FrontApplication> after;  // in front once the first chunk is typed
    };
    // The window number starts at 7. The first row keeps the application and changes the window to
    // 8, and the third changes the application and keeps 7, so comparing just one of the two would
    // miss a switch.
    const Case cases[] = {
        {"another window of the same application", FrontApplication{"org.gnome.TextEditor", false, 8}},
        {"this application's own window", FrontApplication{"talvero-voice", true, 9}},
        {"another application", FrontApplication{"org.gnome.Terminal", false, 7}},
        {"no window at all", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typer_ = std::make_shared<FakeTyper>();
        clipboard_->items = earlierCopy;
        front_ = FrontApplication{"org.gnome.TextEditor", false, 7};
        // The pause callback stands for the user's switch: it runs after the first chunk and
        // changes what is in front before the second. Capturing c by reference is fine because the
        // inserter ends with this pass of the loop.
        TextInserter inserter({typer_, clipboard_, accessibility_, [this] { return front_; }, timers_,
                               [this, &c](std::chrono::milliseconds) { front_ = c.after; }});
        // Sixty characters make four chunks, so three are still waiting when the keyboard moves
        // away.
        const std::string text(60, 'x');
        EXPECT_EQ(inserter.insertText(text, true, false, std::string("org.gnome.TextEditor")).outcome,
                  InsertionOutcome::copiedAfterFailure);
        EXPECT_EQ(typer_->typed.size(), 1u);  // nothing after the switch
        EXPECT_TRUE(typer_->presses.empty());  // no Return either
        EXPECT_EQ(typer_->finished, 1);
        timers_->advance(1s);
        EXPECT_EQ(clipboard_->readText(), text);  // the whole text, not put back
    }

    // Without a window to compare (a Wayland desktop) the application in front
    // is not asked per chunk: the accessibility bus would stall each one.
    front_ = FrontApplication{"org.gnome.TextEditor", false};
    std::vector<int> asked;
    // Ten characters are one chunk and sixty are four. Equal call counts for both lengths mean
    // that the question is asked per insertion and not per chunk.
    for (const std::size_t length : {10u, 60u}) {
        int calls = 0;
        TextInserter windowless({std::make_shared<FakeTyper>(), clipboard_, accessibility_,
                                 [this, &calls] {
                                     ++calls;
                                     return front_;
                                 },
                                 timers_, [](std::chrono::milliseconds) {}});
        EXPECT_EQ(windowless.insertText(std::string(length, 'x'), false, false, std::nullopt).outcome,
                  InsertionOutcome::inserted);
        asked.push_back(calls);
    }
    EXPECT_EQ(asked[0], asked[1]);
}

TEST_F(TextInsertionTest, CommandsAndSelection) {
    auto inserter = makeInserter();
    EXPECT_TRUE(inserter.postCommandShortcut(talvero::CommandKey::undo));
    EXPECT_EQ(typer_->presses, std::vector<std::string>{"ctrl+" + std::to_string('z')});
    front_ = talvero::FrontApplication{"talvero-vurer", true};
    // A shortcut is refused while this application is in front, since it would act on its own
    // window; the count below stays at the one press from before.
    EXPECT_FALSE(inserter.postCommandShortcut(talvero::CommandKey::paste));
    EXPECT_EQ(typer_->presses.size(), 1u);

    // A selection of nothing but whitespace counts as no selection. Any other is returned
    // unchanged, with its surrounding spaces and line breaks.
    accessibility_->selection = "   \n ";
    EXPECT_FALSE(inserter.readSelectedText());
    accessibility_->selection = "  word \n";
    EXPECT_EQ(inserter.readSelectedText(), "  word \n");
    // The selection is still set in the fake, so the empty result comes from the missing
    // permission.
    accessibility_->trusted = false;
    EXPECT_FALSE(inserter.readSelectedText());
}

}  // namespace
