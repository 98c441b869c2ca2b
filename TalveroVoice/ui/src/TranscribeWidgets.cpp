/*
 * Small self-drawn controls for the transcribe page. Sizes and painting are worked out from the
 * same fonts and gaps, so a change in one must be made in the other. Where a text can change, the
 * setter asks for both a new layout and a repaint. The spinner runs only while shown, and the drop
 * highlight follows the page's size through an event filter.
 */
#include "TranscribeWidgets.h"

#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/Symbols.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace talvero::ui {

using uikit::FontWeight;
using uikit::Palette;
using uikit::Typeface;

namespace {

// Shared by sizeHint and paintEvent, so the measured width is the drawn one.
QFont choiceMenuFont() { return uikit::kitFont(Typeface::body, 10, FontWeight::medium); }

const QString kOutputSeparator = QStringLiteral(" \u00B7 ");

QFont outputFont() { return uikit::kitFont(Typeface::mono, 8, FontWeight::regular, 0.64); }

// Drawn in device pixels and then marked with the ratio to stay sharp: at 1.5 the image is 21
// pixels and shows as 14 points.
QIcon choiceCheckIcon(const QWidget* owner) {
    const qreal ratio = owner ? owner->devicePixelRatioF() : 1.0;
    QImage image = uikit::symbolImage("checkmark", Palette::ink(), int(std::ceil(14 * ratio)), FontWeight::semibold);
    image.setDevicePixelRatio(ratio);
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// The menu is made a child of the button because setMenu does not take ownership.
ChoiceMenuButton::ChoiceMenuButton(std::function<void(const std::string&)> choose, QWidget* parent)
    : QToolButton(parent), choose_(std::move(choose)), menu_(new QMenu(this)) {
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    uikit::keyboardReach(this, {6});
}

// Works in three steps: the label, the item list, then the check marks. Being called on each page
// refresh, it leaves the actions alone while titles and values match, so an open menu is not
// emptied under the pointer.
void ChoiceMenuButton::present(const pages::ChoiceMenu& menu) {
    const QString current = QString::fromStdString(menu.current);
    if (current != current_) {
        current_ = current;
        setAccessibleName(current_);
        updateGeometry();
        update();
    }
    bool sameItems = items_.size() == menu.items.size();
    for (std::size_t i = 0; sameItems && i < items_.size(); ++i) {
        sameItems = items_[i].title == menu.items[i].title && items_[i].value == menu.items[i].value;
    }
    if (!sameItems) {
        menu_->clear();
        for (const pages::ChoiceItem& item : menu.items) {
            // The value is captured by copy, since items_ is replaced at the end of each call.
            menu_->addAction(QString::fromStdString(item.title), this, [this, value = item.value] {
                if (choose_) choose_(value);
            });
        }
    }
    const QList<QAction*> actions = menu_->actions();
    for (std::size_t i = 0; i < menu.items.size() && i < std::size_t(actions.size()); ++i) {
        // After a rebuild every icon is set afresh, and the short circuit keeps items_ from being
        // read: going from two items to five, items_[4] would not exist.
        if (!sameItems || items_[i].checked != menu.items[i].checked) {
            actions[qsizetype(i)]->setIcon(menu.items[i].checked ? choiceCheckIcon(this) : QIcon());
            // Some platforms leave icons out of menus by default; the check mark must show
            // regardless.
            actions[qsizetype(i)]->setIconVisibleInMenu(true);
        }
    }
    // Stored last, because the comparisons above need the previous list.
    items_ = menu.items;
}

QSize ChoiceMenuButton::sizeHint() const {
    const QFontMetrics metrics(choiceMenuFont());
    // Text, a gap of 5 and the chevron rounded up: a 40 wide text with a chevron of 8.2 gives 40 +
    // 5 + 9 = 54. paintEvent takes off the same gap and chevron.
    return {metrics.horizontalAdvance(current_) + 5 + int(std::ceil(uikit::symbolSide(7))), metrics.height() + 4};
}

void ChoiceMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(choiceMenuFont());
    painter.setPen(Palette::inkSoft());
    const double chevron = uikit::symbolSide(7);
    painter.drawText(QRectF(0, 0, width() - 5 - chevron, height()), Qt::AlignLeft | Qt::AlignVCenter, current_);
    uikit::paintSymbol(painter, QRectF(width() - chevron, (height() - chevron) / 2, chevron, chevron), "chevron.down",
                       uikit::withOpacity(Palette::inkSoft(), 0.45), FontWeight::bold);
}

LinkButton::LinkButton(const QString& text, double points, QWidget* parent) : QAbstractButton(parent), points_(points) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    uikit::keyboardReach(this, {4});
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(uikit::kitFont(Typeface::body, points_, FontWeight::medium));
    return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 4};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(uikit::kitFont(Typeface::body, points_, FontWeight::medium));
    // Pressed is tested first, then disabled.
    painter.setPen(uikit::withOpacity(Palette::signalText(), isDown() ? 0.7 : (isEnabled() ? 1.0 : 0.36)));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

