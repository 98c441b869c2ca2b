// The cleanup shortcut over the selection, and learned corrections, on a
// real store.
#include "FileSizeCap.h"
#include "StoredEnvironmentFixture.h"

namespace selection_cleanup_tests {

using namespace storedenvtest;
using talvero::InsertionOutcome;
using talvero::NotificationAuthorization;
using talvero::RecordingState;

class SelectionCleanupTest : public StoredEnvironmentTest {
protected:
    // Presses the shortcut and lets the worker's result reach the main thread.
    void cleanSelection() {
        env_->lastInsertion.set(std::nullopt);
        env_->cleanupSelection();
        ASSERT_TRUE(coretest::pumpUntil([&] { return env_->lastInsertion.get().has_value(); }));
    }
};

TEST_F(SelectionCleanupTest, DuringARecordingTheShortcutDoesNothing) {
    accessibility_->selection = "some text";
    env_->state.set(RecordingState::recording());
    env_->handleShortcutPress(talvero::ShortcutAction::cleanupSelection);
    EXPECT_EQ(accessibility_->reads, 0);
    EXPECT_EQ(env_->state.get(), RecordingState::recording());
    EXPECT_EQ(env_->lastActionMessage.get(), std::nullopt);
    EXPECT_TRUE(replacements_.empty());
    EXPECT_TRUE(clipboard_->written.empty());
}

TEST_F(SelectionCleanupTest, WithoutTrustItFailsAndReadsNothing) {
    accessibility_->trusted = false;
    accessibility_->selection = "some text";
    env_->cleanupSelection();
    EXPECT_EQ(env_->state.get(), RecordingState::failed("Cleaning selected text needs permission to type into other apps."));
    EXPECT_EQ(accessibility_->reads, 0);
    EXPECT_TRUE(replacements_.empty());
}

TEST_F(SelectionCleanupTest, ABlankOrMissingSelectionAsksForOne) {
    for (const std::optional<std::string>& selection : {std::optional<std::string>(), std::optional<std::string>(" \n\t \n")}) {
        env_->lastActionMessage.set(std::nullopt);
        accessibility_->selection = selection;
        env_->cleanupSelection();
        EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Select some text first."));
        EXPECT_EQ(env_->lastRaw.get(), "");
        EXPECT_TRUE(replacements_.empty());
    }
    EXPECT_EQ(env_->state.get(), RecordingState::idle());
}

TEST_F(SelectionCleanupTest, VerbatimAppliesOnlyTheVocabularyAndNumbersToTheTrimmedSelection) {
    settings_->cleanupModeRaw.set("no such mode");  // reads as verbatim
    settings_->writeNumbersAsDigits.set(true);
    addVocabulary("teh", "the");
    accessibility_->selection = "  um teh two  cats\n";
    cleanSelection();
    EXPECT_EQ(replacements_, std::vector<std::string>{"um the 2  cats"});
    EXPECT_EQ(env_->lastRaw.get(), "  um teh two  cats\n");
    EXPECT_EQ(env_->lastCleaned.get(), "um the 2  cats");
    EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::inserted));
    EXPECT_EQ(env_->lastActionMessage.get(), std::nullopt);
    EXPECT_TRUE(clipboard_->written.empty());
}

TEST_F(SelectionCleanupTest, TheSettingsModeAppliesNeverTheFormatStyle) {
    settings_->cleanupModeRaw.set("light");
    env_->recordingIsFormat.set(true);
    accessibility_->selection = "um so so this works";
    cleanSelection();
    EXPECT_EQ(env_->lastCleaned.get(), "So this works");
}

TEST_F(SelectionCleanupTest, ARefusedSelectionIsCopiedWithTheInsertionSpace) {
    selectionEditable_ = false;
    const struct {
        bool addSpace;
        std::string selection;
        std::string copied;
    } rows[] = {
        {true, "hello there", "hello there "},
        {false, "hello there", "hello there"},
    };
    for (const auto& row : rows) {
        settings_->addSpaceAfterPaste.set(row.addSpace);
        accessibility_->selection = row.selection;
        cleanSelection();
        ASSERT_FALSE(clipboard_->written.empty());
        EXPECT_EQ(clipboard_->written.back(), row.copied);
        EXPECT_EQ(env_->lastCleaned.get(), row.selection);
        EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::copied));
        EXPECT_EQ(env_->lastActionMessage.get(),
                  std::optional<std::string>("Selection was not editable — copied instead."));
    }
}

