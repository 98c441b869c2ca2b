/*
 * Builds the Home page's widgets once and then keeps them in step with the app's observable state.
 * A change in an observed value leads to scheduleRefresh, which folds a burst of changes into one
 * later refresh that reads the current values afresh. The recent list goes its own way: it is
 * rebuilt at once when the metrics model reports a new read. Buttons act on the environment or
 * navigate through service callbacks, and do not redraw the page themselves. Widget pointers are
 * shared through parts_, so build must run before refresh or refreshRecent.
 */
#include "talvero/ui/HomePage.h"

#include "HomePageParts.h"

#include "talvero/AppEnvironment.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/HotkeyManager.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/RecordingFiles.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/DateFormatter.h"
#include "talvero/pages/HomeMetricsModel.h"
#include "talvero/pages/HomeTexts.h"
#include "talvero/pages/LiveStartNotice.h"
#include "talvero/pages/ModelReadiness.h"
#include "talvero/pages/PhoneLinkModel.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/HeroWaveform.h"
#include "talvero/ui/KeyComboBadge.h"
#include "talvero/ui/RecordButton.h"
#include "talvero/ui/ShortcutAccessBanner.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/LiveIndicator.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/RetiredWidget.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"
#include "talvero/uikit/WaveformView.h"

#include <QFontMetricsF>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::KitButton;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;

namespace {

QString homeText(const std::string& text) { return QString::fromStdString(text); }

// A round fill: the status dots and the live card's icon disc.
class HomeDisc : public QWidget {
public:
    explicit HomeDisc(int side) { setFixedSize(side, side); }
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

// The widget has no parent yet: the caller must put it into a layout, which then gives it an
// owner. The row layout belongs to the widget and comes back through the reference, ready to be
// filled.
QWidget* homeRow(QHBoxLayout*& row, int spacing, QMargins margins = {}) {
    auto* widget = new QWidget;
    row = new QHBoxLayout(widget);
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    return widget;
}

// Navigation is optional: where no select callback was supplied, the click does nothing.
void homeSelect(const PageServices& services, AppSection section) {
    if (services.select) services.select(section);
}

}  // namespace

// The environment and the context are dereferenced without a check, so both pointers must be set
// in the services passed in. Both view models exist before build() and before the connections
// below that name them.
HomePage::HomePage(PageServices services, QWidget* parent)
    : QWidget(parent), services_(withDefaultDialogs(std::move(services))), parts_(std::make_unique<Parts>()) {
    AppEnvironment& env = *services_.env;
    metrics_ = std::make_unique<pages::HomeMetricsModel>(*services_.context, env.lastRecordID, services_.dates);
    phoneLink_ = std::make_unique<pages::PhoneLinkModel>(services_.companion);
    build();
    // The rows are rebuilt directly, while the numbers wait for the queued refresh. refreshRecent
    // compares read counts, so a signal that brought no new read leaves the rows as they are.
    connect(metrics_.get(), &pages::ViewModel::changed, this, [this] {
        refreshRecent();
        scheduleRefresh();
    });
    connect(phoneLink_.get(), &pages::ViewModel::changed, this, [this] { scheduleRefresh(); });
    // Taking const auto& lets one callback serve observables of different value types. The value
    // is ignored, since refresh() reads the current one itself. lastOutputChanged passes no
    // argument and so needs its own lambda.
    const auto later = [this](const auto&) { scheduleRefresh(); };
    subscriptions_.push_back(env.state.observe(later));
    subscriptions_.push_back(env.levels.observe(later));
    subscriptions_.push_back(env.elapsed.observe(later));
    subscriptions_.push_back(env.lastOutputChanged.connect([this] { scheduleRefresh(); }));
    subscriptions_.push_back(env.latestCleaned.observe(later));
    subscriptions_.push_back(env.lastInsertion.observe(later));
    subscriptions_.push_back(env.lastInsertionMessage.observe(later));
    subscriptions_.push_back(env.retryAudioURL.observe(later));
    subscriptions_.push_back(env.keptRecordings.observe(later));
    subscriptions_.push_back(env.isLiveListening.observe(later));
    subscriptions_.push_back(env.liveLevels.observe(later));
    subscriptions_.push_back(env.liveStatus.observe(later));
    subscriptions_.push_back(env.liveAudioPaused.observe(later));
    subscriptions_.push_back(env.livePreview.observe(later));
    subscriptions_.push_back(env.lastActionMessage.observe(later));
    subscriptions_.push_back(env.interruptionNote.observe(later));
    subscriptions_.push_back(env.deletionNotice.observe(later));
    subscriptions_.push_back(env.storeNotice.observe(later));
    subscriptions_.push_back(env.liveStartProblem.observe(later));
    const auto& settings = env.services().settings;
    subscriptions_.push_back(settings->shortcuts.observe(later));
    subscriptions_.push_back(settings->pushToTalk.observe(later));
    subscriptions_.push_back(settings->liveWakeWord.observe(later));
    subscriptions_.push_back(settings->companionEnabled.observe(later));
    subscriptions_.push_back(settings->defaultModelID.observe(later));
    // The permissions service may be absent. refresh() allows for that too, and then takes
    // accessibility as not granted and the microphone as not determined.
    if (const auto& permissions = env.services().permissions) {
        subscriptions_.push_back(permissions->accessibility.observe(later));
        subscriptions_.push_back(permissions->microphone.observe(later));
    }
    // What the desktop bound (or refused) changes what starts dictation.
    if (const auto& hotkeys = env.services().hotkeys) subscriptions_.push_back(hotkeys->desktopBindings.observe(later));
    subscriptions_.push_back(env.hotkeyError.observe(later));
    subscriptions_.push_back(env.services().modelStore->installedIDs.observe(later));
    subscriptions_.push_back(env.services().modelStore->states.observe(later));
    // The first fill runs directly instead of through the timer, so the placeholder texts from
    // build() are replaced and the discs have their colours before the page can be shown.
    refreshRecent();
    refresh();
}

// Defined here, where Parts is a complete type, which unique_ptr needs in order to delete it.
HomePage::~HomePage() = default;

// A refresh that was put off while the page was hidden is made up for here directly, so old values
// are not shown until the next turn of the event loop. std::exchange clears the flag in the same
// step, so showing the page again without a change in between does not repeat the work.
void HomePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    keptHidden_ = false;
    if (std::exchange(refreshStale_, false)) refresh();
    appeared();
}