OutputLine::OutputLine(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void OutputLine::setTexts(const QString& model, const QString& confidence) {
    model_ = model;
    confidence_ = confidence;
    // Holds the whole line even when the drawn one is shortened; sizeHint measures this name, so
    // it must stay the full text.
    setAccessibleName(model_.isEmpty() ? confidence_ : model_ + kOutputSeparator + confidence_);
    updateGeometry();
    update();
}

QString OutputLine::shownText() const {
    const QFontMetrics metrics(outputFont());
    const QString whole = model_.isEmpty() ? confidence_ : model_ + kOutputSeparator + confidence_;
    if (metrics.horizontalAdvance(whole) <= width()) return whole;
    // The confidence and separator are set aside first, and the name gets the rest. At a width of
    // 120 with 80 set aside, the name is elided to 40. A negative rest counts as 0, which leaves
    // the confidence alone.
    const int room = width() - metrics.horizontalAdvance(kOutputSeparator + confidence_);
    const QString model = metrics.elidedText(model_, Qt::ElideRight, std::max(room, 0));
    // Nothing of the name left but the ellipsis: the name and its separator go.
    if (model.isEmpty() || model == QString(QChar(0x2026))) return confidence_;
    return model + kOutputSeparator + confidence_;
}

QSize OutputLine::sizeHint() const {
    const QFontMetrics metrics(outputFont());
    return {metrics.horizontalAdvance(accessibleName()) + 1, metrics.height()};
}

// Only the confidence is claimed, which lets a layout squeeze the line until the name is gone.
QSize OutputLine::minimumSizeHint() const {
    const QFontMetrics metrics(outputFont());
    return {metrics.horizontalAdvance(confidence_) + 1, metrics.height()};
}

void OutputLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(outputFont());
    painter.setPen(Palette::inkMuted());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    setFixedSize(sizeHint());
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    // Loops without end, one turn in 900 ms; showEvent and hideEvent start and stop it.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        update();
    });
}

void BusySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The motion settings are read at each showing, so a change takes effect the next time the
    // spinner appears.
    if (uikit::Motion::animationsEnabled() && !uikit::Motion::reduceMotion()) turn_->start();
}

void BusySpinner::hideEvent(QHideEvent* event) {
    turn_->stop();
    QWidget::hideEvent(event);
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the pen, half of which falls outside the ring.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(uikit::withOpacity(Palette::inkMuted(), 0.25), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Palette::inkSoft(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
    // 90 puts the arc's start at the top, and subtracting the angle turns it clockwise: at 90 the
    // start is at three o'clock. The arc spans 100 degrees.
    painter.drawArc(ring, int((90 - angle_) * 16), 100 * 16);
}

DropHighlight::DropHighlight(QWidget* page) : QWidget(page) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(page->rect());
    // The highlight is in no layout, so it watches the page for resizes to keep covering it.
    page->installEventFilter(this);
    hide();
}

bool DropHighlight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The event is only observed; the page still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void DropHighlight::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 18, 18);
    painter.fillPath(shape, uikit::withOpacity(Palette::signal(), 0.04));
    QPainterPath inner;
    // The 2 wide pen is centred on its path, so an inset of 9 covers 8 to 10 and its outer edge
    // meets that of the tint.
    inner.addRoundedRect(QRectF(rect()).adjusted(9, 9, -9, -9), 17, 17);
    QPen dashes(Palette::signalText(), 2);
    dashes.setDashPattern({3.5, 3.5});  // in pen widths: 7 points drawn, 7 open
    painter.setPen(dashes);
    painter.drawPath(inner);
}

}  // namespace talvero::ui