TEST_F(SelectionCleanupTest, TrustLostAfterReadingCopiesInsteadOfWriting) {
    class LosesTrust final : public talvero::Accessibility {
    public:
        bool isTrusted() override { return asked++ == 0; }
        talvero::FocusedElement focusedElement() override { return talvero::FocusedElement::textField; }
        std::optional<std::string> selectedText() override { return std::string("hello"); }
        int asked = 0;
    };
    auto services = env_->services();
    services.accessibility = std::make_shared<LosesTrust>();
    env_.reset();
    env_ = talvero::AppEnvironment::make(std::move(services));
    cleanSelection();
    EXPECT_TRUE(replacements_.empty());
    EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::copied));
}

TEST_F(SelectionCleanupTest, TheCleaningRunsOffTheMainThreadAndReplacesTheSameSelection) {
    settings_->cleanupModeRaw.set("light");
    accessibility_->selection = "um so so this works";
    env_->cleanupSelection();
    // Nothing is applied before the main thread takes the worker's result.
    EXPECT_TRUE(replacements_.empty());
    EXPECT_EQ(env_->lastInsertion.get(), std::nullopt);
    ASSERT_TRUE(coretest::pumpUntil([&] { return env_->lastInsertion.get().has_value(); }));
    EXPECT_EQ(replacements_, std::vector<std::string>{"So this works"});
    EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::inserted));
    EXPECT_EQ(env_->lastActionMessage.get(), std::nullopt);
}

TEST_F(SelectionCleanupTest, ASelectionChangedWhileCleaningIsNotOverwritten) {
    settings_->cleanupModeRaw.set("light");
    settings_->addSpaceAfterPaste.set(false);
    accessibility_->selection = "um so so this works";
    env_->cleanupSelection();
    accessibility_->selection = "something else the user picked";
    ASSERT_TRUE(coretest::pumpUntil([&] { return env_->lastInsertion.get().has_value(); }));
    EXPECT_TRUE(replacements_.empty());
    ASSERT_EQ(clipboard_->written.size(), 1u);
    EXPECT_EQ(clipboard_->written.back(), "So this works");
    EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::copied));
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Selection changed — copied instead."));
}

TEST_F(SelectionCleanupTest, APressWhileACleanupRunsIsIgnored) {
    accessibility_->selection = "hello there";
    env_->cleanupSelection();
    env_->cleanupSelection();
    ASSERT_TRUE(coretest::pumpUntil([&] { return env_->lastInsertion.get().has_value(); }));
    EXPECT_TRUE(context_->drainAndJoin([] { coretest::pump(); }));
    EXPECT_EQ(replacements_.size(), 1u);
}

// ---- learned corrections --------------------------------------------------

TEST_F(SelectionCleanupTest, LearningTable) {
    const struct {
        const char* name;
        std::string recognized;
        std::string edited;
        std::vector<std::string> learned;
    } rows[] = {
        {"one word fixed", "I met Jon today", "I met John today", {"Jon → John"}},
        {"case only", "see you at noon", "see you at Noon", {}},
        {"lengths two apart", "ask Bob now", "ask Bobby now", {"Bob → Bobby"}},
        {"under three characters", "ask Jo now", "ask Joe now", {}},
        {"three edits apart", "the kitten", "the kitxyz", {}},
        {"lengths three apart", "the cat", "the catchy", {}},
        {"first letters differ", "the cat sat", "the bat sat", {}},
        {"no letter", "in 1999 then", "in 2001 then", {}},
        {"a word inserted", "I met Jon", "I met John there", {}},
        {"equal texts", "I met Jon", "I met Jon", {}},
        {"four fixes: the first three", "Jon thier recieve adress", "John their receive address",
         {"Jon → John", "thier → their", "recieve → receive"}},
        {"one misspelling fixed two ways", "Jon met Jon", "John met Joan", {"Jon → John", "Jon → Joan"}},
    };
    for (const auto& row : rows) {
        for (const auto& entry : store().vocabularyEntries()) store().remove(*entry);
        store().save();
        env_->learnCorrections(row.recognized, row.edited);
        std::vector<std::string> expected = row.learned;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(vocabulary(), expected) << row.name;
    }
}

