// Finishing a dictation: interpretation, cleanup, the record, delivery and
// the outcome the user sees and hears. The transcript itself is never logged.
#include "talvero/AppEnvironment.h"
#include "talvero/TranscriptionError.h"

#include "talvero/CleanupMode.h"
#include "talvero/CustomCleanupRules.h"
#include "talvero/SettingsStore.h"
#include "talvero/TextCleanup.h"
#include "talvero/TranscriptInterpretation.h"

#include "talvero/RecordingFiles.h"

#include "QuietFiles.h"
#include "UnicodeText.h"

namespace talvero {

namespace {

// The line breaks after which no space is added.
bool endsWithSpaceOrBreak(const std::string& text) {
    const icu::UnicodeString unicode = detail::toUnicode(text);
    if (unicode.isEmpty()) return true;
    const UChar32 last = unicode.char32At(unicode.moveIndex32(unicode.length(), -1));
    return detail::isWhiteSpace(last) || detail::isNewline(last);
}

}  // namespace

void AppEnvironment::setInsertionResult(const InsertionResult& result) {
    lastInsertion.set(result.outcome);
    lastInsertionMessage.set(std::string(result.message));
    lastInsertionReason = result.reason;
    if (!result.message.empty()) lastActionMessage.set(std::string(result.message));
}

std::string AppEnvironment::textForInsertion(const std::string& text) const {
    if (!settings().addSpaceAfterPaste.get() || endsWithSpaceOrBreak(text)) return text;
    return text + " ";
}

void AppEnvironment::finishTranscription(const TranscriptionOutput& output, bool insert, double duration,
                                         const std::optional<std::filesystem::path>& recording) {
    const bool isDictation = recordingContext.get() == TranscriptSource::dictation;
    noSpeechHeard.set(std::nullopt);
    // Before anything shows the work as done with nothing storing it.
    const auto dropRecording = [this, &recording] {
        if (recording) discardRecording(*recording);
    };
    std::string interpreted = output.text;
    std::optional<VoiceCommandAction> action;
    if (isDictation && settings().voiceCommandsEnabled.get()) {
        InterpretationResult result = interpretTranscript(output.text, true, false);
        interpreted = std::move(result.text);
        action = result.action;
    }
    // A note's transcript is the note taker's: once its recording holds it
    // (heldNote), Transcribe's own (a file's, a dictation's) comes back.
    struct OwnTranscript {
        std::string raw, cleaned;
        std::optional<TranscriptionOutput> output;
    };
    std::optional<OwnTranscript> own;
    if (recordingContext.get() == TranscriptSource::note && !lastTranscriptIsNote.get() && !lastRaw.get().empty()) {
        own = OwnTranscript{lastRaw.get(), lastCleaned.get(), lastOutput};
    }
    // `keepNote`: the note's text stays Home's last transcript.
    const auto giveBackOwn = [this, &own](bool keepNote) {
        if (!own) return;
        lastOutput = own->output;
        lastOutputChanged.emit();
        lastTranscriptIsNote.set(false);
        lastRaw.set(own->raw);
        givingBackOwn_ = keepNote;
        lastCleaned.set(own->cleaned);
        givingBackOwn_ = false;
    };
    lastOutput = output;
    lastOutputChanged.emit();
    lastTranscriptIsNote.set(recordingContext.get() == TranscriptSource::note);
    lastRaw.set(output.text);
    elapsed.set(duration);

    if (action) {
        dropRecording();
        performVoiceCommand(*action);
        lastCleaned.set("");
        scheduleIdleUnload();
        return;
    }

    const CleanupMode mode = recordingIsFormat.get()
                                 ? CleanupMode::advanced
                                 : settings().cleanupMode();
    const std::vector<VocabularyRule> vocabulary = services_.vocabulary ? services_.vocabulary() : std::vector<VocabularyRule>{};
    const std::string cleaned = cleanTranscript(interpreted, mode, settings().customRules.get(), vocabulary,
                                                settings().writeNumbersAsDigits.get());
    lastCleaned.set(cleaned);

    if (detail::trimmedUtf8(cleaned).empty()) {
        dropRecording();
        giveBackOwn(false);  // a note of no words has nothing to hold
        if (settings().tellWhenNoSpeech.get()) {
            lastActionMessage.set(std::string("No speech detected."));
            noSpeechHeard.set(recordingContext.get());
            if (isDictation) {
                showStatus("No speech detected", "exclamationmark", 1.6);
                playCue(SoundFeedback::Cue::attention);
            }
        }
        scheduleIdleUnload();
        return;
    }

    if (recordingContext.get() == TranscriptSource::note) {
        // Stored only by "Save note": until then its recording stands for it.
        const auto heldBefore = unsavedNote;
        if (recording) holdUnsavedNote(*recording);
        if (unsavedNote && unsavedNote != heldBefore) giveBackOwn(true);
    } else if (settings().historyEnabled.get() && services_.saveTranscript) {
        const auto id = recording ? recordingName(*recording).id : std::nullopt;
        if (services_.saveTranscript(TranscriptToSave{output.text, cleaned, output, recordingContext.get(), duration, id})) {
            dropRecording();
        } else {
            // Not stored: the recording waits for a retry (a start that
            // finds the record stored by then deletes it), and Home says so
            // unless it already tells why the store takes nothing.
            const bool kept = recording && keepAudioForRetry(*recording);
            if (storeNotice.get().empty()) {
                // The cause found on the file, so a full disk is said only when it is full.
                const std::string why = history_ && !history_->lastRefusal().empty()
                                            ? history_->lastRefusal()
                                            : std::string("the transcript store could not write it; check the disk "
                                                          "that holds it");
                storeNotice.set("The last dictation was not saved to History: " + why +
                                (kept ? ", then press Retry on " + keptRecordingPage(false) +
                                            " to transcribe its recording again."
                                      : "."));
            }
        }
    } else {
        dropRecording();
    }

    const std::string delivered = textForInsertion(cleaned);
    const bool clipboardOnly = settings().clipboardOnly.get();
    if (insert) {
        const InsertionResult result =
            services_.insertText ? services_.insertText(delivered, settings().pressEnterAfterInsertion.get(),
                                                        clipboardOnly || targetWasTalvero.get(), targetBundleID.get())
                                 : InsertionResult{};
        setInsertionResult(result);
        if (result.outcome == InsertionOutcome::copied && result.message.empty() && targetBundleID.get()) {
            const auto front = services_.frontmostApplication ? services_.frontmostApplication() : std::nullopt;
            if (!front || front->identifier != targetBundleID.get()) {
                lastActionMessage.set(std::string(kFocusChangedMessage));
            }
        }
    } else if (clipboardOnly) {
        const bool copied = services_.clipboard && services_.clipboard->writeText(delivered);
        setInsertionResult({copied ? InsertionOutcome::copied : InsertionOutcome::notCopied, {}, {}});
    } else {
        lastInsertion.set(std::nullopt);
        lastInsertionMessage.set(std::string());
        lastInsertionReason.clear();
    }

    if (isDictation) {
        const auto outcome = lastInsertion.get();
        if (outcome == InsertionOutcome::notCopied) {
            // The desktop keeps the clipboard from a client without the focus.
            showStatus(settings().historyEnabled.get() ? "Not copied: see History" : "Not copied", "exclamationmark",
                       1.6);
        } else if (outcome == InsertionOutcome::inserted) {
            showStatus("Inserted", "checkmark", 1.2);
        } else if (!lastInsertionMessage.get().empty()) {
            // Why it was only copied (part of it may have gone out): "Copied to clipboard" alone would hide it.
            showStatus(lastInsertionMessage.get(), "exclamationmark.triangle", 1.6);
        } else if (outcome) {
            showStatus("Copied to clipboard", "doc.on.doc", 1.2);
        } else {
            showStatus("Transcript ready", "checkmark", 1.2);
        }
        playCue(SoundFeedback::Cue::finish);
    }
    scheduleIdleUnload();
}

}  // namespace talvero
