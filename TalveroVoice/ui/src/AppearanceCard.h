#pragma once
// The "Appearance" card: one miniature window per appearance mode; a click
// applies that mode to the whole application. Main thread only.

#include "SettingsCardKit.h"

#include "talvero/AppearanceMode.h"

#include <QAbstractButton>

namespace talvero::ui {

// A swatch button: the preview, the mode's symbol and name, a check badge and
// an accent border while selected.
class ThemeSwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    ThemeSwatchButton(AppearanceMode mode, QWidget* parent);
    AppearanceMode mode() const { return mode_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {120, 70}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    void paintPreview(QPainter& painter, const QRectF& area) const;

    AppearanceMode mode_;
    bool selected_ = false;
};

class AppearanceCard : public SettingsCardBody {
    Q_OBJECT
public:
    AppearanceCard(SettingsCard* card, SettingsCardContext context);
    const std::vector<ThemeSwatchButton*>& swatches() const { return swatches_; }

protected:
    void refresh() override;

private:
    std::vector<ThemeSwatchButton*> swatches_;
};

}  // namespace talvero::ui
