/*
 * Draws and lays out the parts the settings cards share: the titled card, its rows, the status dot
 * and the choice menus. The two menu widgets use one size function and one paint function, which
 * must agree on the same paddings. Both kinds of row can change their detail text later, and an
 * empty text then hides the label. A setting row also gives its title and detail to trailing
 * controls that have no name of their own, so a later detail has to reach those controls too.
 */
#include "talvero/ui/SettingsComponents.h"

#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvero::ui {

namespace {

QColor settingsControlFill() {
    using uikit::fixedColor;
    return uikit::themedColor(fixedColor(0.968, 0.973, 0.976), fixedColor(0.195, 0.202, 0.225),
                              fixedColor(0.976, 0.949, 0.902));
}

QColor settingsControlBorder() {
    using uikit::fixedColor;
    return uikit::themedColor(fixedColor(0.855, 0.871, 0.882), fixedColor(0.3, 0.31, 0.345),
                              fixedColor(0.851, 0.814, 0.749));
}

// The width is padding, text, gap, chevron, padding. With text 60 wide and a chevron side of 10
// that makes 9 + 60 + 6 + 10 + 9 = 94, and the painter subtracts the same numbers to get 60 back
// for the text. Change the paddings in both places or the text is clipped or leaves a gap.
QSize settingsMenuFaceSize(const QString& text) {
    const QFontMetrics metrics(uikit::kitFont(uikit::Typeface::body, 11, uikit::FontWeight::medium));
    const int chevron = int(uikit::symbolSide(8));
    return {9 + metrics.horizontalAdvance(text) + 6 + chevron + 9, metrics.height() + 12};
}

// The choice-menu face: text and a half-tinted chevron in a bordered field.
void paintSettingsMenuFace(QPainter& painter, const QRect& bounds, const QString& text) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The border pen is one unit wide and centred on its path. Moving the path in by half a unit
    // puts the whole stroke inside the bounds, where the widget's edge cannot cut it.
    shape.addRoundedRect(QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, settingsControlFill());
    painter.setPen(QPen(settingsControlBorder(), 1));
    painter.drawPath(shape);
    painter.setFont(uikit::kitFont(uikit::Typeface::body, 11, uikit::FontWeight::medium));
    painter.setPen(uikit::Palette::inkSoft());
    const double chevron = uikit::symbolSide(8);
    const QRectF textRect(9, 0, bounds.width() - 9 - 6 - chevron - 9, bounds.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    QColor tint = uikit::Palette::inkSoft();
    tint.setAlphaF(0.5);
    uikit::paintSymbol(painter, QRectF(bounds.width() - 9 - chevron, (bounds.height() - chevron) / 2, chevron, chevron),
                       "chevron.down", tint, uikit::FontWeight::bold);
}

}  // namespace

StatusDot::StatusDot(uikit::ColorRole role, QWidget* parent) : QWidget(parent), role_(role) { setFixedSize(6, 6); }

// Only the role is stored and the colour is looked up at paint time, so a repaint is all that a
// change needs.
void StatusDot::setRole(uikit::ColorRole role) {
    role_ = role;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(uikit::Palette::color(role_));
    painter.drawEllipse(rect());
}

// The side margins of 16 belong to the heading and the content column, not to the column around
// them, so the hairline between the two runs past the text on both sides. The content column has
// no spacing because the rows bring their own vertical margins.
SettingsCard::SettingsCard(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new uikit::SurfaceCard(0, 20, false, this);
    outer->addWidget(card);
    auto* column = card->contentLayout();
    column->setSpacing(0);
    auto* heading =
        new uikit::TextLabel(title, uikit::kitFont(uikit::Typeface::display, 15, uikit::FontWeight::medium, -0.3),
                             uikit::ColorRole::ink, card);
    heading->setContentsMargins(16, 14, 16, 10);
    column->addWidget(heading);
    column->addWidget(new uikit::Hairline(card));
    auto* body = new QWidget(card);
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(16, 0, 16, 0);
    content_->setSpacing(0);
    column->addWidget(body);
}

// Whether a detail is passed decides the layout for good: with one, the texts and the control
// align to the top, so a wrapped detail grows downwards without moving the control; without one,
// both are centred. A row built without a detail cannot gain one later.
SettingRow::SettingRow(const QString& title, std::optional<QString> detail, QWidget* trailing, QWidget* parent)
    : QWidget(parent), trailing_(trailing) {
    const bool hasDetail = detail.has_value();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, hasDetail ? 9 : 10, 0, hasDetail ? 9 : 10);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new uikit::TextLabel(title, uikit::kitFont(uikit::Typeface::body, 12, uikit::FontWeight::medium),
                                          uikit::ColorRole::ink, this));
    if (hasDetail) {
        detail_ = new uikit::TextLabel(*detail, uikit::kitFont(uikit::Typeface::body, 10), uikit::ColorRole::inkMuted,
                                       this);
        detail_->setWordWrap(true);
        texts->addWidget(detail_);
    }
    const Qt::Alignment alignment = hasDetail ? Qt::AlignTop : Qt::AlignVCenter;
    row->addLayout(texts, 1);
    row->setAlignment(texts, alignment);
    if (trailing_) {
        // The layout makes the trailing widget a child of this holder, so the row owns it from
        // here on. The holder also carries the one-unit top margin that lowers the control beside
        // a title with a detail.
        auto* holder = new QWidget(this);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, hasDetail ? 1 : 0, 0, 0);
        holderLayout->addWidget(trailing_);
        row->addWidget(holder, 0, alignment);
        // A switch or a slider draws no words of its own: the row's title is
        // its name to a screen reader, the detail what it does.
        QList<QWidget*> controls = trailing_->findChildren<QWidget*>();
        // findChildren returns descendants only, so the trailing widget itself has to be added for
        // a bare switch to be named.
        controls.prepend(trailing_);
        for (QWidget* control : controls) {
            const auto* button = qobject_cast<QAbstractButton*>(control);
            // A button with text already has something to read out, and a control with an
            // accessible name keeps it.
            const bool unnamed = control->accessibleName().isEmpty() && !(button && !button->text().isEmpty());
            // Only buttons and sliders are named; labels and plain containers inside the trailing
            // widget are passed over.
            if (!unnamed || !(button || qobject_cast<QAbstractSlider*>(control))) continue;
            control->setAccessibleName(title);
            if (detail_) control->setAccessibleDescription(detail_->text());
            // Remembered so that setDetail changes the description of just these controls and
            // leaves those that named themselves alone.
            namedByRow_.push_back(control);
        }
    }
}

