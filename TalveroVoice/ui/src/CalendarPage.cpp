/*
 * Shows the calendar model's state as a page. build() creates the fixed widgets once; after that
 * refresh() reads the model again at every change signal and sets which of them show, so button
 * presses go to the model and come back as a redraw. The connect card, the loading bar, the empty
 * state and the day list stand for one content value each, so at most one shows at a time. The
 * banner and the day rows are made on demand, and are replaced only when the message or the events
 * differ from what was last built.
 */
#include "talvero/ui/CalendarPage.h"

#include "PageFrame.h"

#include "talvero/AppEnvironment.h"
#include "talvero/NotificationCenter.h"
#include "talvero/pages/CountText.h"
#include "talvero/pages/HomeTexts.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/uikit/EmptyStateView.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/PageHeader.h"
#include "talvero/uikit/ReflowRow.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/RetiredWidget.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::KitButton;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;
using Content = pages::CalendarModel::Content;

namespace {

QString calendarText(const std::string& text) { return QString::fromStdString(text); }

// The calendar's "#rrggbb", or `inkMuted` when it has none that reads.
QColor calendarBarColor(const std::string& hex) {
    const QColor color(QString::fromStdString(hex));
    // QColor also reads names and short forms, so length and hash are checked as well: "red" is a
    // valid colour but has 3 characters and gives inkMuted, and "#12345g" has 7 but is not valid.
    return hex.size() == 7 && hex.front() == '#' && color.isValid() ? color : Palette::inkMuted();
}

// A rounded fill of a fixed size: the calendar bar and the connect card's tile.
QWidget* calendarTile(int width, int height, int radius, const QColor& fill) {
    auto* tile = new QWidget;
    tile->setFixedSize(width, height);
    tile->setAttribute(Qt::WA_StyledBackground, true);
    // The style names this object, so that it does not spread to children such as the symbol
    // inside the connect card's tile.
    tile->setObjectName("calendarTile");
    // HexArgb keeps the opacity, which the connect card's tile at 0.08 needs.
    tile->setStyleSheet(QString("#calendarTile { background: %1; border-radius: %2px; }")
                            .arg(fill.name(QColor::HexArgb))
                            .arg(radius));
    return tile;
}

}  // namespace

CalendarPage::CalendarPage(PageServices services, QWidget* parent)
    : QWidget(parent), services_(withDefaultDialogs(std::move(services))) {
    // The parameter was moved from above, so only services_ may be read here. The check comes
    // before the model, which is built on this service.
    if (!services_.calendar) throw std::invalid_argument("The calendar page needs the calendar service.");
    model_ = std::make_unique<pages::CalendarModel>(services_.calendar, services_.dates);
    build();
    // refresh() writes to widgets that build() makes and reads the model, so it comes after both.
    // It also hides one of the two status buttons, which build() leaves both showing.
    refresh();
    connect(model_.get(), &pages::CalendarModel::changed, this, &CalendarPage::refresh);
    NotificationCenter& center = services_.notifications ? *services_.notifications : NotificationCenter::defaultCenter();
    subscriptions_.push_back(center.observe(notification::applicationDidBecomeActive, [this] {
        // A hidden page skips this; showEvent() calls appeared() when it comes up.
        if (isVisible()) model_->applicationBecameActive();
    }));
}

CalendarPage::~CalendarPage() = default;

void CalendarPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->appeared();
}

KitButton* CalendarPage::statusButton() const {
    // isHidden() asks for the button's own setting. isVisible() would be false for both buttons
    // while the page itself is not on screen.
    return parts_.statusQuiet->isHidden() ? parts_.statusSignal : parts_.statusQuiet;
}

