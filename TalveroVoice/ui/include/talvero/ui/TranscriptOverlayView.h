#pragma once
// The content of the recording and live capsules: a dark card with a header
// and the running transcript, and under it a capsule with cancel, a level
// meter and stop. Reads everything from the overlay state and redraws when it
// changes; the buttons call the state's operations. Dragging its background
// moves the panel. Main thread only; `state` must outlive the view.

#include "talvero/pages/TranscriptOverlayModel.h"
#include "talvero/uikit/WindowDragArea.h"

#include "platform/observe/Signal.h"

#include <vector>

class QAbstractButton;
class QLabel;

namespace talvero::uikit {
class WaveformView;
}

namespace talvero::ui {

class TranscriptText;

class TranscriptOverlayView : public uikit::WindowDragArea {
    Q_OBJECT
public:
    TranscriptOverlayView(pages::OverlayMode mode, pages::OverlayState& state, QWidget* parent = nullptr);

    pages::OverlayMode mode() const { return mode_; }
    // What is shown now, for tests and previews.
    QString title() const;
    QString shownText() const;  // after the tail rule, before any head truncation
    QString elapsed() const;    // empty in live mode
    std::vector<float> meterLevels() const;
    // Its height with the transcript at its tallest (three lines of the
    // system font, whose height differs between desktops).
    int tallestHeight() const;
    QAbstractButton* cancelButton() const { return cancel_; }
    QAbstractButton* stopButton() const { return stop_; }

private:
    void refresh();
    void stopPressed();

    pages::OverlayMode mode_;
    pages::OverlayState& state_;
    QLabel* title_ = nullptr;
    QLabel* elapsed_ = nullptr;
    TranscriptText* text_ = nullptr;
    uikit::WaveformView* meter_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QAbstractButton* stop_ = nullptr;
    std::vector<platform::Subscription> subscriptions_;
};

}  // namespace talvero::ui
