// Text insertion with the desktop's pieces: typing through XTest into a
// focused X window under several layouts, Qt's clipboard put back by a Qt
// timer, and what the focused element says deciding whether to type.
#include <gtest/gtest.h>

#include "talvero/TextInsertion.h"
#include "talvero/desktop/DesktopAccessibility.h"
#include "talvero/desktop/DesktopBackends.h"
#include "talvero/desktop/QtClipboard.h"
#include "talvero/desktop/QtTimerScheduler.h"

#include "platform/desktop/FocusedAccessible.h"
#include "platform/desktop/KeyTyper.h"

#include <XvfbFixture.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "KeyReceiver.h"

#include <thread>

namespace {

using platform::desktop::FocusedAccessible;
using talvero::InsertionOutcome;

// All entries go into one QMimeData, so the clipboard offers them as alternatives of a single
// item. The clipboard takes ownership of the object, which is why nothing here deletes it.
void putOnClipboard(const std::vector<std::pair<QString, QByteArray>>& entries) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : entries) data->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

TEST(QtClipboardTest, ASnapshotKeepsEveryTypeAndWritesThemBack) {
    talvero::desktop::QtClipboard clipboard;
    QGuiApplication::clipboard()->clear();
    // An empty clipboard gives no snapshot at all, so a caller has to check the result before
    // using it.
    EXPECT_FALSE(clipboard.snapshot());

    // The image bytes contain a zero, so their length is given: 0x89, P, N, G, 0 and 1 make 6.
    // Without it QByteArray would stop at the zero and hold 4 bytes, and the comparison below
    // would no longer cover binary data.
    putOnClipboard({{"text/plain", "hello"}, {"text/html", "<b>hello</b>"}, {"image/png", QByteArray("\x89PNG\0\1", 6)}});
    const auto snapshot = clipboard.snapshot();
    ASSERT_TRUE(snapshot);
    // The outer list counts clipboard items and the inner one the types of an item: one item with
    // plain text, HTML and PNG gives sizes 1 and 3.
    ASSERT_EQ(snapshot->size(), 1u);
    EXPECT_EQ(snapshot->front().size(), 3u);

    // Overwriting first makes the checks after the write meaningful, since the HTML and the image
    // can then only come from the snapshot.
    clipboard.writeText("dictated");
    EXPECT_EQ(clipboard.readText(), "dictated");
    clipboard.write(*snapshot);
    const QMimeData* back = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(back->data("text/html"), "<b>hello</b>");
    EXPECT_EQ(back->data("image/png"), QByteArray("\x89PNG\0\1", 6));
    EXPECT_EQ(clipboard.readText(), "hello");
}

TEST(DesktopAccessibilityTest, TheFocusedElementDecides) {
    struct Case {
        std::optional<FocusedAccessible> focus;
        talvero::FocusedElement expected;
    };
    // A missing report and a report of some other element are kept apart because insertion treats
    // them differently: with unknown it types, with other it only copies, as the insertion tests
    // below show.
    const Case cases[] = {
        {std::nullopt, talvero::FocusedElement::unknown},
        {FocusedAccessible{FocusedAccessible::Kind::password, 1, {}}, talvero::FocusedElement::passwordField},
        {FocusedAccessible{FocusedAccessible::Kind::text, 1, {}}, talvero::FocusedElement::textField},
        {FocusedAccessible{FocusedAccessible::Kind::other, 1, {}}, talvero::FocusedElement::other},
    };
    for (const auto& c : cases) {
        talvero::desktop::DesktopAccessibility accessibility([] { return true; }, [&c] { return c.focus; });
        EXPECT_EQ(accessibility.focusedElement(), c.expected);
    }
    // The selection comes back with its outer spaces, untrimmed.
    talvero::desktop::DesktopAccessibility selecting(
        [] { return true; },
        [] { return FocusedAccessible{FocusedAccessible::Kind::text, 1, std::string(" word ")}; });
    EXPECT_EQ(selecting.selectedText(), " word ");
    // The focus reader does hand over a selection here, so the empty result shows that it is
    // withheld because the field is a password field.
    talvero::desktop::DesktopAccessibility secret(
        [] { return true; },
        [] { return FocusedAccessible{FocusedAccessible::Kind::password, 1, std::string("hunter2")}; });
    EXPECT_FALSE(secret.selectedText());
}

