/*
 * Turns a recording state into a waveform and a clock text. HeroWaveform feeds its view the
 * caller's levels while recording and a stock idle shape otherwise, and HeroTime chooses which
 * length to show. Neither keeps a timer, so the caller has to call present() for each new value.
 */
#include "talvero/ui/HeroWaveform.h"

#include "talvero/pages/HomeTexts.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/TextLabel.h"
#include "talvero/uikit/WaveformView.h"

#include <QHBoxLayout>

namespace talvero::ui {

HeroWaveform::HeroWaveform(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedHeight(58);
    present(RecordingState::idle(), {});
}

void HeroWaveform::present(const RecordingState& state, const std::vector<float>& levels) {
    const bool recording = state.kind == RecordingState::Kind::recording;
    const double dimmed = recording ? 0.22 : 0.14;
    // Exact comparison works because both values come from the same two literals. Going from idle
    // to recording changes 0.14 to 0.22 and replaces the view; further levels in the same run
    // reuse it.
    if (dimmed != dimmed_) {
        // The dimmed opacity is part of the view's style: a new view for the other one.
        delete view_;
        view_ = new uikit::WaveformView({uikit::Palette::signalText(), 58, 4, 4.5, dimmed}, this);
        layout()->addWidget(view_);
        dimmed_ = dimmed;
    }
    view_->setLevels(recording ? levels : pages::heroIdleLevels());
}

class HeroTime::Label : public uikit::TextLabel {
public:
    explicit Label(QWidget* parent)
        : uikit::TextLabel("0:00", uikit::kitFont(uikit::Typeface::systemMono, 12, uikit::FontWeight::medium),
                           uikit::ColorRole::inkMuted, parent) {}
};

HeroTime::HeroTime(QWidget* parent) : QWidget(parent), label_(new Label(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
}

void HeroTime::present(const RecordingState& state, double elapsed, std::optional<double> lastAudioDuration) {
    const double seconds =
        // A run under way shows its own time, never the length of the file before it.
        state.kind == RecordingState::Kind::recording || state.kind == RecordingState::Kind::transcribing
            ? elapsed
            : lastAudioDuration.value_or(0.0);
    // With 12 seconds elapsed and a last file of 95, a recording shows 12 and an idle state 95, or
    // 0 without a last file.
    label_->setText(QString::fromStdString(pages::heroClockText(seconds)));
}

QString HeroTime::text() const { return label_->text(); }

}  // namespace talvero::ui