void CalendarPage::build() {
    auto* scaffold = addPageScaffold(this, 1100);

    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 4);
    trailingRow->setSpacing(8);
    parts_.refresh = new KitButton(uikit::ButtonStyle::quiet, "Refresh", QString("arrow.clockwise"));
    parts_.refresh->setCompact(true);
    connect(parts_.refresh, &QAbstractButton::clicked, this, [this] { model_->refresh(); });
    trailingRow->addWidget(parts_.refresh, 0, Qt::AlignVCenter);
    // One button for each style, both with the same action; refresh() shows the one the model asks
    // for and gives it text and symbol.
    parts_.statusQuiet = new KitButton(uikit::ButtonStyle::quiet, "", QString("checkmark"));
    parts_.statusSignal = new KitButton(uikit::ButtonStyle::signal, "", QString("calendar.badge.plus"));
    for (KitButton* button : {parts_.statusQuiet, parts_.statusSignal}) {
        button->setCompact(true);
        connect(button, &QAbstractButton::clicked, this, [this] { model_->statusButtonPressed(); });
        trailingRow->addWidget(button, 0, Qt::AlignVCenter);
    }
    scaffold->addItem(new uikit::PageHeader(std::nullopt, "Calendar", std::nullopt, trailing));

    auto* banners = new QWidget;
    // Empty until refreshBanner() puts a banner in; the slot keeps the banner's place between
    // header and content.
    parts_.bannerSlot = new QVBoxLayout(banners);
    parts_.bannerSlot->setContentsMargins(0, 0, 0, 0);
    scaffold->addItem(banners);

    parts_.connectCard = buildConnectCard();
    scaffold->addItem(parts_.connectCard);

    parts_.loading = new QWidget;
    auto* loading = new QHBoxLayout(parts_.loading);
    loading->setContentsMargins(40, 40, 40, 40);
    auto* spinner = new QProgressBar;
    // An empty range makes the bar a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 6);
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    scaffold->addItem(parts_.loading);

    parts_.empty = new uikit::EmptyStateView(
        "calendar", "Nothing on the calendar",
        "There are no events in the next 14 days. You can still start a Note Taker session at any time.");
    scaffold->addItem(parts_.empty);

    parts_.dayList = new QWidget;
    daySlot_ = new QVBoxLayout(parts_.dayList);
    daySlot_->setContentsMargins(0, 0, 0, 0);
    daySlot_->setSpacing(18);
    scaffold->addItem(parts_.dayList);
}

QWidget* CalendarPage::buildConnectCard() {
    auto* card = new uikit::SurfaceCard(28, 20, false);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    QWidget* tile = calendarTile(64, 64, 16, uikit::withOpacity(Palette::signal(), 0.08));
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new uikit::SymbolView("calendar", 25, Palette::signalText(), FontWeight::light), 0,
                          Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(7);
    // The heading wraps, and the button goes under it, in a narrow window.
    auto* heading = new TextLabel("Connect your calendar — only if you want to.",
                                  uikit::kitFont(Typeface::display, 20, FontWeight::medium, -0.4), ColorRole::ink);
    heading->setWordWrap(true);
    texts->addWidget(heading);
    texts->addWidget(new TextLabel("Read-only. Optional.", uikit::kitFont(Typeface::body, 12), ColorRole::inkSoft));
    row->addLayout(texts, 1);
    auto* lines = new uikit::ReflowRow(24, 14);
    auto* intro = new QWidget;
    // The row was built without a parent; setLayout() makes intro its owner and the parent of the
    // widgets in it.
    intro->setLayout(row);
    lines->addBlock(intro, 1, Qt::AlignVCenter);
    parts_.connect = KitButton::signal("Connect Calendar", false);
    connect(parts_.connect, &QAbstractButton::clicked, this, [this] { model_->connectPressed(); });
    auto* button = new QWidget;
    auto* buttonRow = new QHBoxLayout(button);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(parts_.connect, 0, Qt::AlignVCenter);
    lines->addBlock(button, 0, Qt::AlignVCenter);
    card->contentLayout()->addWidget(lines);
    return card;
}

