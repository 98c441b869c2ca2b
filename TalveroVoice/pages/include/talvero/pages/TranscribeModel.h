#pragma once
// The transcribe page's state and operations, with its transcript panel's:
// the page's own flags (raw view, open chooser and confirmation, the import
// error, the drop highlight), what the recorder card and the panel show of
// the environment, and the operations behind their controls. An import or a
// drop is a file's run in the environment that begins by copying the file on
// a worker into the private temporary folder (busy and cancellable from the
// start) and removes the copy once its transcription returns; those tasks
// outlive the page. Everything durable lives in the environment and the
// settings. Main thread only.

#include "talvero/KeyCombo.h"
#include "talvero/MainTask.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/RecordingState.h"
#include "talvero/pages/TranscribeTexts.h"
#include "talvero/pages/ViewModel.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero {
class AppEnvironment;
}

namespace talvero::pages {

class TranscribeModel : public ViewModel {
    Q_OBJECT
public:
    struct Services {
        std::function<void(const std::string&)> copyText;  // replaces the clipboard's text
        std::function<void()> transcribeSample;             // the bundled sample as a file
        std::filesystem::path copyFolder;  // where copies go; empty: the private one on disk
        std::string locale;                // how counts are written (ICU id); empty: the process's
    };

    TranscribeModel(std::shared_ptr<AppEnvironment> env, Services services, QObject* parent = nullptr);
    ~TranscribeModel() override;

    // ---- the recorder card ----------------------------------------------
    const ModelDescriptor& selectedModel() const;
    bool isModelInstalled() const;
    std::string statusWord() const;
    std::string timerText() const;
    bool isRecording() const;
    bool isBusy() const;  // requesting permission or transcribing
    bool isStarting() const;  // a start waits for the microphone; a press cancels it
    bool microphoneWorks() const;  // the sound server lets a recording start (no state says otherwise)
    bool isCancelling() const;  // a cancel waits for the transcription's work to stop
    bool isLiveListening() const;
    bool meterActive() const;  // recording or live: the bars are drawn in the accent
    std::vector<float> levels() const;
    TranscribeActions actions() const;
    ChoiceMenu modelMenu() const;
    ChoiceMenu languageMenu() const;
    ChoiceMenu cleanupMenu() const;
    // The words beside the keys: "Hold anywhere" or "Press anywhere", by the activation setting.
    std::string hintText() const;
    // The keys that start dictation here (dictationTrigger); none where no key does.
    std::vector<std::string> hintKeys() const;
    // The environment's state as this page shows it: a note's failure reads
    // as idle here (it stays on the note taker).
    RecordingState pageState() const;
    // The failed state's message, unless the failure was a note's.
    std::optional<std::string> failureMessage() const;

    void toggleRecording();
    void stopAndTranscribe();  // "Stop & transcribe"
    void cancelDictation();
    void startLiveListening();
    void stopLiveListening();  // "Stop live": persists the choice, with the stop cue
    void trySample();
    void chooseModel(const std::string& id);
    void chooseLanguage(const std::string& code);
    void chooseCleanup(const std::string& raw);
    // The failure banner's close: back to idle (only from failed).
    void dismissFailure();

    // ---- page state -------------------------------------------------------
    bool showRaw() const { return showRaw_; }
    void setShowRaw(bool raw);
    bool showImporter() const { return showImporter_; }
    void setShowImporter(bool open);
    bool showClearConfirmation() const { return showClearConfirmation_; }
    void setShowClearConfirmation(bool open);
    const std::optional<std::string>& importError() const { return importError_; }
    // The import banner's close: clears the error only.
    void dismissImportError();
    bool isDropTargeted() const { return isDropTargeted_; }
    void setDropTargeted(bool targeted);

    // ---- import and drop --------------------------------------------------
    // The chooser's outcome: an error shows; no file does nothing; else the first file is imported.
    void handleImportResult(const std::optional<std::string>& error, const std::vector<std::filesystem::path>& files);
    void importFile(const std::filesystem::path& file);
    // A drag the page takes: any with a URL, so that whatever is dropped is
    // answered (transcribed, or a message saying why not).
    static bool acceptsDrag(const QList<QUrl>& urls);
    // A drag the page lights up for: its first URL is a local audio file.
    static bool offersAudio(const QList<QUrl>& urls);
    // Takes the first URL; false (refused, with a message unless there was no
    // URL) for one that is no local file, a file that is not audio, or while
    // a dictation or another file is under way.
    bool handleDrop(const QList<QUrl>& urls);
    // The latest import or drop (copy, transcription, removal), for tests.
    const MainTask& lastImport() const { return lastImport_; }

    // ---- the transcript panel ---------------------------------------------
    std::string displayedText() const;
    bool hasTranscript() const;
    std::string wordCaption() const;
    bool hasRaw() const;  // the Clean/Raw control shows
    // The output line: the model id and "· <percent>%", while there is a last output.
    std::optional<std::pair<std::string, std::string>> outputLine() const;

    void setDisplayedText(const std::string& text);
    void copyTranscript();
    void insertTranscript();
    void saveEdits();
    void clearTranscript();

private:
    // The environment's last transcript is this page's, not a note's.
    bool showsOwnTranscript() const;
    std::string shownRaw() const;
    std::string shownCleaned() const;
    void startImport(std::filesystem::path source, std::string_view prefix);
    // Why `file` is not taken, by the dialog and by a drop alike: a regular
    // file that is not audio, or a dictation or another file under way.
    std::optional<std::string> refusal(const std::filesystem::path& file) const;
    // The environment is busy: the sentence naming `file`, with the way out.
    static std::string busyImportMessage(const AppEnvironment& env, const std::filesystem::path& file);
    // The same naming what the user knows it by (the sample: sampleRecordingName).
    static std::string busyImportNaming(const AppEnvironment& env, std::string_view shownName);
    // The name the user knows a file by: its base name.
    static std::string userFileName(const std::filesystem::path& source);
    // `whileBusy`: the banner tells of other work under way, and goes when it ends.
    void setImportError(std::string message, bool whileBusy = false);
    static MainTask runImport(std::weak_ptr<AppEnvironment> weak, QPointer<TranscribeModel> model,
                              std::filesystem::path source, std::filesystem::path folder, std::string prefix);

    std::shared_ptr<AppEnvironment> env_;
    Services services_;
    bool showRaw_ = false;
    bool showImporter_ = false;
    bool showClearConfirmation_ = false;
    std::optional<std::string> importError_;
    bool importErrorWhileBusy_ = false;
    bool importErrorIsNoSpeech_ = false;  // the banner tells a file of no words
    bool isDropTargeted_ = false;
    MainTask lastImport_;
};

}  // namespace talvero::pages
