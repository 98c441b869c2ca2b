#pragma once
// The overlay's running transcript: white, at most three lines with 3 points
// between them, cut at the head ("…" and the end of the text) when it does
// not fit; at least 45 high, drawn from the top left.

#include <QFont>
#include <QWidget>

namespace talvero::ui {

class TranscriptText : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptText(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The text as drawn in `width`: whole, or its head replaced by "…".
    QString fittedText(double width) const;

    // The height of three lines (or the least height): what it may grow to.
    int tallestHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineCount(const QString& text, double width) const;

    QString text_;
    QFont font_;
};

}  // namespace talvero::ui