void CalendarPage::refresh() {
    const pages::CalendarStatusButton button = model_->statusButton();
    parts_.refresh->setEnabled(model_->refreshEnabled());
    parts_.statusQuiet->setVisible(button.quiet);
    parts_.statusSignal->setVisible(!button.quiet);
    KitButton* shown = button.quiet ? parts_.statusQuiet : parts_.statusSignal;
    shown->setText(calendarText(button.text));
    shown->setSymbol(calendarText(button.symbol));
    // The connect card repeats the status button's text, whichever style that has now.
    parts_.connect->setText(calendarText(button.text));

    const Content content = model_->content();
    parts_.connectCard->setVisible(content == Content::connectCard);
    refreshBanner();
    parts_.loading->setVisible(content == Content::loading);
    parts_.empty->setVisible(content == Content::empty);
    parts_.dayList->setVisible(content == Content::days);
    // Under other content the old rows stay in the hidden list, and are used again if the events
    // come back the same.
    if (content == Content::days) rebuildDays();
}

void CalendarPage::refreshBanner() {
    const std::optional<std::string> message = model_->errorMessage();
    // The banner goes when there is no message or another one. With "A" on screen, "A" again
    // leaves it alone, "B" passes through both branches, and no message through this one only.
    if (parts_.errorBanner && (!message || parts_.errorBanner->message() != calendarText(*message))) {
        uikit::retireWidget(parts_.errorBanner);
        // Cleared so that the next condition can build the replacement, and no later refresh
        // touches the retired banner.
        parts_.errorBanner = nullptr;
    }
    if (message && !parts_.errorBanner) {
        // The close belongs to the banner: the recording state goes idle after a
        // failure; the service's message stays until a load succeeds.
        const std::weak_ptr<AppEnvironment> env = services_.env;
        parts_.errorBanner = new ErrorBanner(calendarText(*message), std::nullopt, [env] {
            // The banner holds the environment weakly: it does not keep it alive, and once it is
            // gone this callback does nothing.
            if (const auto held = env.lock()) pages::dismissFailure(held->state);
        });
        parts_.bannerSlot->addWidget(parts_.errorBanner);
    }
}

void CalendarPage::rebuildDays() {
    const std::vector<CalendarEvent>& events = model_->calendarEvents();
    // The model's change signal can come without new events; the rows are then kept. daysBuilt_ is
    // needed because a first, empty list would equal the empty builtEvents_.
    if (daysBuilt_ && events == builtEvents_) return;
    builtEvents_ = events;
    daysBuilt_ = true;

    // takeAt() hands over the layout item but not the widget it holds, so the widget is retired
    // and the item deleted separately.
    while (QLayoutItem* item = daySlot_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            uikit::retireWidget(widget);
        }
        delete item;
    }
    // These entries point at labels inside the sections just retired.
    parts_.days.clear();
    // At least 44 points, and as wide as the widest start time, so the columns line up.
    const QFontMetrics startMetrics(uikit::kitFont(Typeface::systemMono, 12, FontWeight::medium));
    // Set before any row is made, since makeEventRow() reads it. Start times 38 and 51 wide give
    // 51 for every row; with 38 alone it stays 44.
    timeWidth_ = 44;
    for (const CalendarEvent& event : events) {
        timeWidth_ = std::max(timeWidth_, startMetrics.horizontalAdvance(calendarText(model_->startTimeText(event))));
    }
    for (const pages::DayGroup& group : model_->dayGroups()) {
        Day day;
        auto* section = new QWidget;
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        day.title = new TextLabel(calendarText(model_->dayTitle(group.date)),
                                  uikit::kitFont(Typeface::display, 15, FontWeight::medium, -0.3), ColorRole::ink);
        heading->addWidget(day.title, 0, Qt::AlignVCenter);
        day.count = new TextLabel(
            calendarText(pages::countText(static_cast<std::int64_t>(group.events.size()), services_.dates.locale)),
                                  uikit::kitFont(Typeface::mono, 9, FontWeight::regular, 0.72), ColorRole::inkMuted);
        heading->addWidget(day.count, 0, Qt::AlignVCenter);
        heading->addStretch();
        column->addLayout(heading);

        auto* card = new uikit::SurfaceCard(0, 20, false);
        card->contentLayout()->setSpacing(0);
        for (std::size_t i = 0; i < group.events.size(); ++i) {
            EventRow row;
            card->contentLayout()->addWidget(makeEventRow(group.events[i], row));
            day.rows.push_back(row);
            // Lines go between events, not after the last: three events give two separators.
            if (i + 1 < group.events.size()) {
                auto* indented = new QHBoxLayout;
                indented->setContentsMargins(74, 0, 0, 0);
                indented->addWidget(new uikit::Hairline);
                card->contentLayout()->addLayout(indented);
                ++day.separators;
            }
        }
        column->addWidget(card);
        daySlot_->addWidget(section);
        // Copied in only now, when its rows and separators are complete.
        parts_.days.push_back(day);
    }
}

