#pragma once
// A status label in a capsule: an optional symbol (system font 9 bold) and the
// text as given, in "IBM Plex Mono" 9.5 with tracking 0.08, in the tone's
// text shade (which reads at 4.5:1 on the tint), on the tone at 9 % with a
// border of the tone at 16 %. The text is drawn as plain text. Main thread only.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace talvero::uikit {

class StatusPill : public QWidget {
    Q_OBJECT
public:
    enum class Tone { neutral, signal, success, warning, danger };

    StatusPill(QString text, Tone tone, std::optional<QString> icon = std::nullopt, QWidget* parent = nullptr);

    // The text and symbol colour.
    static QColor toneColor(Tone tone);
    // The colour of the tint and the border.
    static QColor tintColor(Tone tone);

    void setText(const QString& text);
    void setTone(Tone tone);
    void setIcon(std::optional<QString> icon);
    const QString& text() const { return text_; }
    Tone tone() const { return tone_; }
    const std::optional<QString>& icon() const { return icon_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Tone tone_;
    std::optional<QString> icon_;
};

}  // namespace talvero::uikit
