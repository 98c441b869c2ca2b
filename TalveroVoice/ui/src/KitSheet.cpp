/*
 * Lays out samples of the visual kit on one page, with fixed texts and computed levels so that
 * each build shows the same content. The helpers each build one card or row without a parent and
 * return it. The constructor hands the finished pieces to the scaffold, and the order of those
 * calls is the order of the page. The buttons get no click handlers here, apart from an empty
 * action on the last card.
 */
#include "talvero/ui/KitSheet.h"

#include "talvero/uikit/EmptyStateView.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/FlowLayout.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/LiveIndicator.h"
#include "talvero/uikit/Marks.h"
#include "talvero/uikit/PageHeader.h"
#include "talvero/uikit/SectionEyebrow.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TalveroWordmark.h"
#include "talvero/uikit/TextLabel.h"
#include "talvero/uikit/WaveformView.h"

#include <QBoxLayout>
#include <QGridLayout>

#include <cmath>

namespace talvero::ui {

namespace kit = talvero::uikit;

namespace {

// The card comes back without a parent, so the caller has to place it. The eyebrow is already the
// first item, and whatever the caller adds to contentLayout() follows below it at a spacing of 12.
kit::SurfaceCard* sheetCard(const QString& eyebrow, bool elevated = false) {
    auto* card = new kit::SurfaceCard(18, 16, elevated);
    card->contentLayout()->setSpacing(12);
    card->contentLayout()->addWidget(new kit::SectionEyebrow(eyebrow));
    return card;
}

// The row belongs to nobody yet: the caller must pass it to addLayout or setLayout, which takes it
// over. Margins are zeroed because the style's defaults would indent it against its neighbours.
QHBoxLayout* sheetRow(int spacing = 10) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// Makes a repeatable wave that grows from left to right. The sine's absolute value is at most 1
// and the factor climbs from 0.25 towards 1, so the levels stay within 0 to 1. With count 36 and
// phase 0.4, i = 18 gives x = 0.5, |sin(4.9)| = 0.98, times 0.625, about 0.61. A count of 0
// returns an empty vector.
std::vector<float> sampleLevels(int count, double phase) {
    std::vector<float> levels;
    for (int i = 0; i < count; ++i) {
        // Without the cast this would be an integer division, giving 0 for each i below count and
        // so a flat line.
        const double x = i / static_cast<double>(count);
        levels.push_back(static_cast<float>(std::abs(std::sin(x * 9.0 + phase)) * (0.25 + 0.75 * x)));
    }
    return levels;
}

QWidget* typeCard() {
    auto* card = sheetCard("Typefaces and palette");
    // Each call appends one line in its own font and colour role, so the calls below run in the
    // order of the lines on the card.
    const auto add = [&](const QString& text, const QFont& font, kit::ColorRole role) {
        card->contentLayout()->addWidget(new kit::TextLabel(text, font, role));
    };
    add("Bricolage Grotesque 30 semibold",
        kit::kitFont(kit::Typeface::display, 30, kit::FontWeight::semibold, -0.02), kit::ColorRole::ink);
    add("Archivo 13.5 regular: the quick brown fox jumps over the lazy dog",
        kit::kitFont(kit::Typeface::body, 13.5), kit::ColorRole::inkSoft);
    add("Archivo 12.5 medium, a caption in inkMuted",
        kit::kitFont(kit::Typeface::body, 12.5, kit::FontWeight::medium), kit::ColorRole::inkMuted);
    add("IBM PLEX MONO 9.5 · 00:42 · 1,284 WORDS",
        kit::kitFont(kit::Typeface::mono, 9.5, kit::FontWeight::regular, 0.08), kit::ColorRole::inkMuted);
    // The tags are part of the sample: a label that interpreted markup would show bold text here
    // instead of the tags.
    add("<b>stored text shows verbatim</b>", kit::kitFont(kit::Typeface::body, 12.5), kit::ColorRole::ink);

    // Seventeen swatches of 34 px with 6 px between them need 17 * 34 + 16 * 6 = 674 px of width;
    // a further role adds 40.
    auto* swatches = sheetRow(6);
    for (auto role : {kit::ColorRole::ink, kit::ColorRole::inkSoft, kit::ColorRole::inkMuted,
                      kit::ColorRole::inkFaint, kit::ColorRole::hairline, kit::ColorRole::sunken,
                      kit::ColorRole::surfaceRaised, kit::ColorRole::surface, kit::ColorRole::canvas,
                      kit::ColorRole::signal, kit::ColorRole::signalText, kit::ColorRole::successText, kit::ColorRole::warningText,
                      kit::ColorRole::dangerText, kit::ColorRole::success, kit::ColorRole::warning,
                      kit::ColorRole::danger}) {
        auto* swatch = new QWidget;
        kit::setMarkKind(*swatch, kit::MarkKind::decoration);  // a sample, not a mark
        swatch->setFixedSize(34, 22);
        // A plain child QWidget paints no background of its own. With this set, Qt fills it with
        // the palette's Window colour, which is why that role is the one changed below.
        swatch->setAutoFillBackground(true);
        // palette() gives read-only access, so a copy is changed and set back. The colour is
        // looked up once, when the swatch is built.
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, kit::Palette::color(role));
        swatch->setPalette(palette);
        swatches->addWidget(swatch);
    }
    swatches->addStretch(1);
    card->contentLayout()->addLayout(swatches);
    return card;
}

QWidget* controlsCard() {
    auto* card = sheetCard("Buttons, pills and choices");
    auto* buttons = sheetRow();
    buttons->addWidget(kit::KitButton::signal("Start dictation"));
    buttons->addWidget(kit::KitButton::signal("Save", true));
    buttons->addWidget(kit::KitButton::quiet("Export"));
    buttons->addWidget(kit::KitButton::quiet("Copy", true));
    // Made through the constructor because it carries both a label and a symbol. Compact is
    // therefore a separate call, where the factories above take it as their second argument.
    auto* withSymbol = new kit::KitButton(kit::ButtonStyle::quiet, "Copy", QString("doc.on.doc"));
    withSymbol->setCompact(true);
    buttons->addWidget(withSymbol);
    buttons->addWidget(kit::KitButton::destructive("Delete", true));
    buttons->addWidget(kit::KitButton::icon("trash", 28, "Delete"));
    buttons->addWidget(kit::KitButton::icon("magnifyingglass", 28, "Search"));
    auto* disabled = kit::KitButton::signal("Disabled", true);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    card->contentLayout()->addLayout(buttons);

    auto* pills = sheetRow(8);
    using Tone = kit::StatusPill::Tone;
    pills->addWidget(new kit::StatusPill("Idle", Tone::neutral));
    pills->addWidget(new kit::StatusPill("Listening", Tone::signal, QString("waveform")));
    pills->addWidget(new kit::StatusPill("Installed", Tone::success, QString("checkmark.circle.fill")));
    pills->addWidget(new kit::StatusPill("Needs access", Tone::warning, QString("exclamationmark.triangle.fill")));
    pills->addWidget(new kit::StatusPill("Failed", Tone::danger, QString("xmark.circle.fill")));
    pills->addSpacing(12);
    pills->addWidget(new kit::SegmentedControl({"7 days", "30 days", "90 days", "All"}, 1));
    pills->addStretch(1);
    card->contentLayout()->addLayout(pills);

    auto* live = sheetRow(8);
    auto* on = new kit::LiveIndicator(true);
    on->setReduceMotion(true);
    live->addWidget(on, 0, Qt::AlignVCenter);
    live->addWidget(new kit::TextLabel("Recording", kit::kitFont(kit::Typeface::body, 12.5), kit::ColorRole::ink));
    live->addSpacing(16);
    live->addWidget(new kit::LiveIndicator(false), 0, Qt::AlignVCenter);
    live->addWidget(new kit::TextLabel("Off", kit::kitFont(kit::Typeface::body, 12.5), kit::ColorRole::inkMuted));
    live->addSpacing(16);
    auto* wave = new kit::WaveformView({kit::Palette::signalText(), 36, 3, 3, 0.28});
    wave->setLevels(sampleLevels(36, 0.4));
    // The stretch factor gives the waveform the width the other items leave, so this row needs no
    // addStretch at its end as the two above do.
    live->addWidget(wave, 1);
    card->contentLayout()->addLayout(live);
    return card;
}

QWidget* cardsRow() {
    auto* holder = new QWidget;
    auto* row = sheetRow(22);
    // Set before the cards are added, so that each one becomes a child of holder as it goes in.
    holder->setLayout(row);
    auto* plain = sheetCard("Surface card");
    plain->contentLayout()->addWidget(new kit::TextLabel(
        "An ordinary card on surface, padding 18, radius 16.", kit::kitFont(kit::Typeface::body, 12.5),
        kit::ColorRole::inkSoft));
    plain->contentLayout()->addWidget(new kit::Hairline);
    plain->contentLayout()->addWidget(
        new kit::TextLabel("Below a hairline.", kit::kitFont(kit::Typeface::body, 12.5), kit::ColorRole::inkMuted));
    auto* elevated = sheetCard("Elevated card", true);
    elevated->contentLayout()->addWidget(new kit::TextLabel(
        "On surfaceRaised with the deeper shadow.", kit::kitFont(kit::Typeface::body, 12.5),
        kit::ColorRole::inkSoft));
    // The pills sit in a widget of their own, which the card then takes as a single item below the
    // text.
    auto* chips = new QWidget;
    auto* flow = new kit::FlowLayout(6, 6, chips);
    for (const char* language : {"English", "German", "French", "Spanish", "Italian", "Portuguese", "Dutch",
                                 "Polish", "Ukrainian", "Swedish"}) {
        flow->addWidget(new kit::StatusPill(language, kit::StatusPill::Tone::neutral));
    }
    elevated->contentLayout()->addWidget(chips);
    // Equal stretch factors share the spare width evenly between the two cards, although their
    // contents differ.
    row->addWidget(plain, 1);
    row->addWidget(elevated, 1);
    return holder;
}

QWidget* symbolsCard() {
    auto* card = sheetCard("Symbols");
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    int index = 0;
    for (const auto& symbol : kit::symbolTable()) {
        // Fills rows of 22 from the left: index 21 lands in row 0, column 21, and index 22 in row
        // 1, column 0.
        grid->addWidget(new kit::SymbolView(symbol.name, 15, kit::Palette::ink()), index / 22, index % 22);
        ++index;
    }
    // index is now one past the last symbol, so this sample of an unknown name takes the next free
    // cell. The danger colour sets it apart from the ink ones.
    grid->addWidget(new kit::SymbolView("no.such.symbol", 15, kit::Palette::danger()), index / 22, index % 22);
    card->contentLayout()->addLayout(grid);
    return card;
}

}  // namespace

KitSheet::KitSheet(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Talvero Vurer visual kit");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new kit::FeatureScaffold(1160);
    layout->addWidget(scaffold);

    scaffold->addItem(new kit::TalveroWordmark(false));
    scaffold->addItem(new kit::PageHeader(QString("Visual kit"), "Every piece, light and dark",
                                          QString("Palette, type, cards, pills, buttons, meters and symbols."),
                                          kit::KitButton::signal("New dictation", true)));
    scaffold->addItem(typeCard());
    scaffold->addItem(controlsCard());
    scaffold->addItem(cardsRow());
    scaffold->addItem(symbolsCard());
    // Built directly rather than with sheetCard, which would add an eyebrow and a padding of 18;
    // the radius of 16 is the same.
    auto* empty = new kit::SurfaceCard(0, 16, false);
    empty->contentLayout()->addWidget(new kit::EmptyStateView(
        "text.magnifyingglass", "No transcripts yet",
        "Your dictations appear here. Press the shortcut anywhere and start speaking.",
        kit::EmptyStateView::Action{"Open settings", [] {}}));
    scaffold->addItem(empty);
}

}  // namespace talvero::ui