// Returns the row without a parent; the caller's layout takes it. The pointers put into `row` lead
// to that widget's children, so they are good only until rebuildDays() retires the section.
QWidget* CalendarPage::makeEventRow(const CalendarEvent& event, EventRow& row) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(18, 13, 18, 13);
    line->setSpacing(16);

    auto* time = new QWidget;
    // One width for all rows puts the bars and titles of every day in the same columns.
    time->setFixedWidth(timeWidth_);
    auto* timeColumn = new QVBoxLayout(time);
    timeColumn->setContentsMargins(0, 0, 0, 0);
    timeColumn->setSpacing(3);
    row.start = new TextLabel(calendarText(model_->startTimeText(event)),
                              uikit::kitFont(Typeface::systemMono, 12, FontWeight::medium), ColorRole::ink);
    row.duration = new TextLabel(calendarText(model_->durationText(event)),
                                 uikit::kitFont(Typeface::body, 9.5), ColorRole::inkMuted);
    for (TextLabel* text : {row.start, row.duration}) {
        text->setAlignment(Qt::AlignRight);
        timeColumn->addWidget(text, 0, Qt::AlignRight);
    }
    line->addWidget(time, 0, Qt::AlignVCenter);

    // The calendar's own colour, made to stand out from the card where it would not.
    row.barColor = uikit::standingOut(calendarBarColor(event.calendarColor), Palette::surface(), 3);
    row.bar = calendarTile(3, 30, 2, row.barColor);
    line->addWidget(row.bar, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    row.title = new TextLabel(calendarText(pages::eventTitleText(event)),
                              uikit::kitFont(Typeface::body, 13, FontWeight::medium), ColorRole::ink);
    row.title->setWordWrap(true);
    // Room for two lines of the title's own font; wrapping alone would let a long title stretch
    // the row.
    row.title->setMaximumHeight(2 * QFontMetrics(row.title->font()).lineSpacing());
    texts->addWidget(row.title);
    row.calendar = new TextLabel(calendarText(event.calendarTitle), uikit::kitFont(Typeface::body, 10),
                                 ColorRole::inkMuted);
    texts->addWidget(row.calendar);
    line->addLayout(texts, 1);

    row.note = new KitButton(uikit::ButtonStyle::quiet, "Note", QString("note.text.badge.plus"));
    row.note->setCompact(true);
    // Only opens the note taker: nothing of the event goes with it.
    connect(row.note, &QAbstractButton::clicked, this, [this] {
        // `select` may be unset, and the button then does nothing.
        if (services_.select) services_.select(AppSection::noteTaker);
    });
    line->addWidget(row.note, 0, Qt::AlignVCenter);
    return widget;
}

// The constructor takes its own copy of the services, so the caller's stay as they were.
QWidget* makeCalendarPage(const PageServices& services, QWidget* parent) { return new CalendarPage(services, parent); }

}  // namespace talvero::ui
