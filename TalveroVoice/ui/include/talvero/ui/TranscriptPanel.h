#pragma once
// The transcribe page's right-hand card: the environment's last transcript,
// cleaned or raw, edited in place, with Copy, Insert, Save changes, the
// output line and Clear (after a confirmation); while there is none, an
// empty state with "Import audio" and "Try sample". Keeps no text of its own:
// it shows and writes the environment's values through the page's model.
// Main thread only.

#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace talvero::pages {
class TranscribeModel;
}
namespace talvero::uikit {
class KitButton;
class SegmentedControl;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class OutputLine;

class TranscriptPanel : public QWidget {
    Q_OBJECT
public:
    // `model` and `services` outlive the panel; `openImporter` opens the page's chooser.
    TranscriptPanel(pages::TranscribeModel& model, const PageServices& services, std::function<void()> openImporter,
                    QWidget* parent = nullptr);

    // Re-reads what the panel shows.
    void refresh();
    // The trash button: asks, and clears on "Clear".
    void requestClear();

    struct Parts {
        uikit::TextLabel* caption = nullptr;
        uikit::SegmentedControl* rawControl = nullptr;  // "Clean", "Raw"
        QWidget* body = nullptr;                        // editor and footer
        QPlainTextEdit* editor = nullptr;
        uikit::KitButton* copy = nullptr;
        uikit::KitButton* insert = nullptr;
        uikit::KitButton* save = nullptr;
        OutputLine* outputLine = nullptr;  // the model and the confidence
        uikit::KitButton* clear = nullptr;
        QWidget* empty = nullptr;
        uikit::TextLabel* emptyMessage = nullptr;
        uikit::KitButton* emptyImport = nullptr;
        QAbstractButton* emptySample = nullptr;
    };
    const Parts& parts() const { return parts_; }

private:
    void build();

    pages::TranscribeModel& model_;
    const PageServices& services_;
    std::function<void()> openImporter_;
    Parts parts_;
    bool refreshing_ = false;
};

}  // namespace talvero::ui
