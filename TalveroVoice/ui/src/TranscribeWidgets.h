#pragma once
// Small controls of the transcribe page: the pull-down choice menu of the
// setting rows, the plain accent link button, the small busy spinner and the
// dashed drop highlight. Main thread only.

#include "talvero/pages/TranscribeTexts.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QMenu;
class QVariantAnimation;

namespace talvero::ui {

// The current value and a chevron; the menu marks the current item with "checkmark".
class ChoiceMenuButton : public QToolButton {
    Q_OBJECT
public:
    // `choose` gets the chosen item's value.
    explicit ChoiceMenuButton(std::function<void(const std::string&)> choose, QWidget* parent = nullptr);

    // Updates the label and the marks; the items are rebuilt only when they differ.
    void present(const pages::ChoiceMenu& menu);
    QString currentText() const { return current_; }
    QMenu* choices() const { return menu_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(const std::string&)> choose_;
    QMenu* menu_;
    QString current_;
    std::vector<pages::ChoiceItem> items_;
};

// A borderless text button in the accent colour ("Archivo" medium).
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& text, double points, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double points_;
};

// The transcript's output line, "parakeet-v3 · 87% confidence" in the mono
// face: where it is narrow the model's name gives way first (with an
// ellipsis), and where none of it would show it goes with its separator;
// the confidence always shows whole.
class OutputLine : public QWidget {
    Q_OBJECT
public:
    explicit OutputLine(QWidget* parent = nullptr);

    void setTexts(const QString& model, const QString& confidence);
    // The line as it is drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString model_;
    QString confidence_;
};

// A small indeterminate spinner (still while animations are off).
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double angle_ = 0;
    QVariantAnimation* turn_;
};

// Drawn over the whole page while an audio drag hovers: a dashed accent
// border inset 8 points, radius 18, on a 4 % accent tint. Lets every event through.
class DropHighlight : public QWidget {
    Q_OBJECT
public:
    explicit DropHighlight(QWidget* page);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace talvero::ui
