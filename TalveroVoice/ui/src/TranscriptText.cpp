/*
 * Measures and paints the overlay's transcript, dropping text from the head until an ellipsis and
 * the rest fit the line limit. lineCount() lays text out without drawing, fittedText() uses it to
 * search for the cut, and both heightForWidth() and paintEvent() start from that fitted text, so
 * the size asked for and the lines drawn agree.
 */
#include "TranscriptText.h"

#include "talvero/uikit/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace talvero::ui {

namespace {

constexpr int transcriptMaxLines = 3;
constexpr double transcriptLineGap = 3;
constexpr int transcriptMinHeight = 45;

int linesHeight(const QFont& font, int lines) {
    // Gaps lie only between lines. With a font height of 15, three lines need 45 + 2 * 3 = 51,
    // while one line needs 15 and is raised to 45.
    const double height = lines * QFontMetricsF(font).height() + (lines - 1) * transcriptLineGap;
    return std::max(transcriptMinHeight, static_cast<int>(std::ceil(height)));
}

}  // namespace

TranscriptText::TranscriptText(QWidget* parent)
    : QWidget(parent), font_(uikit::kitFont(uikit::Typeface::system, 12.5)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts consult heightForWidth() only when the size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TranscriptText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

int TranscriptText::lineCount(const QString& text, double width) const {
    QTextLayout layout(text, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides where this line ends, and so where the next createLine() begins.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QString TranscriptText::fittedText(double width) const {
    if (width <= 0 || lineCount(text_, width) <= transcriptMaxLines) return text_;
    // The fewest characters dropped from the head so that "…" and the rest fit.
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_);
    // The start and the end of the text are left out, and cutting at grapheme boundaries keeps
    // combined characters whole.
    for (qsizetype at = finder.toNextBoundary(); at != -1 && at < text_.size(); at = finder.toNextBoundary()) {
        starts.push_back(at);
    }
    std::size_t low = 0;
    std::size_t high = starts.size();
    // Binary search: entries before low do not fit, those from high on do. With ten starts, 5 is
    // tried first; a fit sets high to 5, a failure sets low to 6.
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (lineCount(QString(QChar(0x2026)) + text_.mid(starts[middle]), width) <= transcriptMaxLines) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // If no cut fits, or there was none to try, the ellipsis stands alone.
    return low < starts.size() ? QString(QChar(0x2026)) + text_.mid(starts[low]) : QString(QChar(0x2026));
}

int TranscriptText::heightForWidth(int width) const {
    return linesHeight(font_, std::clamp(lineCount(fittedText(width), width), 1, transcriptMaxLines));
}

int TranscriptText::tallestHeight() const { return linesHeight(font_, transcriptMaxLines); }

QSize TranscriptText::sizeHint() const { return {390, heightForWidth(390)}; }

void TranscriptText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::white);
    const QString shown = fittedText(width());
    QTextLayout layout(shown, font_);
    QTextOption option;
    // Wrap mode, font and gap must match lineCount() and linesHeight(), or the drawn lines would
    // not fill the height reserved for them.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font_);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += metrics.height() + transcriptLineGap;
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

}  // namespace talvero::ui
