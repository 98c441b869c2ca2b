#pragma once
// The large round record button: a disc (`danger` while recording, `signal`
// otherwise, dimmed while busy) with a halo, a drop shadow, a pulsing ring
// while recording and a centre glyph (a spinner while busy). Never disabled:
// every press emits clicked(). The accessible name follows the state. The
// pulse restarts when recording starts and honours reduce motion. Main
// thread only.

#include <QAbstractButton>

class QVariantAnimation;

namespace talvero::ui {

class RecordButton : public QAbstractButton {
    Q_OBJECT
public:
    // `size`: the disc's diameter in points; every layer scales with it.
    explicit RecordButton(double size = 88, QWidget* parent = nullptr);

    // `isStarting`: busy with a start that waits for the microphone, which a press cancels.
    void setState(bool isRecording, bool isBusy, bool isStarting = false);
    bool isRecording() const { return isRecording_; }
    bool isBusy() const { return isBusy_; }
    double discSize() const { return size_; }
    bool hovered() const { return hover_; }

    // The ring's scale (0.94 small ... 1.12 large) and opacity now.
    double ringScale() const;
    double ringOpacity() const;
    bool pulsing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restartPulse();
    void updateSpinner();

    double size_;
    bool isRecording_ = false;
    bool isBusy_ = false;
    bool hover_ = false;
    double pulsePhase_ = 0;  // 0 small and opaque ... 1 large and clear
    double spinAngle_ = 0;
    QVariantAnimation* pulse_;
    QVariantAnimation* spinner_;
};

}  // namespace talvero::ui
