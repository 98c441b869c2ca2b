#pragma once
// The hero card's wide level meter: the live levels while recording, a fixed
// waveform silhouette otherwise (dimmed at 0.22 and 0.14). Main thread only.

#include "talvero/RecordingState.h"

#include <optional>

#include <QWidget>

#include <vector>

namespace talvero::uikit {
class WaveformView;
}

namespace talvero::ui {

class HeroWaveform : public QWidget {
    Q_OBJECT
public:
    explicit HeroWaveform(QWidget* parent = nullptr);

    void present(const RecordingState& state, const std::vector<float>& levels);
    const uikit::WaveformView* view() const { return view_; }

private:
    uikit::WaveformView* view_ = nullptr;
    double dimmed_ = -1;
};

// The recording clock ("m:ss"): the elapsed time while recording or
// transcribing, else the last transcription's audio length (0 without one).
class HeroTime : public QWidget {
    Q_OBJECT
public:
    explicit HeroTime(QWidget* parent = nullptr);

    void present(const RecordingState& state, double elapsed, std::optional<double> lastAudioDuration);
    QString text() const;

private:
    class Label;
    Label* label_;
};

}  // namespace talvero::ui