// GoogleTest builds a new fixture object for each test, so each one has its own X server, and a
// layout or window from one test does not reach the next.
class DesktopInsertionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ready()) << "Xvfb did not start";
        typer_ = platform::desktop::makeX11KeyTyper(server_.display());
        ASSERT_TRUE(typer_);
        timers_ = std::make_shared<talvero::desktop::QtTimerScheduler>();
    }

    // Builds an inserter whose surroundings are fixed: the front application is "Editor"
    // throughout, and the focus is whatever the caller passes. The lambdas capture by value
    // because the parameters are gone once this returns, while the inserter goes on calling them.
    talvero::TextInserter inserter(std::optional<FocusedAccessible> focus, bool self = false) {
        return talvero::TextInserter({typer_, std::make_shared<talvero::desktop::QtClipboard>(),
                                      std::make_shared<talvero::desktop::DesktopAccessibility>(
                                          [] { return true; }, [focus] { return focus; }),
                                      [self] { return talvero::FrontApplication{"Editor", self}; }, timers_,
                                      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }});
    }

    // Members are destroyed in reverse order, so the server is declared first in order to outlive
    // the fixture's hold on the typer connected to it.
    tvtest::XvfbFixture server_;
    std::shared_ptr<platform::desktop::KeyTyper> typer_;
    std::shared_ptr<talvero::desktop::QtTimerScheduler> timers_;
};

TEST_F(DesktopInsertionTest, TypesExactlyUnderGermanAndFrenchLayoutsAndPutsTheClipboardBack) {
    // The emoji has no key in either layout, and é in the German one is reached only through a
    // dead key, so the typer has to manage characters without a plain key of their own.
    const std::pair<const char*, std::string> cases[] = {
        {"de", "Gr\u00FC\u00DFe, \u00E9t\u00E9 \u00DF \U0001F600 ok"},
        {"fr", "O\u00F9 \u00E7a ? \u00C0 bient\u00F4t \U0001F44D \u00DF"},
    };
    for (const auto& [layout, text] : cases) {
        SCOPED_TRACE(layout);
        // The typer was made in SetUp, before this change, so the second round also checks that it
        // follows a layout switched during its lifetime.
        ASSERT_EQ(server_.run(std::string("setxkbmap ") + layout), 0);
        desktoptest::KeyReceiver receiver(server_.display());
        putOnClipboard({{"text/plain", "before"}, {"text/html", "<i>before</i>"}});
        auto insert = inserter(std::nullopt);  // no focused element reported: type anyway
        receiver.pause();  // busy: it reads its keys only once the insertion is over
        EXPECT_EQ(insert.insertText(text, false, false, std::nullopt).outcome, InsertionOutcome::inserted);
        receiver.resume();
        // The size counts UTF-8 bytes, not characters: the French text has 21 characters but 29
        // bytes, as each accented letter and ß takes 2 and the emoji 4.
        EXPECT_EQ(receiver.waitForText(text.size()), text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(text));
        // The restore hangs on a Qt timer, which fires only while events are processed. qWaitFor
        // does that; a plain sleep here would leave the dictated text in place.
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::clipboard()->text() == "before"; }, 3000));
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/html"), "<i>before</i>");
    }
}

