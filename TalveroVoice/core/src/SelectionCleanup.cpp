// The cleanup shortcut over the selected text, and learning word fixes from
// the user's edits of a transcript. Texts are never logged.
#include "talvero/AppEnvironment.h"

#include "talvero/ModelContainer.h"
#include "talvero/MainTask.h"
#include "talvero/ModelContext.h"
#include "talvero/SettingsStore.h"
#include "talvero/StoreError.h"
#include "talvero/TextCleanup.h"
#include "talvero/TranscriptRecord.h"
#include "talvero/UserNotifications.h"
#include "talvero/VocabularyEntry.h"

#include "AppLog.h"
#include "SettingCleanup.h"
#include "UnicodeText.h"

namespace talvero {

namespace {

constexpr int kMostCorrectionsPerEdit = 3;

}  // namespace

detail::SettingCleanup detail::SettingCleanup::of(const AppEnvironment& environment) {
    const auto& services = environment.services();
    const SettingsStore& settings = *services.settings;
    return SettingCleanup{settings.cleanupMode(), settings.customRules.get(),
                          services.vocabulary ? services.vocabulary() : std::vector<VocabularyRule>{},
                          settings.writeNumbersAsDigits.get()};
}

std::string detail::SettingCleanup::clean(std::string_view text) const {
    return cleanTranscript(text, mode, rules, vocabulary, numbersAsDigits);
}

std::string detail::cleanInSettingMode(const AppEnvironment& environment, std::string_view text) {
    return SettingCleanup::of(environment).clean(text);
}

void AppEnvironment::cleanupSelection() {
    if (state.get().kind == RecordingState::Kind::recording) return;
    Accessibility* accessibility = services_.accessibility.get();
    if (!accessibility || !accessibility->isTrusted()) {
        state.set(RecordingState::failed("Cleaning selected text needs permission to type into other apps."));
        return;
    }
    // One cleanup at a time: a second press while one runs would clean the
    // same selection again and race it for the replacement.
    if (selectionCleanupRunning_) return;
    std::optional<std::string> selection = accessibility->selectedText();
    if (!selection || detail::trimmedUtf8(*selection).empty()) {
        lastActionMessage.set(std::string("Select some text first."));
        return;
    }
    // A long selection takes a while to clean: a worker does it, and the
    // main thread applies the result.
    selectionCleanupRunning_ = true;
    std::weak_ptr<AppEnvironment> weak = weak_from_this();
    const MainExecutor post = context().executor();
    context().runOnWorker([weak, post, cleanup = detail::SettingCleanup::of(*this), selection = std::move(*selection)] {
        std::string cleaned = cleanup.clean(selection);
        post([weak, selection, cleaned = std::move(cleaned)] {
            if (auto self = weak.lock()) self->applySelectionCleanup(selection, cleaned);
        });
    });
}

void AppEnvironment::applySelectionCleanup(const std::string& selection, const std::string& cleaned) {
    selectionCleanupRunning_ = false;
    lastTranscriptIsNote.set(false);
    lastRaw.set(selection);
    lastCleaned.set(cleaned);

    // The replacement goes only over the selection that was cleaned; when the
    // user has moved on meanwhile, the text goes to the clipboard instead.
    Accessibility* accessibility = services_.accessibility.get();
    const bool trusted = accessibility && accessibility->isTrusted();
    const bool sameSelection = trusted && accessibility->selectedText() == selection;
    if (sameSelection && services_.replaceSelectedText && services_.replaceSelectedText(cleaned)) {
        setInsertionResult({InsertionOutcome::inserted, {}, {}});
        return;
    }
    if (!services_.clipboard || !services_.clipboard->writeText(textForInsertion(cleaned))) {
        setInsertionResult({InsertionOutcome::notCopied, {}, {}});
        lastActionMessage.set(std::string("The desktop did not let this application set the clipboard."));
        return;
    }
    setInsertionResult({InsertionOutcome::copied, {}, {}});
    lastActionMessage.set(std::string(trusted && !sameSelection ? "Selection changed — copied instead."
                                                                : "Selection was not editable — copied instead."));
}

void AppEnvironment::learnCorrections(const std::string& recognized, const std::string& edited) {
    if (!settings().learnFromCorrections.get() || recognized == edited) return;
    const std::vector<LearnedCorrection> corrections = diffCorrections(recognized, edited, kMostCorrectionsPerEdit);
    if (corrections.empty() || !services_.container) return;

    ModelContext& store = services_.container->mainContext();
    std::vector<std::string> knownTerms;
    try {
        for (const auto& entry : store.vocabularyEntries()) knownTerms.push_back(entry->term.get());
    } catch (const StoreError&) {
        knownTerms.clear();  // a failed fetch counts as an empty vocabulary
    }
    const auto known = [&knownTerms](const std::string& term) {
        const icu::UnicodeString wanted = detail::toUnicode(term);
        for (const auto& existing : knownTerms) {
            if (detail::equalIgnoringCase(detail::toUnicode(existing), wanted)) return true;
        }
        return false;
    };

    // Terms added by this edit are not checked against its later fixes: one
    // misspelling fixed two ways gives two entries.
    std::vector<LearnedCorrection> learned;
    std::vector<ModelContext::EntryPtr> added;
    for (const auto& correction : corrections) {
        if (known(correction.term)) continue;
        auto entry = std::make_shared<VocabularyEntry>(
            VocabularyEntry::Values{Uuid::random(), correction.term, correction.replacement, true, now()});
        try {
            store.insert(entry);
        } catch (const StoreError&) {
            continue;
        }
        added.push_back(std::move(entry));
        learned.push_back(correction);
    }
    if (learned.empty()) return;
    try {
        store.save();
    } catch (const StoreError& error) {
        // Taken back, not announced: kept only in memory they would look
        // learned and be gone at quit.
        for (const auto& entry : added) store.remove(*entry);
        applog::error(std::string("vocabulary: learned words were not saved: ") + error.what());
        return;
    }
    if (settings().notifyWhenWordLearned.get()) postWordLearnedNotification(learned.front());
}

void AppEnvironment::learnFromEdit(const std::string& editedText) {
    const std::optional<Uuid> id = lastRecordID.get();
    ModelContext::RecordPtr record;
    if (id && services_.container) {
        try {
            record = services_.container->mainContext().transcript(*id);
        } catch (const StoreError&) {
            record = nullptr;
        }
    }
    if (!record) {
        lastCleaned.set(editedText);
        return;
    }
    learnCorrections(record->rawText.get(), editedText);
    record->text = editedText;
    lastCleaned.set(editedText);
    try {
        services_.container->mainContext().save();
    } catch (const StoreError&) {
        // The edit stays in the context for the next save.
    }
}

void AppEnvironment::postWordLearnedNotification(LearnedCorrection correction) {
    postUserNotification("Word learned", correction.term + " → " + correction.replacement);
}

}  // namespace talvero