TEST_F(SelectionCleanupTest, ALearnedWordIsAnnouncedOnceWhenAllowed) {
    env_->learnCorrections("I met Jon and thier dog", "I met John and their dog");
    ASSERT_EQ(notifications_->added.size(), 1u);
    EXPECT_EQ(notifications_->added[0].title, "Word learned");
    EXPECT_EQ(notifications_->added[0].body, "Jon → John");
    EXPECT_TRUE(talvero::Uuid::fromString(notifications_->added[0].identifier));

    const auto entries = store().vocabularyEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0]->isEnabled.get());
    EXPECT_EQ(entries[0]->createdAt.get(), clock_->now());
}

TEST_F(SelectionCleanupTest, NotificationAuthorizationDecidesThePost) {
    const struct {
        NotificationAuthorization status;
        bool grants;
        std::size_t posted;
        int requests;
    } rows[] = {
        {NotificationAuthorization::authorized, false, 1, 0},
        {NotificationAuthorization::provisional, false, 1, 0},
        {NotificationAuthorization::notDetermined, true, 1, 1},
        {NotificationAuthorization::notDetermined, false, 0, 1},
        {NotificationAuthorization::denied, true, 0, 0},
        {NotificationAuthorization::ephemeral, true, 0, 0},
    };
    for (const auto& row : rows) {
        notifications_->added.clear();
        notifications_->requests = 0;
        notifications_->status = row.status;
        notifications_->grants = row.grants;
        env_->postWordLearnedNotification({"Jon", "John", false});
        EXPECT_EQ(notifications_->added.size(), row.posted) << static_cast<int>(row.status);
        EXPECT_EQ(notifications_->requests, row.requests);
    }
}

// On a disk that is full, learned words the store did not take are neither
// kept in memory (gone at quit) nor announced as learned.
TEST_F(SelectionCleanupTest, WordsTheStoreDidNotTakeAreNotLearnedNorAnnounced) {
    auto container = std::shared_ptr<talvero::ModelContainer>(
        talvero::ModelContainer::open(scratch_ / "store" / "Vurer.store"));
    talvero::AppEnvironment::Services stored = services();
    stored.container = container;
    stored.saveTranscript = nullptr;
    stored.notifications = notifications_;
    auto env = talvero::AppEnvironment::make(std::move(stored));
    {
        tvtest::FileSizeCap full(0);
        env->learnCorrections("I met Jon and thier dog", "I met John and their dog");
    }
    EXPECT_TRUE(notifications_->added.empty()) << "announced as learned";
    EXPECT_TRUE(container->mainContext().vocabularyEntries().empty()) << "kept only in memory";
    env->learnCorrections("I met Jon", "I met John");
    EXPECT_EQ(container->mainContext().vocabularyEntries().size(), 1u) << "learned once the disk has room";
}

TEST_F(SelectionCleanupTest, KnownTermsInAnyCaseAreSkippedAndNothingIsAnnounced) {
    addVocabulary("JON", "Jonathan");
    env_->learnCorrections("I met Jon today", "I met John today");
    EXPECT_EQ(vocabulary(), std::vector<std::string>{"JON → Jonathan"});
    EXPECT_TRUE(notifications_->added.empty());
}

TEST_F(SelectionCleanupTest, SettingsTurnLearningAndItsNotificationOff) {
    settings_->notifyWhenWordLearned.set(false);
    env_->learnCorrections("I met Jon", "I met John");
    EXPECT_EQ(vocabulary(), std::vector<std::string>{"Jon → John"});
    EXPECT_TRUE(notifications_->added.empty());

    settings_->learnFromCorrections.set(false);
    env_->learnCorrections("the recieve", "the receive");
    EXPECT_EQ(vocabulary(), std::vector<std::string>{"Jon → John"});
}

TEST_F(SelectionCleanupTest, AnEditOfTheLastTranscriptLearnsAgainstItsRawText) {
    env_->saveNote("I met Jon", "Untitled note", std::nullopt);
    const auto record = records().at(0);
    record->text = "I met Jon.";  // cleaned differently: the raw text is what is compared
    env_->learnFromEdit("I met John");
    EXPECT_EQ(vocabulary(), std::vector<std::string>{"Jon → John"});
    EXPECT_EQ(record->text.get(), "I met John");
    EXPECT_EQ(env_->lastCleaned.get(), "I met John");
    EXPECT_FALSE(store().hasChanges());
}

TEST_F(SelectionCleanupTest, AnEditWithoutALastRecordOnlyReplacesTheText) {
    env_->learnFromEdit("I met John");
    EXPECT_EQ(env_->lastCleaned.get(), "I met John");
    EXPECT_TRUE(vocabulary().empty());
}

}  // namespace selection_cleanup_tests
