/*
 * Builds the style page's widgets once and afterwards only rewrites their state from the model.
 * `build()` leaves the widgets that change in `parts_`, and `refresh()` uses them unchecked, so it
 * must run second. A click on a card or a switch goes to the model alone; the page changes its
 * look when the model emits `changed`. Cards, checks and icons share the index of
 * `allCleanupModes()`, and the switches share the index of `kStyleRules`, so these orders must
 * stay in step.
 */
#include "talvero/ui/StylePage.h"

#include "PageFrame.h"

#include "StyleModeCard.h"
#include "ToggleSwitch.h"

#include "talvero/CleanupMode.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Marks.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/SectionEyebrow.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QGridLayout>
#include <QSpacerItem>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <stdexcept>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;
using Rule = pages::StyleModel::Rule;

namespace {

// One symbol for each entry of `allCleanupModes()`, in the same order. `build()` indexes it
// without a check, so a mode added there needs a symbol here.
const char* const kStyleModeIcons[] = {"text.quote", "wand.and.stars", "text.alignleft", "slider.horizontal.3"};

struct StyleRuleRow {
    Rule rule;
    const char* title;
};
// The position is also the index into `parts_.rules`, and it decides the line on the card: the
// first three stand on the upper line, the rest on the lower one.
const StyleRuleRow kStyleRules[] = {
    {Rule::removeFillers, "Remove fillers"},
    {Rule::collapseRepeats, "Collapse repeats"},
    {Rule::capitalizeSentences, "Capitalize sentences"},
    {Rule::addParagraphs, "Add paragraphs"},
    {Rule::ensureTerminalPunctuation, "Ensure final period"},
};

// A string view need not end in a zero byte, so the length is passed along.
QString styleText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QColor styleWell() { return Palette::sunken(); }

// A labelled text box of the preview: muted ("Said") or highlighted ("Delivered").
QWidget* stylePreviewColumn(const QString& label, bool highlighted, TextLabel** text) {
    // The column has no parent yet and belongs to the caller until a layout takes it in. The text
    // label belongs to the column; `text` only hands out a pointer for later updates.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new TextLabel(label.toUpper(), uikit::kitFont(Typeface::mono, 8.5, FontWeight::regular, 0.68),
                                    ColorRole::inkMuted));
    *text = new TextLabel("", uikit::kitFont(Typeface::body, 13), highlighted ? ColorRole::ink : ColorRole::inkSoft);
    (*text)->setWordWrap(true);
    (*text)->setObjectName(highlighted ? "styleDelivered" : "styleSaid");
    (*text)->setMargin(12);
    (*text)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The colours are written below with their alpha. Plain `name()` would drop it and turn the
    // faint tint into a solid colour. The object name in the selector keeps the border on this one
    // label.
    const QColor fill = highlighted ? uikit::withOpacity(Palette::signal(), 0.05) : uikit::withOpacity(styleWell(), 0.6);
    const QColor border =
        highlighted ? uikit::withOpacity(Palette::signal(), 0.16) : uikit::withOpacity(Palette::hairline(), 0.6);
    (*text)->setStyleSheet(QString("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                               .arg((*text)->objectName(), fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    // No stretch below: it would make the preview card grow with a tall
    // window. Side by side, the shorter box takes the taller one's height.
    layout->addWidget(*text);
    return column;
}

}  // namespace

StylePage::StylePage(PageServices services, std::string sample, QWidget* parent)
    : QWidget(parent), services_(withDefaultDialogs(std::move(services))) {
    // `services` has been moved from by now, so the check must look at the member. It stands
    // before the model, which is given the environment.
    if (!services_.env) throw std::invalid_argument("The style page needs the application environment.");
    model_ = std::make_unique<pages::StyleModel>(services_.env, std::move(sample));
    build();
    // Called by hand for the first state, as the connection below only reports later changes.
    refresh();
    connect(model_.get(), &pages::StyleModel::changed, this, &StylePage::refresh);
}

StylePage::~StylePage() = default;

