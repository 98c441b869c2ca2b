#pragma once
// A 7-point dot: `danger` while something records or listens, else
// `inkMuted`. While active a 1-point ring in `danger` at 45 % pulses out from
// the dot to 2.2 times its size and fades, every 1.35 s; with reduce motion
// the ring stays still around the dot. The ring takes no layout space: it is
// drawn on a transparent overlay beside the dot in the parent. Main thread only.

#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace talvero::uikit {

class LiveIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LiveIndicator(bool active = false, QWidget* parent = nullptr);
    ~LiveIndicator() override;

    void setActive(bool active);
    bool active() const { return active_; }
    // Overrides the desktop's preference (Motion::reduceMotion) for this view.
    void setReduceMotion(std::optional<bool> reduce);

    bool ringShown() const;
    bool pulsing() const;
    // The ring's scale about its centre and its opacity now.
    double ringScale() const;
    double ringOpacity() const;

    QSize sizeHint() const override { return {7, 7}; }
    // How far the ring reaches past the dot on each side: room its parent keeps.
    static constexpr int ringReach = 5;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Ring;
    void showRing();
    void hideRing();
    void placeRing();

    bool active_;
    std::optional<bool> reduceMotion_;
    bool pulse_ = false;
    double progress_ = 0;
    // A sibling owned by the parent: it may go first when the parent is destroyed.
    QPointer<Ring> ring_;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace talvero::uikit
