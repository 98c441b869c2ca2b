/*
 * Builds the overlay's transcript card and the capsule of controls under it, and keeps both in
 * step with the overlay state. The constructor creates the widgets for one mode and then observes
 * the state; each notification runs refresh(), which reads the state again through the pages
 * helpers instead of using the value it was handed. Clicks travel the other way, through callbacks
 * held in the same state, and each is tested before it is called because it may be unset.
 */
#include "talvero/ui/TranscriptOverlayView.h"

#include "CapsulePainting.h"
#include "CircleButton.h"
#include "TranscriptText.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/WaveformView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace talvero::ui {

namespace kit = talvero::uikit;

namespace {

// A container that draws a capsule background behind its layout.
class CapsuleBackground final : public QWidget {
public:
    CapsuleBackground(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        // A radius of -1 on a rectangle 40 high is painted as 20, so the ends stay half circles at
        // whatever height the layout gives. The card's 24 is used as it stands.
        paintCapsuleBackground(painter, bounds, radius_ < 0 ? bounds.height() / 2 : radius_, 0.82);
    }

private:
    double radius_;  // negative: a capsule (half the height)
};

QLabel* overlayLabel(const QFont& font, double whiteOpacity, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps characters such as < and & literal; a QLabel left to detect the format
    // could read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, whiteOpacity));
    label->setPalette(palette);
    return label;
}

}  // namespace

TranscriptOverlayView::TranscriptOverlayView(pages::OverlayMode mode, pages::OverlayState& state, QWidget* parent)
    : WindowDragArea(parent), mode_(mode), state_(state) {
    // The card's side margins of 15 leave the transcript 420 - 30 = 390, the width at which
    // TranscriptText::sizeHint() measures. Change one without the other and the hinted height no
    // longer matches the wrapping on screen.
    setFixedWidth(420);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(9);
    stack->setAlignment(Qt::AlignCenter);

    auto* card = new CapsuleBackground(24, this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(15, 12, 15, 12);
    cardLayout->setSpacing(7);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    title_ = overlayLabel(kit::kitFont(kit::Typeface::mono, 7.5, kit::FontWeight::regular, 0.08), 0.52, card);
    header->addWidget(title_);
    header->addStretch(1);
    // Only dictation creates elapsed_, which is why refresh() and elapsed() test it before use.
    if (mode_ == pages::OverlayMode::dictation) {
        QFont figures = kit::kitFont(kit::Typeface::systemMono, 9, kit::FontWeight::medium);
        elapsed_ = overlayLabel(figures, 0.52, card);
        header->addWidget(elapsed_);
        auto* escape = overlayLabel(kit::kitFont(kit::Typeface::mono, 7, kit::FontWeight::regular, 0.08), 0.62, card);
        escape->setText("ESC");
        header->addWidget(escape);
    } else {
        auto* drag = overlayLabel(kit::kitFont(kit::Typeface::mono, 7, kit::FontWeight::regular, 0.08), 0.62, card);
        drag->setText("DRAG TO MOVE");
        header->addWidget(drag);
    }
    cardLayout->addLayout(header);
    text_ = new TranscriptText(card);
    cardLayout->addWidget(text_, 0, Qt::AlignTop);
    stack->addWidget(card);

    auto* controls = new CapsuleBackground(-1, this);
    auto* controlLayout = new QHBoxLayout(controls);
    controlLayout->setContentsMargins(10, 6, 10, 6);
    controlLayout->setSpacing(12);
    cancel_ = new CircleButton("xmark", QColor::fromRgbF(1, 1, 1, 0.16), QColor::fromRgbF(1, 1, 1, 0.82), false,
                               controls);
    cancel_->setToolTip(QString::fromStdString(pages::cancelHelpText(mode_)));
    // The button is given a symbol and no text, so the help text doubles as the name a screen
    // reader speaks.
    cancel_->setAccessibleName(cancel_->toolTip());
    meter_ = new kit::WaveformView(kit::WaveformStyle{Qt::white, 17, 2.2, 2.6, 0.24}, controls);
    meter_->setFixedSize(60, 17);
    stop_ = new CircleButton("checkmark", Qt::white, Qt::black, true, controls);
    stop_->setToolTip(QString::fromStdString(pages::stopHelpText(mode_)));
    stop_->setAccessibleName(stop_->toolTip());
    controlLayout->addWidget(cancel_);
    controlLayout->addWidget(meter_);
    controlLayout->addWidget(stop_);
    stack->addWidget(controls, 0, Qt::AlignHCenter);

    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        // The callback is looked up at the click, not at construction, so one assigned to the
        // state later is still used.
        const auto& action =
            mode_ == pages::OverlayMode::dictation ? state_.cancelDictation : state_.undoLiveInsertionAndStop;
        if (action) action();
    });
    connect(stop_, &QAbstractButton::clicked, this, [this] { stopPressed(); });

    // The generic parameter lets one lambda serve observables of different value types. refresh()
    // uses title_, text_ and meter_, so observing starts after they exist.
    const auto changed = [this](const auto&) { refresh(); };
    subscriptions_.push_back(state_.elapsed.observe(changed));
    subscriptions_.push_back(state_.levels.observe(changed));
    subscriptions_.push_back(state_.liveLevels.observe(changed));
    subscriptions_.push_back(state_.dictationPreview.observe(changed));
    subscriptions_.push_back(state_.livePreview.observe(changed));
    subscriptions_.push_back(state_.liveStatus.observe(changed));
    subscriptions_.push_back(state_.liveAudioPaused.observe(changed));
    subscriptions_.push_back(state_.defaultModelActive.observe(changed));
    refresh();
}

void TranscriptOverlayView::stopPressed() {
    if (mode_ == pages::OverlayMode::live) {
        if (state_.stopLiveListening) state_.stopLiveListening();
        return;
    }
    // The take is stopped and transcribed after the click has returned.
    QPointer<TranscriptOverlayView> self(this);
    // The zero timer runs on a later turn of the event loop and is dropped if this view is
    // destroyed first. stopRecording is tested when the timer fires, not at the click.
    QTimer::singleShot(0, this, [self] {
        if (self && self->state_.stopRecording) self->state_.stopRecording();
    });
}

void TranscriptOverlayView::refresh() {
    title_->setText(QString::fromStdString(pages::overlayTitle(mode_, state_)));
    if (elapsed_) elapsed_->setText(QString::fromStdString(pages::elapsedText(state_.elapsed.get())));
    // TranscriptText may cut the head again to fit its width, but only for drawing: shownText()
    // returns the string set here, not the one painted.
    text_->setText(QString::fromStdString(pages::transcriptTail(pages::overlayDisplayText(mode_, state_))));
    meter_->setLevels(pages::overlayMeterLevels(mode_, state_));
}

QString TranscriptOverlayView::title() const { return title_->text(); }
QString TranscriptOverlayView::shownText() const { return text_->text(); }
QString TranscriptOverlayView::elapsed() const { return elapsed_ ? elapsed_->text() : QString(); }
std::vector<float> TranscriptOverlayView::meterLevels() const { return meter_->levels(); }

// Swaps the transcript's present height for its greatest. With a hint of 130 in which the text
// takes 45, and a greatest text height of 51, the result is 130 - 45 + 51 = 136.
int TranscriptOverlayView::tallestHeight() const {
    // The hint holds the transcript at its present height.
    return sizeHint().height() - text_->sizeHint().height() + text_->tallestHeight();
}

}  // namespace talvero::ui