// Does nothing on a row built without a detail. An empty text hides the label and also clears the
// description on the controls the row named; a control deleted in the meantime reads as null and
// is skipped.
void SettingRow::setDetail(const QString& detail) {
    if (!detail_) return;
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());
    for (const QPointer<QWidget>& control : namedByRow_) {
        if (control) control->setAccessibleDescription(detail);
    }
}

QString SettingRow::detail() const { return detail_ ? detail_->text() : QString(); }

PermissionRow::PermissionRow(const QString& icon, const QString& title, bool granted, const QString& actionLabel,
                             std::function<void()> action, QWidget* parent)
    : QWidget(parent), granted_(granted) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 9, 0, 9);
    row->setSpacing(10);
    auto* symbol = new uikit::SymbolView(icon, 12, uikit::Palette::inkSoft(), uikit::FontWeight::medium, this);
    symbol->setFixedWidth(22);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new uikit::TextLabel(title, uikit::kitFont(uikit::Typeface::body, 12, uikit::FontWeight::medium),
                                          uikit::ColorRole::ink, this));
    // Created empty and hidden whatever the row shows, so unlike a setting row this one can take a
    // detail at any later time.
    detail_ = new uikit::TextLabel("", uikit::kitFont(uikit::Typeface::body, 10), uikit::ColorRole::inkMuted, this);
    detail_->setWordWrap(true);
    detail_->hide();
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    dot_ = new StatusDot(granted ? uikit::ColorRole::successText : uikit::ColorRole::inkMuted, this);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    button_ = uikit::KitButton::quiet(actionLabel, /*compact=*/true, this);
    // Calling an empty std::function throws, so a row made without an action gets a button whose
    // click does nothing.
    connect(button_, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    row->addWidget(button_);
    // An empty label means that there is nothing to do about this permission, so the button goes.
    button_->setVisible(!actionLabel.isEmpty());
}

// Changes the state, the dot and the button's label but not the action, so the callback given at
// construction has to serve every label set here.
void PermissionRow::setGranted(bool granted, const QString& actionLabel) {
    granted_ = granted;
    dot_->setRole(granted ? uikit::ColorRole::successText : uikit::ColorRole::inkMuted);
    button_->setText(actionLabel);
    button_->setVisible(!actionLabel.isEmpty());
}

void PermissionRow::setDetail(const QString& detail) {
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());
}

QString PermissionRow::detail() const { return detail_->text(); }

SettingsMenuLabel::SettingsMenuLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsMenuLabel::setText(const QString& text) {
    text_ = text;
    // The size policy is fixed, so the layout goes by sizeHint and must be told that it changed.
    // The repaint is asked for separately, as a new text of the same width moves nothing.
    updateGeometry();
    update();
}

QSize SettingsMenuLabel::sizeHint() const { return settingsMenuFaceSize(text_); }

void SettingsMenuLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSettingsMenuFace(painter, rect(), text_);
}

SettingsChoiceMenu::SettingsChoiceMenu(const QString& text, QWidget* parent)
    : QAbstractButton(parent), menu_(new QMenu(this)) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    uikit::keyboardReach(this, {8});
    // popup() returns at once instead of waiting for a choice; the result arrives through the
    // actions set in setItems. The menu opens 2 units below the button, in line with its left
    // edge.
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(0, height() + 2))); });
}

SettingsChoiceMenu::~SettingsChoiceMenu() = default;

// Replaces the whole menu. Clearing it deletes the actions it owns and their connections with
// them, so no old callback can run. For a divider only the flag counts; its other fields are
// ignored.
void SettingsChoiceMenu::setItems(std::vector<ChoiceItem> items) {
    menu_->clear();
    for (auto& item : items) {
        if (item.divider) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(item.title);
        if (item.checked) {
            // The tick is an icon, not a checkable action, so choosing an item does not move it:
            // the caller sets the items again to show the new choice.
            action->setIcon(QIcon(QPixmap::fromImage(
                uikit::symbolImage("checkmark", uikit::Palette::ink(), 32, uikit::FontWeight::semibold))));
        }
        connect(action, &QAction::triggered, this, [action = std::move(item.action)] {
            if (action) action();
        });
    }
}

QSize SettingsChoiceMenu::sizeHint() const { return settingsMenuFaceSize(text()); }

void SettingsChoiceMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSettingsMenuFace(painter, rect(), text());
}

}  // namespace talvero::ui
