/*
 * Shows a key combination as a horizontal row of fixed-size caps, one for each key name. The
 * constructor and setCombo both go through setKeys, which empties the row and fills it again. The
 * caps in the layout are the only record of the names, and keys() reads them back from there.
 */
#include "talvero/ui/KeyComboBadge.h"

#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Palette.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace talvero::ui {

namespace {

// One cap: the key's name in the kit's monospaced face on a raised rounded
// rectangle with a hairline border.
class KeyCap : public QWidget {
public:
    KeyCap(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setFixedSize(sizeHint());
        setAccessibleName(text_);
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font10());
        // Six pixels on either side of the text, rounded up because a bare cast would drop the
        // fraction: 20.3 + 12 gives 33, not 32.
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_) + 12)),
                static_cast<int>(std::ceil(metrics.height() + 6))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half the 1 px pen, so the whole stroke falls inside the widget instead of
        // being cut at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(uikit::Palette::hairline(), 1));
        painter.setBrush(uikit::Palette::surfaceRaised());
        painter.drawRoundedRect(box, 5, 5);
        painter.setFont(font10());
        painter.setPen(uikit::Palette::inkSoft());
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    static QFont font10() { return uikit::kitFont(uikit::Typeface::mono, 10, uikit::FontWeight::medium); }
    QString text_;
};

}  // namespace

KeyComboBadge::KeyComboBadge(const KeyCombo& combo, QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(5);
    setCombo(combo);
}

void KeyComboBadge::setCombo(const KeyCombo& combo) { setKeys(combo.shownKeys()); }

void KeyComboBadge::setKeys(const std::vector<std::string>& keys) {
    // takeAt gives up the item but leaves the cap a child of the badge, so both are deleted, the
    // widget first.
    while (QLayoutItem* item = row_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QStringList names;
    for (const std::string& key : keys) {
        names << QString::fromStdString(key);
        row_->addWidget(new KeyCap(names.back(), this), 0, Qt::AlignVCenter);
    }
    setAccessibleName(names.join('+'));
}

QStringList KeyComboBadge::keys() const {
    QStringList keys;
    for (int i = 0; i < row_->count(); ++i) {
        if (const auto* cap = dynamic_cast<const KeyCap*>(row_->itemAt(i)->widget())) keys << cap->text();
    }
    return keys;
}

}  // namespace talvero::ui