void StylePage::build() {
    auto* scaffold = addPageScaffold(this, 1080);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(
        new TextLabel("Style", uikit::kitFont(Typeface::display, 28, FontWeight::semibold, -0.56), ColorRole::ink),
        0, Qt::AlignBaseline);
    headerRow->addStretch();
    // Starts empty; `refresh()` writes the name of the current mode into it.
    parts_.modeTitle = new TextLabel("", uikit::kitFont(Typeface::mono, 8, FontWeight::regular, 0.64), ColorRole::inkMuted);
    headerRow->addWidget(parts_.modeTitle, 0, Qt::AlignBaseline);
    scaffold->addItem(header);

    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(14);
    const auto& modes = allCleanupModes();
    for (size_t i = 0; i < modes.size(); ++i) {
        // A copy, because the click handler below keeps the mode after the loop has moved on.
        const CleanupMode mode = modes[i];
        auto* card = new StyleModeCard;
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        auto* badge = new QWidget;
        badge->setObjectName("styleBadge");
        badge->setFixedSize(36, 36);
        auto* badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        badgeLayout->addWidget(new uikit::SymbolView(kStyleModeIcons[i], 14, Palette::inkSoft(), FontWeight::medium), 0,
                               Qt::AlignCenter);
        row->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(new TextLabel(styleText(title(mode)),
                                       uikit::kitFont(Typeface::display, 15, FontWeight::medium, -0.3), ColorRole::ink));
        auto* description = new TextLabel(styleText(summary(mode)), uikit::kitFont(Typeface::body, 11), ColorRole::inkSoft);
        description->setWordWrap(true);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        // The unchosen look is only a start; `refresh()` sets symbol and tint for the real state.
        parts_.checks[i] = new uikit::SymbolView("circle", 13, Palette::inkFaint());
        row->addWidget(parts_.checks[i], 0, Qt::AlignTop);
        // With the children deaf to the mouse, a click on the badge or the text lands on the card
        // itself. This has to follow the last `addWidget` and `addLayout`, because only widgets
        // that already belong to the card are found.
        for (QWidget* child : card->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The button has no text of its own, its title being a child label, so a screen reader
        // needs the name set here.
        card->setAccessibleName(styleText(title(mode)));
        connect(card, &QAbstractButton::clicked, this, [this, mode] { model_->selectMode(mode); });
        parts_.cards[i] = card;
        gridLayout->addWidget(card, int(i / 2), int(i % 2));
    }
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    scaffold->addItem(grid);

    auto* preview = new uikit::SurfaceCard(20, 20, false);
    preview->contentLayout()->setSpacing(16);
    preview->contentLayout()->addWidget(
        new TextLabel("Preview", uikit::kitFont(Typeface::display, 15, FontWeight::medium, -0.3), ColorRole::ink));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    // Both text columns have stretch 1 and the arrow none, so the two boxes share the remaining
    // width equally.
    columns->addWidget(stylePreviewColumn("Said", false, &parts_.said), 1);
    auto* arrow = new QVBoxLayout;
    // The top margin brings the arrow down past the small label, beside the text boxes.
    arrow->setContentsMargins(0, 42, 0, 0);
    arrow->addWidget(new uikit::SymbolView("arrow.right", 11, Palette::inkMuted(), FontWeight::semibold));
    arrow->setAlignment(Qt::AlignTop);
    columns->addLayout(arrow);
    columns->addWidget(stylePreviewColumn("Delivered", true, &parts_.delivered), 1);
    preview->contentLayout()->addLayout(columns);
    scaffold->addItem(preview);

    auto* custom = new uikit::SurfaceCard(20, 20, false);
    custom->contentLayout()->setSpacing(14);
    custom->contentLayout()->addWidget(new uikit::SectionEyebrow("Custom rules"));
    QHBoxLayout* rows[2] = {new QHBoxLayout, new QHBoxLayout};
    for (size_t i = 0; i < std::size(kStyleRules); ++i) {
        // Indices 0 to 2 go to the upper line, 3 and 4 to the lower. The test for the gap below
        // names the same two line starts, 0 and 3, so both must change together.
        QHBoxLayout* line = rows[i < 3 ? 0 : 1];
        // 28 between rules where the card has room, down to 12 in the
        // narrowest window, so three rules side by side never widen the page.
        line->setSpacing(0);
        if (i != 0 && i != 3) {
            line->addSpacing(12);
            // The Preferred policy lets these 16 shrink to nothing, while the 12 before them are
            // fixed.
            line->addSpacerItem(new QSpacerItem(16, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
        }
        auto* item = new QHBoxLayout;
        item->setSpacing(8);
        auto* toggle = new ToggleSwitch;
        toggle->setAccessibleName(kStyleRules[i].title);
        item->addWidget(toggle);
        item->addWidget(new TextLabel(kStyleRules[i].title, uikit::kitFont(Typeface::body, 11.5), ColorRole::inkSoft));
        line->addLayout(item);
        const Rule rule = kStyleRules[i].rule;
        // `clicked` and not `toggled`: `setChecked` in `refresh()` emits `toggled` as well, and
        // would send each value shown straight back to the model.
        connect(toggle, &QAbstractButton::clicked, this, [this, rule](bool on) { model_->setRule(rule, on); });
        parts_.rules[i] = toggle;
    }
    // Added after the loop, so the free width gathers at the right and the rules stay at the left.
    rows[0]->addStretch();
    rows[1]->addStretch();
    custom->contentLayout()->addLayout(rows[0]);
    custom->contentLayout()->addLayout(rows[1]);
    // Kept so that `refresh()` can hide the whole card.
    parts_.customCard = custom;
    scaffold->addItem(custom);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 2, 0, 0);
    footerRow->setSpacing(7);
    footerRow->addWidget(new uikit::SymbolView("text.badge.checkmark", 10, Palette::inkMuted()));
    footerRow->addWidget(
        new TextLabel("Raw transcript always kept. No cloud model.", uikit::kitFont(Typeface::body, 10), ColorRole::inkMuted));
    footerRow->addStretch();
    scaffold->addItem(footer);
}

// Writes the whole state each time instead of tracking what changed, so it may be called at any
// moment after `build()`.
void StylePage::refresh() {
    const CleanupMode current = model_->mode();
    parts_.modeTitle->setText(styleText(title(current)).toUpper());
    const auto& modes = allCleanupModes();
    for (size_t i = 0; i < modes.size(); ++i) {
        const bool isCurrent = modes[i] == current;
        // The cast holds because `build()` puts nothing but `StyleModeCard` objects into `cards`.
        static_cast<StyleModeCard*>(parts_.cards[i])->setCurrent(isCurrent);
        parts_.checks[i]->setSymbol(isCurrent ? "checkmark.circle.fill" : "circle");
        parts_.checks[i]->setTint(isCurrent ? Palette::signalText() : Palette::inkFaint());
        // The faint ring only says a style can be chosen; the check marks the chosen one.
        uikit::setMarkKind(*parts_.checks[i], isCurrent ? uikit::MarkKind::marks : uikit::MarkKind::decoration);
        // Found by the object name given in `build()`, which the style sheet below uses too. The
        // result is not checked, so a new name has to be set in all three places.
        QWidget* badge = parts_.cards[i]->findChild<QWidget*>("styleBadge");
        const QColor fill = isCurrent ? uikit::withOpacity(Palette::signal(), 0.12) : styleWell();
        badge->setStyleSheet(QString("#styleBadge { background: %1; border-radius: 10px; }").arg(fill.name(QColor::HexArgb)));
        if (auto* icon = badge->findChild<uikit::SymbolView*>()) icon->setTint(isCurrent ? Palette::signalText() : Palette::inkSoft());
    }
    parts_.said->setText(QString::fromStdString(model_->sample()));
    parts_.delivered->setText(QString::fromStdString(model_->previewText()));
    // The rules are shown only in the custom mode. The switches below are set in every mode, so
    // they are already right when the card appears.
    parts_.customCard->setVisible(current == CleanupMode::custom);
    const CustomCleanupRules rules = model_->rules();
    for (size_t i = 0; i < std::size(kStyleRules); ++i) {
        parts_.rules[i]->setChecked(pages::StyleModel::ruleValue(rules, kStyleRules[i].rule));
    }
}

// Fits the page-maker signature, filling in the model's own sample text for the preview.
QWidget* makeStylePage(const PageServices& services, QWidget* parent) {
    return new StylePage(services, pages::StyleModel::kSample, parent);
}

}  // namespace talvero::ui
