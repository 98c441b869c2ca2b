#pragma once
// The status capsule's content: a symbol and a message, white on a
// near-black capsule 300 wide: 46 high for one line, taller for a message
// that needs more (a refusal with its reason). Main thread only.

#include <QWidget>

namespace talvero::ui {

class StatusHUDView : public QWidget {
    Q_OBJECT
public:
    StatusHUDView(QString text, QString symbol, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString symbol_;
};

}  // namespace talvero::ui