// A spontaneous hide comes from the window system, for instance when the window is minimised, and
// refreshes go on as before. Only a hide made by the program, such as a switch to another page,
// puts them off until the next showEvent.
void HomePage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) keptHidden_ = true;
}

void HomePage::appeared() { metrics_->appeared(); }

void HomePage::scheduleRefresh() {
    // Coalesced, and never inside a banner's own click handler.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // If state, levels and elapsed all change in one turn, the first queues the timer and the
    // other two return early, giving one refresh. The flag is cleared before refresh() runs, so a
    // change raised during it queues another pass instead of being lost. Passing this as the
    // context drops the timer if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        // A page hidden between visits draws nothing now.
        if (keptHidden_) {
            refreshStale_ = true;
            return;
        }
        refresh();
    });
}

// Runs once, from the constructor. Widgets that change later are kept in parts_; the fixed ones
// stay local and live on through their Qt parents. Texts given here to changing labels are
// placeholders until refresh() writes the real ones.
void HomePage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new uikit::FeatureScaffold(1160, this);
    outer->addWidget(scaffold);
    Parts& p = *parts_;

    scaffold->addItem(new TextLabel("Home", uikit::kitFont(Typeface::display, 28, FontWeight::semibold, -0.56),
                                    ColorRole::ink));
    auto* banners = new QWidget;
    p.bannerSlot = new QVBoxLayout(banners);
    p.bannerSlot->setContentsMargins(0, 0, 0, 0);
    p.bannerSlot->setSpacing(22);
    scaffold->addItem(banners);
    // The statuses are read again right after the request, so a permission granted by then changes
    // an observed value and the banner is updated by the ordinary refresh.
    p.accessBanner = new ShortcutAccessBanner([this] {
        if (services_.requestAccessibility) services_.requestAccessibility();
        if (const auto& permissions = services_.env->services().permissions) permissions->refreshStatuses();
    });
    // This banner stays in the slot for good and is only shown or hidden. The error banners are
    // created and retired as needed, and go in above it at position 0.
    p.bannerSlot->addWidget(p.accessBanner);

    // Hero card.
    auto* hero = new uikit::SurfaceCard(0, 28, true);
    QHBoxLayout* heroRow = nullptr;
    hero->contentLayout()->addWidget(homeRow(heroRow, 0));
    auto* recordColumn = new QWidget;
    recordColumn->setFixedWidth(190);
    auto* recordLayout = new QVBoxLayout(recordColumn);
    recordLayout->setContentsMargins(0, 26, 0, 26);
    recordLayout->setSpacing(14);
    p.recordButton = new RecordButton(88);
    connect(p.recordButton, &QAbstractButton::clicked, this, [this] { recordButtonPressed(); });
    recordLayout->addWidget(p.recordButton, 0, Qt::AlignHCenter);
    QHBoxLayout* statusRow = nullptr;
    // Room for the dot's ring on both sides.
    QWidget* status = homeRow(statusRow, 6, {uikit::LiveIndicator::ringReach, 0, uikit::LiveIndicator::ringReach, 0});
    p.liveIndicator = new uikit::LiveIndicator(false);
    p.stateLabel = new TextLabel("Ready", uikit::kitFont(Typeface::display, 14, FontWeight::medium, -0.28), ColorRole::ink);
    // A long state ("Something needs attention") wraps inside the column; the
    // dot stays beside its first line.
    p.stateLabel->setWordWrap(true);
    // setFixedWidth has already made the column's maximum width 190, so it can be read before any
    // layout has run. With a ring reach of 4 and a dot 8 wide, for example, 190 - 8 - 8 - 6 leaves
    // 168 for the label. refresh() reads this maximum again when it sets the minimum width.
    p.stateLabel->setMaximumWidth(recordColumn->maximumWidth() - 2 * uikit::LiveIndicator::ringReach -
                                  p.liveIndicator->sizeHint().width() - statusRow->spacing());
    auto* dotColumn = new QVBoxLayout;
    dotColumn->addSpacing(std::max(0, (p.stateLabel->fontMetrics().height() - p.liveIndicator->sizeHint().height()) / 2));
    dotColumn->addWidget(p.liveIndicator);
    dotColumn->addStretch(1);
    statusRow->addLayout(dotColumn);
    statusRow->addWidget(p.stateLabel);
    recordLayout->addWidget(status, 0, Qt::AlignHCenter);
    heroRow->addWidget(recordColumn);
    auto* rule = new QWidget;
    rule->setFixedSize(1, 132);
    rule->setAutoFillBackground(true);
    rule->setStyleSheet(QString("background: %1;").arg(Palette::hairline().name()));
    heroRow->addWidget(rule, 0, Qt::AlignVCenter);
    auto* detail = new QWidget;
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(24, 26, 24, 26);
    detailColumn->setSpacing(14);
    QHBoxLayout* hintRow = nullptr;
    detailColumn->addWidget(homeRow(hintRow, 6));
    p.hint = new TextLabel("", uikit::kitFont(Typeface::body, 11), ColorRole::inkSoft);
    // What is still needed may take two lines.
    p.hint->setWordWrap(true);
    p.time = new HeroTime;
    hintRow->addWidget(p.hint, 1);
    hintRow->addWidget(p.time, 0, Qt::AlignTop);
    p.waveform = new HeroWaveform;
    detailColumn->addWidget(p.waveform);
    QHBoxLayout* shortcutRow = nullptr;
    detailColumn->addWidget(homeRow(shortcutRow, 8));
    p.keys = new KeyComboBadge(KeyCombo{});
    p.cancel = KitButton::quiet("Cancel", true);
    connect(p.cancel, &QAbstractButton::clicked, this, [this] { services_.env->cancelDictation(); });
    shortcutRow->addWidget(p.keys);
    shortcutRow->addWidget(p.cancel);
    shortcutRow->addStretch();
    heroRow->addWidget(detail, 1);
    scaffold->addItem(hero);

    // Live listening card.
    auto* live = new uikit::SurfaceCard(16, 20, false);
    QHBoxLayout* liveHeader = nullptr;
    live->contentLayout()->addWidget(homeRow(liveHeader, 14));
    auto* disc = new HomeDisc(38);
    // parts_ keeps the discs as plain QWidget pointers because HomeDisc is local to this source.
    // refresh() casts them back with static_cast, which checks nothing, so only a HomeDisc may be
    // stored in liveDisc, phoneDot or engineDot.
    p.liveDisc = disc;
    auto* discLayout = new QHBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    p.liveIcon = new uikit::SymbolView("waveform", 14, Palette::inkSoft(), FontWeight::semibold);
    discLayout->addWidget(p.liveIcon, 0, Qt::AlignCenter);
    liveHeader->addWidget(disc);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    QHBoxLayout* titleRow = nullptr;
    titleBlock->addWidget(homeRow(titleRow, 6));
    titleRow->addWidget(new TextLabel("Live listening", uikit::kitFont(Typeface::display, 14, FontWeight::medium, -0.28),
                                      ColorRole::ink));
    p.livePill = new uikit::StatusPill("LIVE", uikit::StatusPill::Tone::signal, QString("dot.radiowaves.left.and.right"));
    titleRow->addWidget(p.livePill);
    titleRow->addStretch();
    p.liveDescription = new TextLabel("", uikit::kitFont(Typeface::body, 10.5), ColorRole::inkMuted);
    p.liveDescription->setWordWrap(true);
    titleBlock->addWidget(p.liveDescription);
    liveHeader->addLayout(titleBlock, 1);
    liveHeader->addSpacing(8);
    p.liveStart = KitButton::signal("Start", true);
    p.liveStop = KitButton::quiet("Stop", true);
    liveHeader->addWidget(p.liveStart);
    liveHeader->addWidget(p.liveStop);
    // Start also switches the live mode setting on, and does so before listening begins. Neither
    // Start nor Stop changes the card itself: isLiveListening is observed, and refresh() swaps the
    // two buttons when it changes.
    connect(p.liveStart, &QAbstractButton::clicked, this, [this] {
        AppEnvironment& env = *services_.env;
        env.services().settings->liveModeEnabled.set(true);
        env.startLiveListening(true);
    });
    connect(p.liveStop, &QAbstractButton::clicked, this, [this] {
        AppEnvironment& env = *services_.env;
        env.stopLiveListening(true, true);
    });
    // The activity, last action and problem blocks each carry their own hairline and top margin. A
    // hidden widget takes no room in a box layout, so hiding a block removes its line and its gap
    // with it.
    p.liveActivity = new QWidget;
    auto* activityColumn = new QVBoxLayout(p.liveActivity);
    activityColumn->setContentsMargins(0, 12, 0, 0);
    activityColumn->setSpacing(10);
    activityColumn->addWidget(new uikit::Hairline);
    QHBoxLayout* activityRow = nullptr;
    activityColumn->addWidget(homeRow(activityRow, 10));
    p.liveMeter = new uikit::WaveformView({Palette::signalText(), 20, 2.4, 2.2, 0.22});
    p.liveMeter->setFixedWidth(120);
    activityRow->addWidget(p.liveMeter);
    p.liveStatus = new TextLabel("", uikit::kitFont(Typeface::body, 10.5), ColorRole::inkSoft);
    activityRow->addWidget(p.liveStatus, 1);
    auto* settingsLink = KitButton::quiet("Settings", true);
    connect(settingsLink, &QAbstractButton::clicked, this, [this] { homeSelect(services_, AppSection::settings); });
    activityRow->addWidget(settingsLink);
    live->contentLayout()->addWidget(p.liveActivity);
    p.liveLastAction = new QWidget;
    auto* lastColumn = new QVBoxLayout(p.liveLastAction);
    lastColumn->setContentsMargins(0, 10, 0, 0);
    lastColumn->setSpacing(8);
    lastColumn->addWidget(new uikit::Hairline);
    p.liveLastActionText = new TextLabel("", uikit::kitFont(Typeface::body, 10), ColorRole::inkMuted);
    lastColumn->addWidget(p.liveLastActionText);
    live->contentLayout()->addWidget(p.liveLastAction);
    p.liveProblem = new QWidget;
    auto* problemColumn = new QVBoxLayout(p.liveProblem);
    problemColumn->setContentsMargins(0, 12, 0, 0);
    problemColumn->setSpacing(10);
    problemColumn->addWidget(new uikit::Hairline);
    QHBoxLayout* problemRow = nullptr;
    problemColumn->addWidget(homeRow(problemRow, 10));
    problemRow->addWidget(new uikit::SymbolView("exclamationmark.triangle.fill", 12, Palette::warningText(),
                                                FontWeight::semibold),
                          0, Qt::AlignTop);
    p.liveProblemText = new TextLabel("", uikit::kitFont(Typeface::body, 10.5), ColorRole::ink);
    p.liveProblemText->setWordWrap(true);
    problemRow->addWidget(p.liveProblemText, 1);
    p.liveProblemButton = KitButton::quiet("Models", true);
    // The destination is read from parts_ at the click, not captured here, because refresh()
    // rewrites it with each notice: the same button may lead to different sections over time.
    connect(p.liveProblemButton, &QAbstractButton::clicked, this,
            [this] { homeSelect(services_, parts_->liveProblemDestination); });
    problemRow->addWidget(p.liveProblemButton, 0, Qt::AlignVCenter);
    live->contentLayout()->addWidget(p.liveProblem);
    scaffold->addItem(live);

    // Today's numbers.
    QHBoxLayout* statsRow = nullptr;
    QWidget* stats = homeRow(statsRow, 12);
    // The order of these labels is a contract with pages::homeMetricTexts: refresh() writes its
    // text i into tileValues[i] without a bounds check. A tile added, removed or moved here needs
    // the same change there.
    for (const char* label : {"words today", "sessions today", "minutes today", "day streak"}) {
        auto* tile = new uikit::SurfaceCard(14, 20, false);
        QHBoxLayout* tileRow = nullptr;
        tile->contentLayout()->addWidget(homeRow(tileRow, 6));
        // The value as wide as its text, the label 6 beside it on the same baseline.
        auto* value = new TextLabel("0", uikit::kitFont(Typeface::display, 22, FontWeight::medium, -0.44), ColorRole::ink);
        value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        tileRow->addWidget(value, 0, Qt::AlignBottom);
        auto* caption = new TextLabel(label, uikit::kitFont(Typeface::body, 10), ColorRole::inkMuted);
        // Both labels are aligned at the bottom, where the larger font reaches further below its
        // baseline. Lifting the caption by the difference brings the baselines together: descents
        // of 6 and 3 give a bottom margin of 3.
        caption->setContentsMargins(0, 0, 0,
                                    std::max(0, value->fontMetrics().descent() - caption->fontMetrics().descent()));
        tileRow->addWidget(caption, 0, Qt::AlignBottom);
        tileRow->addStretch();
        p.tileValues.push_back(value);
        statsRow->addWidget(tile, 1);
    }
    scaffold->addItem(stats);

    // Recent card beside the phone and engine cards.
    QHBoxLayout* lowerRow = nullptr;
    QWidget* lower = homeRow(lowerRow, 16);
    auto* recent = new uikit::SurfaceCard(0, 20, false);
    QHBoxLayout* recentHeader = nullptr;
    recent->contentLayout()->addWidget(homeRow(recentHeader, 8, {16, 13, 16, 13}));
    recentHeader->addWidget(
        new TextLabel("Recent", uikit::kitFont(Typeface::display, 15, FontWeight::medium, -0.3), ColorRole::ink));
    recentHeader->addStretch();
    p.historyButton = KitButton::quiet("History", true);
    connect(p.historyButton, &QAbstractButton::clicked, this, [this] { homeSelect(services_, AppSection::history); });
    recentHeader->addWidget(p.historyButton);
    recent->contentLayout()->addWidget(new uikit::Hairline);
    auto* rows = new QWidget;
    p.recentRows = new QVBoxLayout(rows);
    p.recentRows->setContentsMargins(0, 0, 0, 0);
    p.recentRows->setSpacing(0);
    recent->contentLayout()->addWidget(rows);
    // Shares the card with the rows above. refreshRecent shows it only when there are no records,
    // and in that case it creates no rows.
    p.recentEmpty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(p.recentEmpty);
    emptyColumn->setContentsMargins(0, 44, 0, 44);
    emptyColumn->setSpacing(10);
    emptyColumn->addWidget(new TextLabel("No dictations yet", uikit::kitFont(Typeface::body, 12), ColorRole::inkSoft), 0,
                           Qt::AlignHCenter);
    auto* sample = KitButton::quiet("Try the sample", true);
    // The sample is an optional service; without the callback the button does nothing.
    connect(sample, &QAbstractButton::clicked, this, [this] {
        if (services_.transcribeSample) services_.transcribeSample();
    });
    emptyColumn->addWidget(sample, 0, Qt::AlignHCenter);
    recent->contentLayout()->addWidget(p.recentEmpty);
    recent->contentLayout()->addStretch();
    lowerRow->addWidget(recent, 1);

    auto* side = new QWidget;
    side->setFixedWidth(300);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(16);
    // Makes one card for the side column and hands its changing widgets back through the pointer
    // references. The click is left for the caller to connect, since each card leads to its own
    // section. The captures are references to locals of build(), so the lambda must not be kept
    // beyond it.
    const auto sideCard = [&](const QString& title, TextLabel*& statusText, QWidget*& dot, KitButton*& button,
                              const QString& buttonText, const QFont& statusFont, ColorRole statusRole) {
        auto* card = new uikit::SurfaceCard(16, 20, false);
        card->contentLayout()->setSpacing(9);
        QHBoxLayout* header = nullptr;
        card->contentLayout()->addWidget(homeRow(header, 6));
        header->addWidget(new TextLabel(title, uikit::kitFont(Typeface::display, 14, FontWeight::medium, -0.28),
                                        ColorRole::ink));
        header->addStretch();
        dot = new HomeDisc(6);
        header->addWidget(dot);
        statusText = new TextLabel("", statusFont, statusRole);
        card->contentLayout()->addWidget(statusText);
        button = KitButton::quiet(buttonText, true);
        card->contentLayout()->addSpacing(2);
        card->contentLayout()->addWidget(button, 0, Qt::AlignLeft);
        sideColumn->addWidget(card);
    };
    sideCard("iPhone", p.phoneStatus, p.phoneDot, p.phoneButton, "Pair", uikit::kitFont(Typeface::body, 10.5),
             ColorRole::inkSoft);
    // This button's text and visibility stay as they are, so a local pointer is enough to connect
    // its click; the phone button is relabelled by refresh() and therefore lives in parts_.
    KitButton* models = nullptr;
    sideCard("Engine", p.engineName, p.engineDot, models, "Models",
             uikit::kitFont(Typeface::body, 12, FontWeight::medium), ColorRole::inkSoft);
    p.engineStatus = new TextLabel("", uikit::kitFont(Typeface::body, 10.5), ColorRole::inkMuted);
    p.engineStatus->setWordWrap(true);
    // Under the model's name.
    if (auto* column = qobject_cast<QBoxLayout*>(p.engineName->parentWidget()->layout())) {
        // The position is looked up rather than written as a number, so the status line stays
        // right below the name, ahead of the button, even if sideCard gains an item higher up.
        column->insertWidget(column->indexOf(p.engineName) + 1, p.engineStatus);
    }
    connect(p.phoneButton, &QAbstractButton::clicked, this, [this] { homeSelect(services_, AppSection::settings); });
    connect(models, &QAbstractButton::clicked, this, [this] { homeSelect(services_, AppSection::models); });
    sideColumn->addStretch();
    lowerRow->addWidget(side, 0, Qt::AlignTop);
    scaffold->addItem(lower);

    // Last transcript.
    auto* last = new uikit::SurfaceCard(16, 20, false);
    p.lastCard = last;
    last->contentLayout()->setSpacing(9);
    QHBoxLayout* lastHeader = nullptr;
    last->contentLayout()->addWidget(homeRow(lastHeader, 6));
    lastHeader->addWidget(new TextLabel("Last transcript", uikit::kitFont(Typeface::mono, 8.5, FontWeight::regular, 0.08),
                                        ColorRole::inkMuted));
    lastHeader->addStretch();
    auto* copy = KitButton::quiet("Copy", true);
    // The transcript is taken from the environment at the click, so what is copied does not depend
    // on how the label wraps or on what part of it is selected.
    connect(copy, &QAbstractButton::clicked, this,
            [this] { services_.copyToClipboard(homeText(services_.env->latestCleaned.get())); });
    lastHeader->addWidget(copy);
    p.lastText = new TextLabel("", uikit::kitFont(Typeface::body, 13.5), ColorRole::ink);
    p.lastText->setWordWrap(true);
    p.lastText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    last->contentLayout()->addWidget(p.lastText);
    QHBoxLayout* stoppedRow = nullptr;
    p.lastStoppedNote = homeRow(stoppedRow, 6);
    stoppedRow->addWidget(
        new uikit::SymbolView("exclamationmark.triangle", 10, Palette::warningText(), FontWeight::semibold));
    p.lastStoppedText = new TextLabel("", uikit::kitFont(Typeface::body, 11), ColorRole::inkSoft);
    stoppedRow->addWidget(p.lastStoppedText, 1);
    last->contentLayout()->addWidget(p.lastStoppedNote);
    scaffold->addItem(last);
    // The blocks keep their own heights in a tall window; the room left stays below them.
    scaffold->column()->addStretch(1);
}

// The state at the moment of the click decides what it does, not the look of the button. If the
// state has moved on and the queued refresh has not run yet, the click still acts on the new
// state.
void HomePage::recordButtonPressed() {
    AppEnvironment& env = *services_.env;
    switch (pages::recordButtonAction(env.state.get())) {
    case pages::RecordButtonAction::start: env.startRecording(TranscriptSource::dictation, false, false); break;
    case pages::RecordButtonAction::stop: env.stopRecording(false); break;
    case pages::RecordButtonAction::cancel: env.cancelDictation(); break;
    }
}

// Can be run at any time after build() and as often as needed: it reads current values and writes
// them to existing widgets. Banners are the exception, being created and retired here. It runs for
// each batch of level changes during a recording, so lasting work such as building rows belongs
// elsewhere.
void HomePage::refresh() {
    AppEnvironment& env = *services_.env;
    Parts& p = *parts_;
    const RecordingState state = env.state.get();
    const auto& settings = *env.services().settings;
    const auto& permissions = env.services().permissions;
    // Without a permissions service this is false, and the trigger and the access banner are
    // worked out as if accessibility had not been granted.
    const bool trusted = permissions && permissions->accessibility.get();
    const auto trigger = pages::dictationTrigger(settings.keyCombo(ShortcutAction::dictation), trusted,
                                                 env.services().hotkeys.get());

    // Banners.
    const ModelDescriptor* model = ModelDescriptor::find(settings.defaultModelID.get());
    // An id that the catalogue does not know falls back to its first entry, so model is not null
    // from here on. This requires a catalogue with at least one entry.
    if (!model) model = &ModelDescriptor::catalog().front();
    ModelStore& models = *env.services().modelStore;
    // Kept notes are offered on the note taker, where they were made.
    const auto& kept = env.keptRecordings.get();
    const auto notes = static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), [](const auto& file) {
        return recordingName(file).purpose == RecordingPurpose::note;
    }));
    // Three kept recordings of which one is a note are passed on as two. The subtraction cannot go
    // below zero, because the notes were counted within the same list.
    const auto banner = pages::dictationBanner(state, kept.size() - notes, models.installState(*model).isDamaged(), 0,
                                               env.interruptionNote.get());
    // The banner is compared with the one shown last, and its widget is replaced only when they
    // differ. Level changes can bring many refreshes in a row, and an unchanged banner keeps its
    // widget and buttons through all of them. shownBanner is stored below even when there is no
    // banner, so the next comparison starts from what is on screen.
    if (p.errorBanner && banner != p.shownBanner) {
        uikit::retireWidget(p.errorBanner);
        p.errorBanner = nullptr;
    }
    if (banner && !p.errorBanner) {
        std::optional<std::function<void()>> retry;
        if (banner->retry) {
            // targetKept has to succeed before the retry; when it returns false, nothing is
            // retried. The Delete action below follows the same order, so it deletes nothing in
            // that case.
            retry = [this] {
                if (services_.env->targetKept(false)) services_.env->retryTranscription();
            };
        }
        p.errorBanner = new ErrorBanner(homeText(banner->message), retry,
                                        [this] {
                                            // The banner is derived from both the state and the
                                            // interruption note, so dismissing it deals with both.
                                            // Were one of them left, the next refresh could bring
                                            // the banner back.
                                            pages::dismissFailure(services_.env->state);
                                            services_.env->interruptionNote.set(std::string());
                                        });
        // The store and a copy of the model are captured by value, because the button is pressed
        // long after this call's local variables are gone.
        if (banner->reinstall) p.errorBanner->addAction("Reinstall", [store = env.services().modelStore, row = *model] { store->install(row); });
        if (banner->remove) {
            p.errorBanner->addAction("Delete", [this] {
                // Told in Home's banner, where the user acted.
                if (services_.env->targetKept(false)) {
                    services_.env->deleteRetryRecording(AppEnvironment::DeletionAnswer::inWindow);
                }
            });
        }
        p.errorBanner->closeButton()->setVisible(banner->dismiss);
        // Each new banner goes in at position 0, above those already there. If all three are
        // created in one refresh, the slot reads from the top: store notice, deletion notice, this
        // banner, and then the access banner.
        p.bannerSlot->insertWidget(0, p.errorBanner);
    }
    p.shownBanner = banner;
    const std::string& deletion = env.deletionNotice.get();
    // The message itself serves as the key here, so no separate record of what was shown is
    // needed: a different text replaces the widget, the same text keeps it, and an empty one
    // removes it. The store notice below works the same way. Closing either banner goes through
    // the environment, whose observed notice then leads to the refresh that removes the widget.
    if (p.deletionBanner && (deletion.empty() || p.deletionBanner->message() != homeText(deletion))) {
        uikit::retireWidget(p.deletionBanner);
        p.deletionBanner = nullptr;
    }
    if (!deletion.empty() && !p.deletionBanner) {
        p.deletionBanner = new ErrorBanner(homeText(deletion), std::nullopt,
                                           [this] { services_.env->dismissDeletionNotice(); });
        p.bannerSlot->insertWidget(0, p.deletionBanner);
    }
    const std::string& unwritable = env.storeNotice.get();
    if (p.storeBanner && (unwritable.empty() || p.storeBanner->message() != homeText(unwritable))) {
        uikit::retireWidget(p.storeBanner);
        p.storeBanner = nullptr;
    }
    if (!unwritable.empty() && !p.storeBanner) {
        p.storeBanner = new ErrorBanner(homeText(unwritable), std::nullopt,
                                        [this] { services_.env->storeNotice.set(std::string()); });
        p.bannerSlot->insertWidget(0, p.storeBanner);
    }
    const auto access = pages::accessBanner(
        permissions ? permissions->keyAccess() : PermissionsCenter::KeyAccess::keyEvents, trusted,
        permissions ? permissions->clipboardReach() : PermissionsCenter::ClipboardReach::always);
    // Content is set only when there is some; otherwise the banner is hidden with its previous
    // text still in it, which nobody sees before the next setContent.
    if (access) p.accessBanner->setContent(*access);
    p.accessBanner->setVisible(access.has_value());

    // Hero.
    const bool recording = state.kind == RecordingState::Kind::recording;
    const bool busy = pages::isBusy(state);
    p.recordButton->setState(recording, busy, state.kind == RecordingState::Kind::requestingPermission);
    p.liveIndicator->setActive(recording || busy);
    // What dictation loads: the selected model that installs here.
    const ModelDescriptor& selected = ModelDescriptor::selected(settings.defaultModelID.get());
    const pages::ModelReadiness readiness = pages::modelReadiness(selected, models.installState(selected));
    // Nothing to record from (no server, refused, no microphone): not "Ready" either.
    const auto microphone = permissions ? permissions->microphone.get() : PermissionsCenter::MicrophoneState::notDetermined;
    p.stateLabel->setText(homeText(pages::heroStateLabel(state, readiness, microphone)));
    // As wide as its one line, or all the room it has when it wraps: the row is
    // centred at that width and measured at the column's.
    // Rounded up: the label's own layout wraps a text given its integer advance exactly.
    const int oneLine =
        static_cast<int>(std::ceil(QFontMetricsF(p.stateLabel->font()).horizontalAdvance(p.stateLabel->text()))) + 1;
    // This must follow setText, since it measures the new text. A text 96.2 wide gives 97 + 1 = 98
    // and stays on one line; with a maximum of 168, a text 200 wide gets 168 and wraps.
    p.stateLabel->setMinimumWidth(std::min(oneLine, p.stateLabel->maximumWidth()));
    p.hint->setText(homeText(pages::heroHint(state, trigger, settings.pushToTalk.get(), readiness, microphone,
                                                    permissions && permissions->canOpenSoundSettings())));
    std::optional<double> lastAudio;
    // Before there is any output the duration stays empty, which is not the same as a duration of
    // zero.
    if (env.lastOutput) lastAudio = env.lastOutput->audioDuration;
    p.time->present(state, env.elapsed.get(), lastAudio);
    p.waveform->present(state, env.levels.get());
    const std::string cancel = pages::heroCancelLabel(state);
    p.keys->setKeys(trigger.keys);
    // The badge and the Cancel button share one row and exclude each other: a cancel label hides
    // the badge. With no label and no keys to show, both are hidden.
    p.keys->setVisible(cancel.empty() && !trigger.keys.empty());
    p.cancel->setVisible(!cancel.empty());
    p.cancel->setText(homeText(cancel));

    // Live listening.
    const bool listening = env.isLiveListening.get();
    const bool paused = env.liveAudioPaused.get();
    static_cast<HomeDisc*>(p.liveDisc)->setColor(listening ? uikit::withOpacity(Palette::signal(), 0.14) : Palette::sunken());
    p.liveIcon->setSymbol(settings.liveWakeWord.get() ? "ear.badge.waveform" : "waveform");
    p.liveIcon->setTint(listening ? Palette::signalText() : Palette::inkSoft());
    p.livePill->setVisible(listening);
    // The paused look is prepared whether or not listening is on, since the pill itself is hidden
    // when it is off.
    p.livePill->setText(paused ? "PAUSED" : "LIVE");
    p.livePill->setTone(paused ? uikit::StatusPill::Tone::warning : uikit::StatusPill::Tone::signal);
    p.livePill->setIcon(QString(paused ? "pause.fill" : "dot.radiowaves.left.and.right"));
    p.liveDescription->setText(homeText(pages::liveDescription(listening, paused)));
    p.liveStart->setVisible(!listening);
    p.liveStop->setVisible(listening);
    p.liveActivity->setVisible(listening);
    // While paused the meter is given a fixed set of levels and a muted colour, so it does not go
    // on showing the last levels heard.
    p.liveMeter->setLevels(paused ? pages::livePausedLevels() : env.liveLevels.get());
    p.liveMeter->setColor(paused ? Palette::inkMuted() : Palette::signalText());
    p.liveStatus->setText(homeText(pages::liveStatusText(paused, env.livePreview.get())));
    const auto& lastAction = env.lastActionMessage.get();
    // The message is optional and may also be empty, and both cases hide the block. Its text is
    // written only when there is a value, because reading an empty optional is not allowed.
    p.liveLastAction->setVisible(listening && lastAction && !lastAction->empty());
    if (lastAction) p.liveLastActionText->setText(homeText(*lastAction));
    const auto notice =
        pages::liveStartNotice(listening, env.liveStartProblem.get(), pages::selectedModelInstalled(settings, models),
                               microphone, permissions && permissions->canOpenSoundSettings());
    p.liveProblem->setVisible(notice.has_value());
    if (notice) {
        p.liveProblemText->setText(homeText(notice->text));
        p.liveProblemButton->setText(homeText(notice->actionLabel));
        // Kept for the button's click handler, which reads it later. Without a notice the old
        // value stays, but the button is then hidden along with its block.
        p.liveProblemDestination = notice->destination;
    }

    // Today's numbers.
    const auto texts = pages::homeMetricTexts(metrics_->metrics(), services_.dates.locale);
    for (std::size_t i = 0; i < texts.size(); ++i) p.tileValues[i]->setText(homeText(texts[i]));

    // Phone and engine.
    const auto phone = pages::homePhoneCard(phoneLink_->state(), settings.companionEnabled.get());
    using Dot = pages::HomePhoneCard::Dot;
    p.phoneStatus->setText(homeText(std::string(phone.status)));
    static_cast<HomeDisc*>(p.phoneDot)
        ->setColor(phone.dot == Dot::success ? Palette::successText()
                   : phone.dot == Dot::signal ? Palette::signalText()
                                              : Palette::inkMuted());
    p.phoneButton->setText(homeText(std::string(phone.button)));
    p.engineName->setText(homeText(model->name));
    // The dot and the status line go by the same test, so the line appears exactly when the dot
    // has its warning colour.
    const bool installed = models.installedIDs.get().count(model->id) != 0;
    static_cast<HomeDisc*>(p.engineDot)->setColor(installed ? Palette::successText() : Palette::warningText());
    p.engineStatus->setVisible(!installed);
    p.engineStatus->setText(homeText(readiness.status));

    // Last transcript.
    p.lastCard->setVisible(!env.latestCleaned.get().empty());
    p.lastText->setText(homeText(env.latestCleaned.get()));
    // The note sits inside the last transcript card, so it is seen only when there is a transcript
    // as well, whatever the message says.
    p.lastStoppedNote->setVisible(!env.lastInsertionMessage.get().empty());
    p.lastStoppedText->setText(homeText(env.lastInsertionMessage.get()));
}

void HomePage::refreshRecent() {
    Parts& p = *parts_;
    // The first appearance, right after construction, reads nothing new.
    if (recentBuiltFrom_ == metrics_->readCount()) return;
    // The read count acts as a version number for the records: it is stored before the rebuild,
    // and an equal count on a later call means that the rows already match.
    recentBuiltFrom_ = metrics_->readCount();
    // Rules are in this list as well as buttons, so both go together. Clearing it straight after
    // leaves no pointer to a retired widget for the next rebuild.
    for (QWidget* row : p.recentRowWidgets) uikit::retireWidget(row);
    p.recentRowWidgets.clear();
    const pages::RecordList& records = metrics_->records();
    // At most five rows are built, and fewer when there are fewer records, so the index into
    // records below stays in range.
    const std::size_t shown = std::min<std::size_t>(records.size(), 5);
    p.historyButton->setVisible(!records.empty());
    p.recentEmpty->setVisible(records.empty());
    const pages::DateFormatter time(services_.dates, "jmm");
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& record = records[i];
        auto* button = new QPushButton;
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        uikit::keyboardReach(button, {8});
        // The button has no text of its own; the labels laid out inside it make up the visible
        // row, so its border and background are taken away.
        button->setStyleSheet("QPushButton { border: none; background: transparent; text-align: left; }");
        auto* line = new QHBoxLayout(button);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(10);
        auto* symbol = new uikit::SymbolView(QString::fromUtf8(talvero::symbol(record->source()).data()), 10,
                                             Palette::inkMuted(), FontWeight::medium);
        symbol->setFixedWidth(16);
        line->addWidget(symbol);
        // The label is a single line, so line breaks in the transcript become spaces before it is
        // shortened to fit.
        auto* text = new uikit::ElidedTextLabel(homeText(record->text.get()).replace('\n', ' '),
                                                uikit::kitFont(Typeface::body, 11.5), ColorRole::ink);
        line->addWidget(text, 1);
        line->addWidget(new TextLabel(homeText(time.format(record->createdAt.get())),
                                      uikit::kitFont(Typeface::mono, 8, FontWeight::regular, 0.08), ColorRole::inkMuted));
        // A QPushButton takes its size hint from its own text and icon, not from a layout placed
        // on it. Without this minimum the row could be too low for its labels.
        button->setMinimumHeight(38);
        // Its first words and time, as a screen reader says a row: not a whole hour's transcript.
        const QString words = homeText(record->text.get()).replace('\n', ' ');
        // A text of 80 characters is read whole; one of 81 becomes its first 80 and an ellipsis.
        // The name has to be set by hand because the button itself carries no text.
        button->setAccessibleName((words.size() > 80 ? words.left(80) + "…" : words) + ", " +
                                  homeText(time.format(record->createdAt.get())));
        button->setAccessibleDescription("Open History");
        // Each row opens the History section as a whole; the record it stands for is not passed
        // on.
        connect(button, &QPushButton::clicked, this, [this] { homeSelect(services_, AppSection::history); });
        p.recentRows->addWidget(button);
        p.recentRowWidgets.push_back(button);
        // Rules go between rows and not after the last one: five records make five buttons and
        // four rules, nine widgets in all, and a single record makes just its button.
        if (i + 1 < shown) {
            auto* rule = new QWidget;
            auto* ruleRow = new QHBoxLayout(rule);
            // The left margin of 16, the symbol's fixed 16 and the spacing of 10 add up to 42, so
            // the rule starts level with the row's text. Changing any of those three means
            // changing this number.
            ruleRow->setContentsMargins(42, 0, 0, 0);
            ruleRow->addWidget(new uikit::Hairline);
            p.recentRows->addWidget(rule);
            p.recentRowWidgets.push_back(rule);
        }
    }
}

// The page takes its own copy of the services, so the caller's may go out of scope; what their
// pointers refer to must still outlive the page. With a null parent the caller owns the returned
// widget.
QWidget* makeHomePage(const PageServices& services, QWidget* parent) { return new HomePage(services, parent); }

}  // namespace talvero::ui
