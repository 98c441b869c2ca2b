/*
 * Builds sample capsule widgets on a grey backdrop, each with fixed demo state so that the
 * pictures come out alike. Most makers wrap a capsule directly in backdropAround; the
 * uncompositied pair first goes through UncompositedView, which renders its hidden content to an
 * image, drops the alpha and paints the result through the same region that FloatingPanel uses as
 * its window mask. Parenting carries ownership: deleting the returned backdrop deletes everything
 * inside it, while the overlay states are static and outlive it.
 */
#include "CapsulePreviews.h"

#include "talvero/ui/FloatingPanel.h"
#include "talvero/ui/HUDControllers.h"
#include "talvero/ui/StatusHUDView.h"
#include "talvero/ui/TranscriptOverlayView.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace talvero::ui {

namespace {

// A mid-grey backdrop: the capsules are translucent and drawn over other windows.
QWidget* backdropAround(QWidget* content) {
    // Adding content to the layout makes the backdrop its parent and owner. AlignCenter keeps the
    // capsule at its own size instead of stretching it over the backdrop.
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
    // Both states are built on the first call, whichever is asked for. The recording preview and
    // the uncomposited one are handed the same speaking object, so a change to it can reach both.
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

// A content widget as the X server shows it in a window of its own with no
// compositor: only the pixels inside the window's cut, each drawn with the
// colour the window wrote (premultiplied), whatever its alpha.
class UncompositedView final : public QWidget {
public:
    // Takes over content as a child and fixes this view to the size content has now, so content
    // must be sized beforehand. It stays hidden so that Qt does not also paint it over the
    // converted picture.
    explicit UncompositedView(QWidget* content) : content_(content) {
        content_->setParent(this);
        content_->hide();
        setFixedSize(content_->size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A hidden widget may not have been polished or laid out yet, so both are forced before it
        // is drawn.
        content_->ensurePolished();
        if (QLayout* layout = content_->layout()) layout->activate();
        QImage drawn(content_->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        content_->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage shown(drawn.size(), QImage::Format_RGB32);
        for (int y = 0; y < drawn.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(shown.scanLine(y));
            // The stored channels are copied without dividing by alpha: white at alpha 128 is held
            // as 128, 128, 128 and comes out as opaque mid-grey, not white.
            for (int x = 0; x < drawn.width(); ++x) to[x] = qRgb(qRed(from[x]), qGreen(from[x]), qBlue(from[x]));
        }
        QPainter painter(this);
        painter.setClipRegion(drawnRegion(*content_));
        painter.drawImage(0, 0, shown);
    }

private:
    QWidget* content_;
};

}  // namespace

QWidget* makeUncompositedCapsulesPreview() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    auto* overlay = new TranscriptOverlayView(pages::OverlayMode::dictation, previewState(false));
    // Must come before the wrapping below, which freezes the size.
    overlay->resize(capsulePanelSize(*overlay));
    auto* status = new StatusHUDView("Transcribing\u2026", "waveform");
    layout->addWidget(new UncompositedView(overlay), 0, Qt::AlignCenter);
    layout->addWidget(new UncompositedView(status), 0, Qt::AlignCenter);
    return backdropAround(column);
}

QWidget* makeRecordingCapsulePreview() {
    return backdropAround(new TranscriptOverlayView(pages::OverlayMode::dictation, previewState(false)));
}

QWidget* makeLiveCapsulePreview() {
    return backdropAround(new TranscriptOverlayView(pages::OverlayMode::live, previewState(true)));
}

QWidget* makeStatusCapsulePreview() { return backdropAround(new StatusHUDView("Transcribing\u2026", "waveform")); }

QWidget* makeRefusedStatusCapsulePreview() {
    return backdropAround(new StatusHUDView(
        "A file is being transcribed. Dictate when it has finished, or cancel it on the Transcribe page.",
        "exclamationmark"));
}

}  // namespace talvero::ui
