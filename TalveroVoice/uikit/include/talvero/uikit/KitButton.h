#pragma once
// The button looks: `signal` (the primary action, and a dialog's default:
// white label on the accent), `quiet` (secondary: ink on `surfaceRaised` with
// a hairline), `destructive` (an action that deletes: the quiet button with its
// label in the danger tone's text shade) and `icon` (a square symbol button).
// Each has a regular and a compact form
// (icon buttons a size instead). A disabled button draws at 36 %; hovering
// changes nothing; pressing gives one haptic cue at press-down. Focused from
// the keyboard (not by a click), it draws a ring: the accent's text shade at
// its edge, white inside the signal button's fill. Enter presses it as Space
// does. The label is plain text.
// Main thread only.

#include "talvero/uikit/CastsShadow.h"

#include <QAbstractButton>

#include <optional>

class QVariantAnimation;

namespace talvero::uikit {

enum class ButtonStyle { signal, quiet, destructive, icon };

class KitButton : public QAbstractButton, public CastsShadow {
    Q_OBJECT
public:
    // `symbol`: an optional leading symbol (the icon button's whole label).
    // A screen reader speaks the label as it is at the time; a button with
    // no label is named by whoever makes it.
    KitButton(ButtonStyle style, const QString& text, std::optional<QString> symbol = std::nullopt,
              QWidget* parent = nullptr);

    static KitButton* signal(const QString& text, bool compact = false, QWidget* parent = nullptr);
    static KitButton* quiet(const QString& text, bool compact = false, QWidget* parent = nullptr);
    static KitButton* destructive(const QString& text, bool compact = false, QWidget* parent = nullptr);
    // An icon button `size` points square. `help` says what it does: its
    // tooltip and the name a screen reader speaks (never the symbol's name).
    static KitButton* icon(const QString& symbol, double size, const QString& help, QWidget* parent = nullptr);

    ButtonStyle buttonStyle() const { return style_; }
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    void setSymbol(std::optional<QString> symbol);
    const std::optional<QString>& symbol() const { return symbol_; }
    void setSquareSize(double size);
    // The icon button's symbol, in points of the system font (13 unless set).
    void setSymbolPoints(double points);

    // 0 released ... 1 pressed; a signal button eases between them.
    double pressProgress() const { return pressProgress_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The signal button's accent shadow, fading out while pressed.
    std::optional<Cast> castShadow() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintFocusRing(QPainter& painter, double radius) const;
    void pressedChanged(bool pressed);
    QFont labelFont() const;

    ButtonStyle style_;
    bool compact_ = false;
    std::optional<QString> symbol_;
    double squareSize_ = 28;
    double symbolPoints_ = 13;
    bool wasDown_ = false;
    bool focusShown_ = false;  // focused, and not by a click
    double pressProgress_ = 0;
    QVariantAnimation* pressAnimation_ = nullptr;
};

}  // namespace talvero::uikit