TEST_F(DesktopInsertionTest, SomethingCopiedMeanwhileIsKept) {
    desktoptest::KeyReceiver receiver(server_.display());
    putOnClipboard({{"text/plain", "before"}});
    auto insert = inserter(FocusedAccessible{FocusedAccessible::Kind::text, 1, {}});
    EXPECT_EQ(insert.insertText("typed", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    // This has to happen before the restore timer fires, so that the timer finds a clipboard that
    // no longer holds the dictated text.
    QGuiApplication::clipboard()->setText("copied meanwhile");
    QTest::qWait(1200);  // past the 0.8 s restore
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "copied meanwhile");
}

TEST_F(DesktopInsertionTest, NothingIsTypedWhereItMustNotBe) {
    struct Case {
        const char* name;
        std::optional<FocusedAccessible> focus;
        bool self;
        bool clipboardOnly;
        std::optional<std::string> target;
    };
    // Each row has one reason to refuse. An unreported focus alone would be typed into, so in the
    // last three rows the refusal comes from the other columns. The last row is refused because
    // inserter() reports "Editor" in front while the target is "Terminal".
    const Case cases[] = {
        {"password field", FocusedAccessible{FocusedAccessible::Kind::password, 1, {}}, false, false, {}},
        {"not a text field", FocusedAccessible{FocusedAccessible::Kind::other, 1, {}}, false, false, {}},
        {"this application in front", std::nullopt, true, false, {}},
        {"clipboard only", std::nullopt, false, true, {}},
        {"another application than the target", std::nullopt, false, false, std::string("Terminal")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktoptest::KeyReceiver receiver(server_.display());
        putOnClipboard({{"text/plain", "before"}});
        auto insert = inserter(c.focus, c.self);
        EXPECT_EQ(insert.insertText("secret words", false, c.clipboardOnly, c.target).outcome, InsertionOutcome::copied);
        QTest::qWait(1000);
        EXPECT_EQ(receiver.text(), "");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "secret words");  // never put back
    }
}

TEST_F(DesktopInsertionTest, WhenTheTargetWindowGoesAwayTheRestIsNotTypedElsewhere) {
    struct Case {
        const char* name;
        bool targetCloses;
        const char* nextClass;  // the window that takes the keyboard after the first chunk
    };
    // In the second case the class stays "Editor", so comparing application names would not notice
    // the switch; the window itself has to be compared.
    const Case cases[] = {
        {"the target closes and this application's window takes the focus", true, "Talvero"},
        {"the user switches to another window of the same application", false, "Editor"},
    };
    const std::string text = "The first chunk goes, the rest of this dictation must stay on the clipboard.";
    // Taken from the inserter's own splitting, so the expectation follows if the chunk size
    // changes. The text must stay long enough for more than one chunk, or nothing would be left to
    // hold back.
    const std::string firstChunk = talvero::TextInserter::typingChunks(text).front();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = std::make_unique<desktoptest::KeyReceiver>(server_.display(), "Editor");
        std::unique_ptr<desktoptest::KeyReceiver> next;
        std::string typedInTarget;
        putOnClipboard({{"text/plain", "before"}});
        // Built by hand instead of through inserter(), because the front application must be read
        // live from the X server and the pause is used to change windows in mid-insertion. The
        // callbacks hold references to locals, all declared earlier and so destroyed after the
        // inserter.
        talvero::TextInserter insert(
            {typer_, std::make_shared<talvero::desktop::QtClipboard>(),
             std::make_shared<talvero::desktop::DesktopAccessibility>([] { return true; },
                                                                     [] { return std::nullopt; }),
             [this] { return talvero::desktop::frontmostApplication(talvero::desktop::DesktopKind::x11,
                                                                    server_.display()); },
             timers_, [&](std::chrono::milliseconds pause) {
                 std::this_thread::sleep_for(pause);
                 // Only the first pause swaps the windows; later ones just sleep.
                 if (next) return;
                 // Read before the target may be closed, since its text goes with it. Waiting also
                 // ensures that the first chunk has arrived before the focus moves.
                 typedInTarget = target->waitForText(firstChunk.size());
                 if (c.targetCloses) target.reset();
                 next = std::make_unique<desktoptest::KeyReceiver>(server_.display(), c.nextClass);
             }});
        // The outcome differs from the plain copied of the test above because part of the text had
        // already been typed.
        EXPECT_EQ(insert.insertText(text, true, false, std::string("Editor")).outcome, InsertionOutcome::copiedAfterFailure);
        EXPECT_EQ(typedInTarget, firstChunk);
        QTest::qWait(1000);  // past the 0.8 s restore, and time for stray keys to arrive
        // If no pause ever ran, there is no second window, and the next line would dereference
        // null.
        ASSERT_TRUE(next);
        EXPECT_EQ(next->text(), "");
        // The target still exists only in the second case, where it must have received nothing
        // beyond the first chunk.
        if (target) EXPECT_EQ(target->text(), firstChunk);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(text));  // the whole text, kept
    }
}

}  // namespace
