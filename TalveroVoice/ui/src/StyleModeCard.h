#pragma once
// One mode card of the style page: a whole-rectangle button drawing its
// rounded fill and border (accent while current) behind its content.
// Main thread only.

#include <QAbstractButton>

namespace talvero::ui {

class StyleModeCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit StyleModeCard(QWidget* parent = nullptr);
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool current_ = false;
};

}  // namespace talvero::ui
