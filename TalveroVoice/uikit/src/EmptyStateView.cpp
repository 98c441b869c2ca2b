/*
 * Builds a centred column of a symbol on a disc, a title, a wrapping message and, when an action
 * is given, a button that runs it. The constructor does all the work, and adding the widgets to
 * the view's layouts makes the view their parent and owner. A click goes from the button's signal
 * straight to the callback kept in the connection.
 */
#include "talvero/uikit/EmptyStateView.h"

#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvero::uikit {

namespace {

// The 54-point disc with the symbol (system font 21, `inkMuted`) on it.
class SymbolDisc final : public QWidget {
public:
    explicit SymbolDisc(QString symbol) : symbol_(std::move(symbol)) { setFixedSize(54, 54); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colours are asked for at each paint and not stored, so a repaint is enough to renew
        // them.
        painter.setBrush(Palette::surfaceRaised());
        painter.drawEllipse(QRectF(rect()));
        // The symbol's square is centred in the disc: a side of 24 would start at (54 - 24) / 2 =
        // 15 on both axes.
        const double side = symbolSide(21);
        paintSymbol(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), symbol_,
                    Palette::inkMuted());
    }

private:
    QString symbol_;
};

}  // namespace

EmptyStateView::EmptyStateView(const QString& icon, const QString& title, const QString& message,
                               std::optional<Action> action, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 44, 0, 44);
    column->setSpacing(14);
    column->addWidget(new SymbolDisc(icon), 0, Qt::AlignHCenter);
    auto* titleLabel =
        new TextLabel(title, kitFont(Typeface::display, 17, FontWeight::medium, -0.02), ColorRole::ink);
    titleLabel->setAlignment(Qt::AlignHCenter);
    column->addWidget(titleLabel, 0, Qt::AlignHCenter);
    auto* messageLabel = new TextLabel(message, kitFont(Typeface::body, 12.5), ColorRole::inkSoft);
    messageLabel->setWordWrap(true);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setMaximumWidth(320);
    // Lines run up to 320 points before they wrap; a short message keeps its width.
    const int messageWidth = static_cast<int>(std::ceil(QFontMetricsF(messageLabel->font()).horizontalAdvance(message)));
    // A message measuring 210.3 gets a minimum of 211, rounded up so that its last word is not
    // pushed to a second line. One measuring 500 gets 320, the same as the maximum, which fixes
    // the label's width and makes the text wrap.
    messageLabel->setMinimumWidth(std::min(320, messageWidth));
    // Stretches rather than an alignment, so the wrapped height follows the width.
    auto* messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    messageRow->addWidget(messageLabel);
    messageRow->addStretch(1);
    column->addLayout(messageRow);
    if (action) {
        // Comes on top of the column's own spacing, so the button sits 14 + 2 = 16 below the
        // message.
        column->addSpacing(2);
        button_ = KitButton::quiet(action->first, true);
        // The callback is moved into the connection, so `action->second` must not be used after
        // this. An empty callback leaves a button that does nothing when clicked.
        connect(button_, &QAbstractButton::clicked, this, [run = std::move(action->second)] {
            if (run) run();
        });
        column->addWidget(button_, 0, Qt::AlignHCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace talvero::uikit
