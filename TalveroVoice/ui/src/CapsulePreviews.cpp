#include "CapsulePreviews.h"

#include "talvero/ui/StatusHUDView.h"
#include "talvero/ui/TranscriptOverlayView.h"

#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace talvero::ui {

namespace {

// A mid-grey backdrop: the capsules are translucent and drawn over other windows.
QWidget* backdropAround(QWidget* content) {
    auto* backdrop = new QWidget;
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, QColor(0x8a, 0x90, 0x96));
    backdrop->setPalette(palette);
    auto* layout = new QVBoxLayout(backdrop);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return backdrop;
}

std::vector<float> sampleLevels() {
    std::vector<float> levels;
    for (int i = 0; i < 36; ++i) levels.push_back(static_cast<float>(0.15 + 0.7 * std::fabs(std::sin(i * 0.45))));
    return levels;
}

// Sample states live as long as the process: previews are made and dropped freely.
pages::OverlayState& previewState(bool paused) {
    static auto speaking = [] {
        auto state = std::make_unique<pages::OverlayState>();
        state->elapsed = 83.4;
        state->levels = sampleLevels();
        state->liveLevels = sampleLevels();
        state->dictationPreview = std::string(
            "So the plan for Thursday is to move the review to the afternoon, send the draft to the whole team "
            "tonight and collect every comment before lunch, then we merge what is agreed and ship on Friday");
        return state;
    }();
    static auto resting = [] {
        auto state = std::make_unique<pages::OverlayState>();
        state->liveAudioPaused = true;
        state->livePreview = std::string("this is hidden while paused");
        return state;
    }();
    return paused ? *resting : *speaking;
}

}  // namespace

QWidget* makeRecordingCapsulePreview() {
    return backdropAround(new TranscriptOverlayView(pages::OverlayMode::dictation, previewState(false)));
}

QWidget* makeLiveCapsulePreview() {
    return backdropAround(new TranscriptOverlayView(pages::OverlayMode::live, previewState(true)));
}

QWidget* makeStatusCapsulePreview() { return backdropAround(new StatusHUDView("Transcribing\u2026", "waveform")); }

}  // namespace talvero::ui
