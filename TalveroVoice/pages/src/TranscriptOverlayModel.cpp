/*
 * Supplies the title, text, meter levels and button help of an overlay shown during dictation or
 * live listening. The functions read the OverlayState they are given and change nothing. In live
 * mode, title, text and levels each test liveAudioPaused first, so they switch to the paused look
 * together. The remaining helpers shorten a long transcript to its end and format elapsed time.
 */
#include "talvero/pages/TranscriptOverlayModel.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace talvero::pages {

namespace {

// Counted in user-perceived characters, not in bytes or UTF-16 units.
constexpr qsizetype tailCharacters = 170;
constexpr int restingLevelCount = 36;

// Offsets (in UTF-16 units) where each user-perceived character starts.
std::vector<qsizetype> graphemeStarts(const QString& text) {
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder begins at 0 and moves on before reporting, so the first start is added afterwards
    // and the boundary at the end is left out. "abc" gives 1 and 2 here, then 0, 1, 2. An empty
    // text would still yield a 0, so the caller rules it out.
    for (qsizetype at = finder.toNextBoundary(); at != -1 && at < text.size(); at = finder.toNextBoundary()) {
        starts.push_back(at);
    }
    starts.insert(starts.begin(), 0);
    return starts;
}

}  // namespace

std::string transcriptTail(const std::string& text) {
    const QString whole = QString::fromStdString(text);
    if (whole.isEmpty()) return text;
    const auto starts = graphemeStarts(whole);
    if (static_cast<qsizetype>(starts.size()) <= tailCharacters) return text;
    // With 200 characters the tail begins at the 31st. Cutting at a recorded start keeps an
    // accented letter or emoji whole.
    QString tail = whole.mid(starts[starts.size() - tailCharacters]);
    const qsizetype space = tail.indexOf(QLatin1Char(' '));
    // Drops everything up to the first space, as the cut may have fallen inside a word. A tail
    // without spaces is kept whole.
    if (space >= 0) tail = tail.mid(space + 1);
    return "\u2026" + tail.toStdString();
}

std::string elapsedText(double seconds) {
    // Negative, infinite and NaN values become 0, as converting the latter two to an integer is
    // undefined. Fractions are cut off, so 125.9 gives "2:05".
    const long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", whole / 60, whole % 60);
    return buffer;
}

const std::vector<float>& restingLevels() {
    // Computed on the first call and shared afterwards, which is why a reference can be returned.
    static const std::vector<float> levels = [] {
        std::vector<float> pattern;
        for (int i = 0; i < restingLevelCount; ++i) {
            const double a = std::pow(std::sin(i / 35.0 * std::numbers::pi), 0.65);
            const double b = std::fabs(std::sin((i + 4) * 0.52)) * 0.55 + 0.45;
            const double c = std::fabs(std::sin((i + 4) * 0.19 + 1.1)) * 0.45 + 0.55;
            // None of the three factors exceeds 1, so levels stay between 0.12 and 0.94. The first
            // factor falls to about 0 at both ends, which tapers the shape.
            pattern.push_back(static_cast<float>(a * b * c * 0.82 + 0.12));
        }
        return pattern;
    }();
    return levels;
}

std::string overlayTitle(OverlayMode mode, const OverlayState& state) {
    if (mode == OverlayMode::dictation) return "LIVE TRANSCRIPT";
    return state.liveAudioPaused.get() ? "PAUSED" : "LIVE";
}

std::string overlayDisplayText(OverlayMode mode, const OverlayState& state) {
    if (mode == OverlayMode::dictation) {
        // Text already heard wins over the prompts, which appear only while the preview is empty.
        if (!state.dictationPreview.get().empty()) return state.dictationPreview.get();
        return state.defaultModelActive.get() ? "Speak now\u2026" : "Speak now \u2014 live text starts after this take.";
    }
    if (state.liveAudioPaused.get()) return "Paused while other audio plays.";
    // The status line fills in until there is live text to show.
    return state.livePreview.get().empty() ? state.liveStatus.get() : state.livePreview.get();
}

std::vector<float> overlayMeterLevels(OverlayMode mode, const OverlayState& state) {
    if (mode == OverlayMode::dictation) return state.levels.get();
    return state.liveAudioPaused.get() ? restingLevels() : state.liveLevels.get();
}

std::string cancelHelpText(OverlayMode mode) {
    return mode == OverlayMode::dictation ? "Cancel without pasting" : "Stop and undo the last insertion";
}

std::string stopHelpText(OverlayMode mode) {
    return mode == OverlayMode::dictation ? "Stop and paste" : "Stop live listening";
}

}  // namespace talvero::pages
