#pragma once
// The note taker: a note card (title, typed notes beside the transcript,
// "Save note") and a side column with the recorder (status, timer, record
// button, meter) and the six newest saved notes, which load back into the
// page when chosen. Follows the environment's recording and last transcript
// and the store's note records. Main thread only.

#include "platform/observe/Signal.h"
#include "talvero/pages/HomeTexts.h"
#include "talvero/pages/NoteTakerModel.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace talvero::uikit {
class KitButton;
class LiveIndicator;
class StatusPill;
class TextLabel;
class WaveformView;
}  // namespace talvero::uikit

namespace talvero::ui {

class ErrorBanner;
class RecordButton;

class NoteTakerPage : public QWidget {
    Q_OBJECT
public:
    // Needs `services.env` and `services.context`.
    explicit NoteTakerPage(PageServices services, QWidget* parent = nullptr);
    ~NoteTakerPage() override;

    pages::NoteTakerModel& model() { return *model_; }

    // For tests and the screenshot tool.
    struct NoteRow {
        QPushButton* button = nullptr;
        uikit::TextLabel* title = nullptr;
        uikit::TextLabel* date = nullptr;
        bool selected = false;
    };
    struct Parts {
        uikit::KitButton* newNote = nullptr;
        QVBoxLayout* bannerSlot = nullptr;
        ErrorBanner* errorBanner = nullptr;  // a note's failure or a refused press; else null
        ErrorBanner* keptBanner = nullptr;   // notes kept for a retry; null when none
        std::optional<pages::DictationBanner> shownKept;  // what keptBanner shows
        QLineEdit* title = nullptr;
        QPlainTextEdit* notes = nullptr;
        uikit::StatusPill* localPill = nullptr;
        uikit::TextLabel* transcript = nullptr;
        QWidget* emptyTranscript = nullptr;
        QWidget* saved = nullptr;
        uikit::KitButton* save = nullptr;
        uikit::LiveIndicator* liveIndicator = nullptr;
        uikit::TextLabel* statusWord = nullptr;
        uikit::TextLabel* timer = nullptr;
        RecordButton* recordButton = nullptr;
        uikit::WaveformView* meter = nullptr;
        uikit::KitButton* stop = nullptr;
        QWidget* transcribing = nullptr;
        uikit::TextLabel* singleMicrophone = nullptr;
        uikit::TextLabel* otherWork = nullptr;  // another page's work under way
        uikit::TextLabel* count = nullptr;
        uikit::TextLabel* noNotes = nullptr;
        QVBoxLayout* rowSlot = nullptr;
        std::vector<NoteRow> rows;
    };
    const Parts& parts() const { return parts_; }

private:
    void build();
    QWidget* buildNoteCard();
    QWidget* buildSideColumn();
    void refresh();
    void refreshBanner();
    void refreshKeptNotes();
    void refreshRows();

    PageServices services_;
    std::unique_ptr<pages::NoteTakerModel> model_;
    Parts parts_;
    // What the rows show now: rebuilt only when this changes.
    std::vector<std::string> shownRows_;
    std::vector<platform::Subscription> watches_;
};

// The page for the router.
QWidget* makeNoteTakerPage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui
