#pragma once
// The transcribe page: the header with the model badge and "Import audio",
// the failure and import banners, the recorder card (status, record button,
// clock, level bars, actions, the model, language and cleanup menus, the
// shortcut hint) beside the transcript panel, side by side when the page is
// wide enough, else stacked. The whole page takes drops of a local audio
// file. Follows the environment and the settings. Main thread only.

#include "talvero/pages/TranscribeModel.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QBoxLayout;
class QVBoxLayout;

namespace talvero::uikit {
class KitButton;
class LiveIndicator;
class StatusPill;
class TextLabel;
class WaveformView;
}  // namespace talvero::uikit

namespace talvero::ui {

class ChoiceMenuButton;
class DropHighlight;
class ErrorBanner;
class KeyComboBadge;
class RecordButton;
class TranscriptPanel;

class TranscribePage : public QWidget {
    Q_OBJECT
public:
    // Needs `services.env`.
    explicit TranscribePage(PageServices services, QWidget* parent = nullptr);
    ~TranscribePage() override;

    pages::TranscribeModel& model() { return *model_; }
    // Re-reads everything the page shows (done after each observed change).
    void refresh();
    // "Import audio" and "Import": the chooser for one audio file.
    void openImporter();

    struct Parts {
        uikit::StatusPill* modelBadge = nullptr;  // "LOCAL" or "MODEL MISSING"
        uikit::KitButton* importButton = nullptr;
        ErrorBanner* failureBanner = nullptr;     // null when absent
        ErrorBanner* importBanner = nullptr;      // null when absent
        QBoxLayout* workArea = nullptr;           // left to right when wide, else top to bottom
        QWidget* recorderCard = nullptr;
        uikit::LiveIndicator* liveIndicator = nullptr;
        uikit::TextLabel* statusWord = nullptr;
        uikit::StatusPill* livePill = nullptr;
        uikit::TextLabel* cardBadge = nullptr;    // "READY" or "SETUP"
        RecordButton* recordButton = nullptr;
        uikit::TextLabel* timer = nullptr;
        uikit::WaveformView* levels = nullptr;
        QWidget* busyRow = nullptr;               // spinner, "Transcribing on device…", Cancel
        QWidget* recordingRow = nullptr;          // "Stop & transcribe", Cancel
        QWidget* liveRow = nullptr;               // "Stop live", "Open Settings"
        QWidget* readyRow = nullptr;              // "Start live listening", "Import"
        uikit::KitButton* installModel = nullptr;
        uikit::KitButton* busyCancel = nullptr;
        uikit::TextLabel* busyLabel = nullptr;
        uikit::KitButton* stopAndTranscribe = nullptr;
        uikit::KitButton* recordingCancel = nullptr;
        uikit::KitButton* stopLive = nullptr;
        QAbstractButton* openSettings = nullptr;
        uikit::KitButton* startLive = nullptr;
        QAbstractButton* importLink = nullptr;
        ChoiceMenuButton* modelMenu = nullptr;
        ChoiceMenuButton* languageMenu = nullptr;
        ChoiceMenuButton* cleanupMenu = nullptr;
        KeyComboBadge* hintKeys = nullptr;
        uikit::TextLabel* hintText = nullptr;  // "Hold anywhere" or "Press anywhere"; hidden with the keys
        QAbstractButton* trySample = nullptr;
        TranscriptPanel* panel = nullptr;
        DropHighlight* dropHighlight = nullptr;
    };
    const Parts& parts() const { return parts_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    QWidget* buildRecorderCard();
    void refreshBanners();

    PageServices services_;
    std::unique_ptr<pages::TranscribeModel> model_;
    QVBoxLayout* bannerSlot_ = nullptr;
    Parts parts_;
};

// The page for the router.
QWidget* makeTranscribePage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui
