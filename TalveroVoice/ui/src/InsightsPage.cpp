/*
 * Shows dictation statistics for a chosen range of days, with a heat map beside them. A shared or
 * page-owned InsightsDays does the counting; the page asks it for a summary and turns that into
 * cards. Both a change in the counts and a new range end in rebuild(), which throws away the
 * content below the header and builds it again from one summary. The small helpers and painted
 * widgets above the page class serve that rebuild, and keep copies of what they draw because the
 * summary lives no longer than the call.
 */
#include "talvero/ui/InsightsPage.h"

#include "WordsChart.h"

#include "talvero/pages/CountText.h"
#include "talvero/pages/InsightsDays.h"
#include "talvero/pages/InsightsFigures.h"
#include "talvero/pages/StoreIndexes.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/FlowLayout.h"
#include "talvero/uikit/Marks.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/RetiredWidget.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;

namespace {

QString insightsText(const std::string& text) { return QString::fromStdString(text); }

// The display fonts in this page pass a last argument of minus 0.02 times their size: 16 gives
// -0.32 here, 24 gives -0.48 in the tiles. Change the two together.
TextLabel* insightsCardTitle(const QString& text) {
    return new TextLabel(text, uikit::kitFont(Typeface::display, 16, FontWeight::medium, -0.32), ColorRole::ink);
}

TextLabel* insightsCaption(const QString& text, double points = 8) {
    return new TextLabel(text, uikit::kitFont(Typeface::mono, points, FontWeight::regular, 0.08), ColorRole::inkMuted);
}

// The card brings its own content layout, so callers add to contentLayout() and do not set a
// layout of their own.
uikit::SurfaceCard* insightsCard(double padding, int spacing) {
    auto* card = new uikit::SurfaceCard(padding, 20, false);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

// Takes the value as finished text, so the same tile can hold a number, a duration or the dash
// shown while counting.
QWidget* insightsStatTile(const QString& caption, const QString& symbol, const QString& value) {
    auto* card = insightsCard(15, 6);
    auto* top = new QHBoxLayout;
    top->addWidget(insightsCaption(caption));
    top->addStretch();
    top->addWidget(new uikit::SymbolView(symbol, 10, Palette::signalText()));
    card->contentLayout()->addLayout(top);
    card->contentLayout()->addWidget(
        new TextLabel(value, uikit::kitFont(Typeface::display, 24, FontWeight::medium, -0.48), ColorRole::ink));
    return card;
}

QWidget* insightsInsightCard(const QString& symbol, const QString& value, const QString& title) {
    auto* card = insightsCard(15, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* disc = new QWidget;
    disc->setFixedSize(26, 26);
    auto* discLayout = new QHBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    discLayout->addWidget(new uikit::SymbolView(symbol, 14, Palette::signalText()), 0, Qt::AlignCenter);
    // HexArgb keeps the 0.08 opacity in the style sheet; plain name() would write the colour
    // without alpha and fill the disc solidly. The 13px radius is half of the 26 pixel side, which
    // makes the square a circle.
    disc->setStyleSheet(QString("background: %1; border-radius: 13px;")
                            .arg(uikit::withOpacity(Palette::signal(), 0.08).name(QColor::HexArgb)));
    row->addWidget(disc);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLabel(value, uikit::kitFont(Typeface::display, 18, FontWeight::medium, -0.36), ColorRole::ink));
    texts->addWidget(new TextLabel(title, uikit::kitFont(Typeface::body, 9.5), ColorRole::inkMuted));
    row->addLayout(texts);
    row->addStretch();
    card->contentLayout()->addLayout(row);
    return card;
}

// A filled capsule track with the share in the accent's mark shade, which
// stands out from the track in both modes.
class InsightsUsageBar : public QWidget {
public:
    // Expects a share from 0 to 1: 0.5 fills 35 of the 70 pixels. A larger share would look the
    // same as a full bar, since painting is clipped to the widget.
    explicit InsightsUsageBar(double fraction) : fraction_(fraction) { setFixedSize(70, 4); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::sunken());
        painter.drawRoundedRect(QRectF(0, 0, width(), 4), 2, 2);
        // With no share the empty track stays visible, so the bars still line up from row to row.
        if (fraction_ <= 0) return;
        painter.setBrush(Palette::signalText());
        painter.drawRoundedRect(QRectF(0, 0, width() * fraction_, 4), 2, 2);
    }

private:
    double fraction_;
};

// The heat map's colour for a share of the busiest day (0-1): even the
// quietest day with words stands out from the card.
QColor insightsHeat(double share) { return uikit::scaleStep(Palette::signalText(), Palette::surface(), share); }

// One day of the heat map: tinted by its share of the busiest day (a step of the scale).
class InsightsHeatCell : public QWidget {
public:
    // Copies the day, because the summary it comes from is a local of rebuild() and is gone when
    // the cell is painted.
    InsightsHeatCell(const pages::HeatDay& day, const std::string& locale) : day_(day) {
        // The same test on words picks the colour in paintEvent; keep the two alike, or a cell is
        // marked as a scale step while painted as an empty one.
        uikit::setMarkKind(*this, day.words != 0 ? uikit::MarkKind::scale : uikit::MarkKind::decoration);
        setMinimumWidth(10);
        setFixedHeight(18);
        setToolTip(QString::fromStdString(pages::countOf(day.words, "word", "words", locale)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A day without words gets the sunken colour instead of the lowest step, so no words and
        // few words can be told apart.
        painter.setBrush(day_.words != 0 ? insightsHeat(day_.intensity) : Palette::sunken());
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }

private:
    pages::HeatDay day_;
};

// One step of the legend under the heat map. It takes its colour from insightsHeat() as the cells
// do, so a change to the scale reaches both.
class InsightsSwatch : public QWidget {
public:
    explicit InsightsSwatch(double share) : share_(share) {
        uikit::setMarkKind(*this, uikit::MarkKind::scale);
        setObjectName("scaleLegendStep");
        setFixedSize(12, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(insightsHeat(share_));
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    double share_;
};

QWidget* insightsLanguageChip(const QString& text) {
    auto* chip = new TextLabel(text, uikit::kitFont(Typeface::body, 10, FontWeight::medium), ColorRole::inkSoft);
    chip->setContentsMargins(8, 4, 8, 4);
    chip->setStyleSheet(QString("background: %1; border: 1px solid %2; border-radius: 10px; color: %3;")
                            .arg(Palette::surfaceRaised().name(), Palette::hairline().name(), Palette::inkSoft().name()));
    return chip;
}

}  // namespace

// days_ reads services_, not the parameter, which has been moved from by then; this needs
// services_ declared before days_ in the class, as members are initialised in declaration order.
// With indexes present their insights object is used; otherwise the page makes its own, and then
// context must not be null.
InsightsPage::InsightsPage(PageServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      days_(services_.indexes ? services_.indexes->insights()
                              : std::make_shared<pages::InsightsDays>(*services_.context, services_.dates)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new uikit::FeatureScaffold(1240, this);
    outer->addWidget(scaffold);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(
        new TextLabel("Insights", uikit::kitFont(Typeface::display, 28, FontWeight::semibold, -0.56), ColorRole::ink));
    headerRow->addStretch();
    headerRow->addWidget(insightsCaption("Local data"));
    headerRow->addSpacing(8);
    picker_ = new uikit::SegmentedControl({"7D", "30D", "90D"});
    picker_->setSpokenLabels({"7 days", "30 days", "90 days"});
    picker_->setFixedWidth(150);
    headerRow->addWidget(picker_);
    // Maps the segment to its range: index 2 is 90 days, 1 is 30, and the rest 7. setRangeDays()
    // holds the reverse mapping, so a new segment has to be added in both places.
    connect(picker_, &uikit::SegmentedControl::currentIndexChanged, this,
            [this](int index) { setRangeDays(index == 2 ? 90 : index == 1 ? 30 : 7); });
    scaffold->addItem(header);
    // The header stays outside content_, so a rebuild started by a click on the picker does not
    // remove the picker while it is still sending its signal.
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    scaffold->addItem(content_);

    // Naming the page as the receiver ends the connection when the page is destroyed; the counts
    // are held through a shared pointer and may outlive it.
    connect(days_.get(), &pages::ViewModel::changed, this, [this] { rebuild(); });
    // The signal reports later changes only, so the first content is built by hand.
    rebuild();
}

InsightsPage::~InsightsPage() = default;

// Meant for 7, 30 or 90; another number would select the 7D segment while the summary is asked for
// that number of days.
void InsightsPage::setRangeDays(int days) {
    if (days == rangeDays_) return;
    // Stored before the picker moves: if setting its index sends the signal, the nested call finds
    // the range unchanged and returns. For 30, index 1 maps back to 30, so the content is built
    // once.
    rangeDays_ = days;
    picker_->setCurrentIndex(days == 90 ? 2 : days == 30 ? 1 : 0);
    rebuild();
}

// Runs from the constructor, on a range change and when the counts change. It relies on content_
// having the QVBoxLayout set in the constructor, since the static_cast checks nothing.
void InsightsPage::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    // takeAt() hands over the layout item, and deleting an item does not delete its widget, so the
    // widget is retired separately. The stretch at the end has no widget and goes with its item.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) uikit::retireWidget(widget);
        delete item;
    }
    // Until every record is counted no figure is shown as if it were final.
    showsPending_ = !days_->ready();
    const pages::InsightsSummary figures = showsPending_ ? pages::InsightsSummary{} : days_->summary(rangeDays_);
    chartDays_ = figures.dailyBuckets;

    const std::string& locale = services_.dates.locale;
    // Holds the locale by reference, which is fine while the lambda stays inside this call.
    const auto count = [&locale](std::int64_t value) { return insightsText(pages::countText(value, locale)); };
    // The order must match captions and symbols below, which are read with the same index: entry
    // 3, the day streak, goes with "day streak" and "flame".
    tileValues_ = {count(figures.totalWords), insightsText(pages::formatInsightsDuration(figures.totalDuration)),
                   count(figures.sessions), count(figures.dayStreak), count(figures.wordsPerDay)};
    // The placeholder summary would otherwise print as real figures, so all five texts are
    // replaced by a dash.
    if (showsPending_) tileValues_.assign(5, QString::fromUtf8("—"));
    // Five tiles in a row; in a narrow window three over two, or one under another.
    auto* tiles = new uikit::ReflowRow(12, 12);
    auto* firstTiles = new uikit::ReflowRow(12, 12);
    auto* lastTiles = new uikit::ReflowRow(12, 12);
    const char* const captions[] = {"words", "speaking time", "sessions", "day streak", "words / day"};
    const char* const symbols[] = {"text.word.spacing", "waveform", "mic", "flame", "calendar"};
    // Indexes 0 to 2 go to the first group, 3 and 4 to the second; the 3 and 2 passed with the
    // groups below are these tile counts.
    for (std::size_t i = 0; i < 5; ++i) {
        (i < 3 ? firstTiles : lastTiles)->addBlock(insightsStatTile(captions[i], symbols[i], tileValues_[i]), 1);
    }
    tiles->addBlock(firstTiles, 3);
    tiles->addBlock(lastTiles, 2);
    column->addWidget(tiles);

    // Being empty counts only once the records are counted; until then an empty result may just
    // mean that nothing has been added up yet. The two flags are therefore never true together.
    showsEmpty_ = !showsPending_ && days_->empty();
    // Both states share one card and differ in its text. The return below skips the remaining
    // cards, so the code after it can count on a finished summary with data; the five tiles above
    // are already in place.
    if (showsEmpty_ || showsPending_) {
        auto* card = insightsCard(20, 8);
        auto* empty = new QWidget;
        auto* stack = new QVBoxLayout(empty);
        stack->setContentsMargins(0, 50, 0, 50);
        stack->setSpacing(8);
        stack->addWidget(new uikit::SymbolView("chart.bar", 20, Palette::inkMuted()), 0, Qt::AlignHCenter);
        stack->addWidget(new TextLabel(showsPending_ ? "Adding up your transcripts…" : "No data yet",
                                       uikit::kitFont(Typeface::body, 12), ColorRole::inkSoft),
                         0, Qt::AlignHCenter);
        card->contentLayout()->addWidget(empty);
        column->addWidget(card);
        column->addStretch(1);
        return;
    }

    // Chart row: the words chart and the three insight cards.
    auto* chartRow = new uikit::ReflowRow(16, 16);
    auto* chartCard = insightsCard(20, 14);
    auto* chartHeader = new QHBoxLayout;
    chartHeader->addWidget(insightsCardTitle("Words"));
    chartHeader->addStretch();
    chartHeader->addWidget(insightsCaption("last " + QString::number(rangeDays_) + " days"));
    chartCard->contentLayout()->addLayout(chartHeader);
    chartCard->contentLayout()->addWidget(new WordsChart(figures.dailyBuckets,
                                                         pages::xAxisStride(rangeDays_), services_.dates));
    chartRow->addBlock(chartCard, 1);
    auto* insights = new QWidget;
    // This column keeps 250 pixels, leaving the chart card to take up the change in width when
    // both stand side by side.
    insights->setFixedWidth(250);
    auto* insightColumn = new QVBoxLayout(insights);
    insightColumn->setContentsMargins(0, 0, 0, 0);
    insightColumn->setSpacing(12);
    // The text shown is also the key for its symbol, so a change to the wording of
    // mostProductiveTime has to be matched in timeOfDaySymbol().
    insightColumn->addWidget(
        insightsInsightCard(insightsText(pages::timeOfDaySymbol(figures.mostProductiveTime)),
                            insightsText(figures.mostProductiveTime), "Most productive"));
    insightColumn->addWidget(insightsInsightCard("wand.and.stars", count(figures.wordsCleanedOut), "Words cleaned out"));
    insightColumn->addWidget(insightsInsightCard("text.line.first.and.arrowtriangle.forward",
                                                 count(figures.wordsPerSession), "Words per session"));
    chartRow->addBlock(insights);
    column->addWidget(chartRow);

    // Apps row: top apps and the heat map.
    auto* appsRow = new uikit::ReflowRow(16, 16);
    auto* appsCard = insightsCard(20, 14);
    appsCard->contentLayout()->addWidget(insightsCardTitle("Top apps"));
    const auto& apps = figures.topApps;
    // The hint stands in for the rows; the loop below then has nothing to add.
    if (apps.empty()) {
        appsCard->contentLayout()->addWidget(new TextLabel("Dictate in another app to see where you use voice.",
                                                           uikit::kitFont(Typeface::body, 10.5), ColorRole::inkMuted));
    }
    for (const auto& app : apps) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* symbol = new uikit::SymbolView(insightsText(pages::appSymbol(app.name)), 11, Palette::inkSoft(),
                                             FontWeight::medium);
        symbol->setFixedWidth(18);
        row->addWidget(symbol);
        // An imported file's name can be long: it gives way, the figures stay whole.
        auto* name = new uikit::ElidedTextLabel(insightsText(app.name), uikit::kitFont(Typeface::body, 11, FontWeight::medium),
                                                ColorRole::ink);
        // Caps the name at its own text width, so a short one does not spread over the row and the
        // stretch takes the rest: text 60 pixels wide may grow to 61. A long name can still shrink
        // and be elided.
        name->setMaximumWidth(name->fontMetrics().horizontalAdvance(name->text()) + 1);
        row->addWidget(name, 1);
        row->addStretch();
        row->addWidget(insightsCaption(count(app.words), 8.5));
        row->addWidget(new InsightsUsageBar(app.fraction));
        appsCard->contentLayout()->addLayout(row);
    }
    appsRow->addBlock(appsCard, 1);

    auto* activity = insightsCard(20, 14);
    activity->setFixedWidth(300);
    auto* activityHeader = new QHBoxLayout;
    activityHeader->addWidget(insightsCardTitle("Activity"));
    activityHeader->addStretch();
    // Fixed text, unlike the caption of the words chart, which follows rangeDays_.
    activityHeader->addWidget(insightsCaption("28 days"));
    activity->contentLayout()->addLayout(activityHeader);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    const auto& heat = figures.heatDays;
    for (std::size_t i = 0; i < heat.size(); ++i) {
        // Seven cells to a row in the order of the summary: index 9 lands in row 1, column 2, and
        // 28 days fill four rows.
        grid->addWidget(new InsightsHeatCell(heat[i], locale), static_cast<int>(i / 7), static_cast<int>(i % 7));
    }
    activity->contentLayout()->addLayout(grid);
    auto* legend = new QHBoxLayout;
    legend->addWidget(insightsCaption("Less", 7.5));
    // Gives the shares 0, 1/3, 2/3 and 1. The divisor must stay a floating-point number:
    // whole-number division would yield 0, 0, 0 and 1.
    for (int i = 0; i < 4; ++i) legend->addWidget(new InsightsSwatch(i / 3.0));
    legend->addWidget(insightsCaption("More", 7.5));
    legend->addStretch();
    activity->contentLayout()->addLayout(legend);
    appsRow->addBlock(activity);
    column->addWidget(appsRow);

    // Languages.
    auto* languages = insightsCard(20, 10);
    languages->contentLayout()->addWidget(insightsCardTitle("Languages"));
    auto* chips = new QWidget;
    auto* flow = new uikit::FlowLayout(6, 6, chips);
    // One chip for each language, its name and count parted by a middle dot. With no languages the
    // card keeps its title above an empty area.
    for (const auto& entry : figures.languageCounts) {
        flow->addWidget(insightsLanguageChip(insightsText(pages::languageName(entry.code)) + " \u00B7 " +
                                             count(entry.count)));
    }
    languages->contentLayout()->addWidget(chips);
    column->addWidget(languages);
    column->addStretch(1);
}

// Lets callers create the page as a plain QWidget. The parent owns it; without a parent the caller
// has to delete it.
QWidget* makeInsightsPage(const PageServices& services, QWidget* parent) { return new InsightsPage(services, parent); }

}  // namespace talvero::ui
