#pragma once
// The dictation fixture's environment over a real store (SQLite in memory),
// with recording fakes for the clipboard, the accessibility answers, the
// selection's replacement and the desktop notifications.

#include "DictationFixture.h"

#include "talvero/AudioFiles.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/UserNotifications.h"
#include "talvero/VocabularyEntry.h"

namespace storedenvtest {

using namespace dictationtest;

class ScriptedAccessibility final : public talvero::Accessibility {
public:
    bool isTrusted() override { return trusted; }
    talvero::FocusedElement focusedElement() override { return talvero::FocusedElement::textField; }
    std::optional<std::string> selectedText() override {
        ++reads;
        return selection;
    }
    bool trusted = true;
    std::optional<std::string> selection;
    int reads = 0;
};

class RecordingNotifications final : public talvero::UserNotificationCenter {
public:
    void authorizationStatus(std::function<void(talvero::NotificationAuthorization)> done) override { done(status); }
    void requestAuthorization(std::function<void(bool)> done) override {
        ++requests;
        done(grants);
    }
    void add(const talvero::UserNotification& notification) override { added.push_back(notification); }
    talvero::NotificationAuthorization status = talvero::NotificationAuthorization::authorized;
    bool grants = true;
    int requests = 0;
    std::vector<talvero::UserNotification> added;
};

class StoredEnvironmentTest : public DictationTest {
protected:
    StoredEnvironmentTest() {
        modelStore_->refresh();
        fs::create_directories(scratch_ / "files");
        talvero::AppEnvironment::Services stored = services();
        stored.container = container_;
        stored.saveTranscript = nullptr;  // the real records
        stored.clipboard = clipboard_;
        stored.accessibility = accessibility_;
        stored.replaceSelectedText = [this](const std::string& text) {
            replacements_.push_back(text);
            return selectionEditable_;
        };
        stored.notifications = notifications_;
        env_ = talvero::AppEnvironment::make(std::move(stored));
    }

    talvero::ModelContext& store() const { return container_->mainContext(); }
    std::vector<std::shared_ptr<talvero::TranscriptRecord>> records() const { return store().transcriptsNewestFirst(); }

    // A WAV file named `name` whose frames spell `tokens`.
    fs::path audioFile(const std::string& name, const std::vector<int>& tokens) {
        const auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(tokens), 16384);
        const auto written = talvero::writeTemporaryAudioFile(audio, "tvtest", scratch_ / "files");
        EXPECT_TRUE(written);
        const fs::path file = scratch_ / "files" / name;
        fs::rename(written.value_or(fs::path()), file);
        return file;
    }

    void addVocabulary(const std::string& term, const std::string& replacement) {
        store().insert(std::make_shared<talvero::VocabularyEntry>(term, replacement));
        store().save();
    }
    // "term → replacement" of every entry, sorted (entries made at one time have no order).
    std::vector<std::string> vocabulary() const {
        std::vector<std::string> entries;
        for (const auto& entry : store().vocabularyEntries()) {
            entries.push_back(entry->term.get() + " → " + entry->replacement.get());
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    std::shared_ptr<talvero::ModelContainer> container_{talvero::ModelContainer::inMemory()};
    std::shared_ptr<RecordingClipboard> clipboard_ = std::make_shared<RecordingClipboard>();
    std::shared_ptr<ScriptedAccessibility> accessibility_ = std::make_shared<ScriptedAccessibility>();
    std::shared_ptr<RecordingNotifications> notifications_ = std::make_shared<RecordingNotifications>();
    std::vector<std::string> replacements_;
    bool selectionEditable_ = true;
};

}  // namespace storedenvtest
