/*
 * Shows a row for each listed model and a card for the model test, both driven by a `ModelsModel`.
 * `build` makes the widgets once, with controls for every state a row can be in, and `refresh`
 * then only sets texts, values and visibility from the model. Clicks go to the model, whose
 * `changed` signal leads back to `refresh`. Removal takes a longer way: it waits on a confirm
 * dialog, during which the page itself may be deleted.
 */
#include "talvero/ui/ModelsPage.h"

#include "PageFrame.h"

#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/Haptics.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/PageHeader.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/SectionEyebrow.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::KitButton;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;

namespace {

QString modelsText(const std::string& text) { return QString::fromStdString(text); }

TextLabel* modelsNote(const QString& text) {
    auto* note = new TextLabel(text, uikit::kitFont(Typeface::body, 10), ColorRole::inkMuted);
    note->setWordWrap(true);
    return note;
}

// The 36-point tile with the "cpu" symbol in the accent colour.
QWidget* modelsIconTile() {
    auto* tile = new QWidget;
    tile->setFixedSize(36, 36);
    tile->setAttribute(Qt::WA_StyledBackground, true);
    // The style sheet is tied to this object name so that the fill and the round corners stay on
    // the tile; a rule without a selector would reach the symbol inside it too.
    tile->setObjectName("modelTile");
    tile->setStyleSheet(QString("#modelTile { background: %1; border-radius: 9px; }")
                            .arg(uikit::withOpacity(Palette::signal(), 0.08).name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new uikit::SymbolView("cpu", 13, Palette::signalText(), FontWeight::medium), 0, Qt::AlignCenter);
    return tile;
}

QToolButton* modelsMenuButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    // The menu opens on the press itself, so the button needs no click handler of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setFixedWidth(24);
    const int side = 16;
    // The symbol is drawn for the screen's pixel density: at a ratio of 1.25 it is asked for at 20
    // pixels, at 1.1 at 18 (17.6 rounded up), and the image is then told its ratio so that it
    // still lays out at about 16 points. The ratio is read once, from the parent; without a parent
    // it is 1.
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    QImage image = uikit::symbolImage("ellipsis", Palette::inkSoft(), int(std::ceil(side * ratio)), FontWeight::semibold);
    image.setDevicePixelRatio(ratio);
    button->setIcon(QIcon(QPixmap::fromImage(image)));
    button->setIconSize(QSize(side, side));
    // Hides Qt's own menu arrow, which would otherwise share the 24 points with the ellipsis.
    button->setStyleSheet("QToolButton { border: none; background: transparent; }"
                          " QToolButton::menu-indicator { image: none; width: 0; }");
    // The button has only an icon, so a screen reader needs this name to have anything to say.
    button->setAccessibleName("More");
    uikit::keyboardReach(button, {6});
    return button;
}

}  // namespace

// Throws `std::invalid_argument` without an environment, before the model is made from it. The
// parameter has been moved from by the time the body runs, so everything here reads `services_`.
ModelsPage::ModelsPage(PageServices services, QWidget* parent)
    : QWidget(parent), services_(withDefaultDialogs(std::move(services))) {
    if (!services_.env) throw std::invalid_argument("The models page needs the application environment.");
    model_ = std::make_unique<pages::ModelsModel>(
        services_.env, [] { uikit::Haptics::perform(uikit::HapticPattern::alignment); });
    // `refresh` writes into the widgets that `build` makes, so this order must hold. The direct
    // call gives the first fill; later ones come through the signal.
    build();
    refresh();
    connect(model_.get(), &pages::ModelsModel::changed, this, &ModelsPage::refresh);
}

ModelsPage::~ModelsPage() = default;

// Runs once, from the constructor. Widgets that a later update must reach are kept in `parts_`;
// the rest are only placed in their layouts.
void ModelsPage::build() {
    auto* scaffold = addPageScaffold(this, 1080);

    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 4);
    trailingRow->setSpacing(8);
    // The text stands only until the constructor's `refresh` sets the total size.
    parts_.sizePill = new uikit::StatusPill("NO MODELS", uikit::StatusPill::Tone::neutral, QString("internaldrive"));
    trailingRow->addWidget(parts_.sizePill, 0, Qt::AlignVCenter);
    parts_.refresh = new KitButton(uikit::ButtonStyle::quiet, "Refresh", QString("arrow.clockwise"));
    parts_.refresh->setCompact(true);
    trailingRow->addWidget(parts_.refresh, 0, Qt::AlignVCenter);
    connect(parts_.refresh, &QAbstractButton::clicked, this, [this] { model_->refresh(); });
    scaffold->addItem(new uikit::PageHeader(std::nullopt, "Models", std::nullopt, trailing));

    auto* list = new uikit::SurfaceCard(0, 20, false);
    list->contentLayout()->setSpacing(0);
    const std::vector<ModelDescriptor> rows = pages::ModelsModel::listedRows();
    // The last row gets no hairline under it: of three rows, those at 0 and 1 get one and the row
    // at 2 does not. `rows` ends with this function, so a row keeps the model's id and not a
    // reference into it.
    for (size_t i = 0; i < rows.size(); ++i) list->contentLayout()->addWidget(makeRow(rows[i], i + 1 == rows.size()));
    scaffold->addItem(list);

    scaffold->addItem(modelsNote("Whisper is planned and not installable in this build."));

    parts_.testCard = new uikit::SurfaceCard(20, 20, false);
    auto* card = parts_.testCard->contentLayout();
    card->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->addWidget(new uikit::SectionEyebrow("Model test"));
    top->addStretch();
    parts_.testSpinner = new QProgressBar;
    // An empty range makes Qt draw a busy bar: a test reports its progress in words, with no
    // fraction to show.
    parts_.testSpinner->setRange(0, 0);
    parts_.testSpinner->setTextVisible(false);
    parts_.testSpinner->setFixedSize(48, 6);
    top->addWidget(parts_.testSpinner);
    card->addLayout(top);
    parts_.testProgress = new TextLabel("", uikit::kitFont(Typeface::body, 11), ColorRole::inkSoft);
    parts_.testProgress->setWordWrap(true);
    card->addWidget(parts_.testProgress);
    parts_.testResult = new TextLabel("", uikit::kitFont(Typeface::body, 12.5), ColorRole::ink);
    parts_.testResult->setWordWrap(true);
    parts_.testResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Caps the result at four lines, so with a line spacing of 16 the label is at most 64 high. A
    // long result does not stretch the page, and "Copy" still gives all of it.
    parts_.testResult->setMaximumHeight(4 * QFontMetrics(parts_.testResult->font()).lineSpacing());
    card->addWidget(parts_.testResult);
    parts_.copy = KitButton::quiet("Copy", true);
    card->addWidget(parts_.copy, 0, Qt::AlignLeft);
    // Takes the text from the model at the click, not from the label, whose height is capped. With
    // no result the clipboard is left alone.
    connect(parts_.copy, &QAbstractButton::clicked, this, [this] {
        if (const auto result = model_->testResult()) services_.copyToClipboard(modelsText(*result));
    });
    scaffold->addItem(parts_.testCard);

    scaffold->addItem(
        modelsNote("Models download only when you press Install. They run on this computer; audio never leaves it."));
}

// Makes a row with the controls of every state and leaves their choice to `updateRow`. The widget
// pointers are gathered in a `Row`, which is copied into `parts_.rows` at the end.
QWidget* ModelsPage::makeRow(const ModelDescriptor& descriptor, bool last) {
    Row row;
    row.id = descriptor.id;
    auto* entry = new QWidget;
    auto* column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(16, 11, 16, 11);
    line->setSpacing(12);
    line->addWidget(modelsIconTile(), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(7);
    row.name = new TextLabel(modelsText(descriptor.name),
                             uikit::kitFont(Typeface::display, 15, FontWeight::medium, -0.3), ColorRole::ink);
    titleRow->addWidget(row.name);
    row.defaultPill = new uikit::StatusPill("DEFAULT", uikit::StatusPill::Tone::success);
    titleRow->addWidget(row.defaultPill);
    titleRow->addStretch();
    texts->addLayout(titleRow);
    row.detail = new TextLabel("", uikit::kitFont(Typeface::body, 10), ColorRole::inkSoft);
    // On a screen 800 wide the row holds its controls only if this takes
    // more lines.
    row.detail->setWordWrap(true);
    texts->addWidget(row.detail);
    row.problem = new TextLabel("", uikit::kitFont(Typeface::body, 10), ColorRole::dangerText);
    row.problem->setWordWrap(true);
    texts->addWidget(row.problem);
    line->addLayout(texts, 1);
    line->addSpacing(8);

    // Bar and label share one widget so that `updateRow` shows or hides them together.
    row.progressColumn = new QWidget;
    auto* progress = new QVBoxLayout(row.progressColumn);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(2);
    row.progress = new QProgressBar;
    row.progress->setRange(0, 1000);
    row.progress->setTextVisible(false);
    row.progress->setFixedSize(96, 6);
    progress->addWidget(row.progress, 0, Qt::AlignRight);
    row.progressLabel = new TextLabel("", uikit::kitFont(Typeface::body, 8.5), ColorRole::inkMuted);
    progress->addWidget(row.progressLabel, 0, Qt::AlignRight);
    line->addWidget(row.progressColumn, 0, Qt::AlignVCenter);

    row.retry = KitButton::signal("Retry", true);
    row.install = KitButton::signal("Install", true);
    row.use = KitButton::signal("Use", true);
    row.reinstall = KitButton::signal("Reinstall", true);
    row.resume = KitButton::signal("Resume", true);
    // The five buttons stand side by side, but `updateRow` ties each to a different kind of
    // control, so at most one shows. The layout gives hidden ones no room.
    for (KitButton* button : {row.retry, row.install, row.use, row.reinstall, row.resume}) {
        line->addWidget(button, 0, Qt::AlignVCenter);
    }
    line->setSpacing(12);
    row.menuButton = modelsMenuButton(entry);
    // Setting a menu on a tool button does not pass its ownership on, so the button is made its
    // parent here and the menu goes with it.
    row.menu = new QMenu(row.menuButton);
    row.test = row.menu->addAction("Test model");
    row.setAsDefault = row.menu->addAction("Set as default");
    row.menu->addSeparator();
    // Not kept in the `Row`, as `updateRow` never switches it: "Remove" is offered whenever the
    // menu button shows.
    QAction* remove = row.menu->addAction("Remove");
    row.menuButton->setMenu(row.menu);
    line->addWidget(row.menuButton, 0, Qt::AlignVCenter);
    column->addLayout(line);

    // Each action looks its row up again: the catalogue row is a fixed value.
    const ModelDescriptor* fixed = ModelDescriptor::find(descriptor.id);
    // The handlers hold the pointer from `find`, because `descriptor` refers into a list that is
    // gone by the time of a click. They use it without a check, as `updateRow` does, so a listed
    // id must be one that `find` knows.
    connect(row.install, &QAbstractButton::clicked, this, [this, fixed] { model_->install(*fixed); });
    // Install, Retry, Reinstall and Resume all make the same call; they differ in their words and
    // in the state they show for.
    connect(row.retry, &QAbstractButton::clicked, this, [this, fixed] { model_->install(*fixed); });
    connect(row.use, &QAbstractButton::clicked, this, [this, fixed] { model_->use(*fixed); });
    connect(row.reinstall, &QAbstractButton::clicked, this, [this, fixed] { model_->install(*fixed); });
    connect(row.resume, &QAbstractButton::clicked, this, [this, fixed] { model_->install(*fixed); });
    connect(row.test, &QAction::triggered, this, [this, fixed] { model_->test(*fixed); });
    connect(row.setAsDefault, &QAction::triggered, this, [this, fixed] { model_->setAsDefault(*fixed); });
    connect(remove, &QAction::triggered, this, [this, fixed] {
        // The request comes first: `confirmRemoval` is told no model and asks with the message the
        // page's model then gives.
        model_->requestRemove(*fixed);
        confirmRemoval();
    });

    if (!last) {
        auto* indented = new QHBoxLayout;
        indented->setContentsMargins(58, 0, 0, 0);
        row.separator = new uikit::Hairline;
        indented->addWidget(row.separator);
        column->addLayout(indented);
    }
    // `push_back` stores a copy, so a pointer set in `row` after this line would not reach
    // `updateRow`.
    parts_.rows.push_back(row);
    return entry;
}

void ModelsPage::confirmRemoval() {
    // The page may be replaced while it asks (see TranscribePage::openImporter).
    const QPointer<ModelsPage> self(this);
    // A copy, because `services_` goes with the page: if the page is deleted while the dialog
    // waits, the function still running must not be destroyed with it.
    const auto confirm = services_.confirm;
    const bool remove = confirm(this, "Remove model?", modelsText(model_->removalMessage()), "Remove");
    // The page owns `model_`, so once the page is gone neither answer can be passed on.
    if (!self) return;
    // Either answer is handed to the model, so the request made from the menu does not stay open.
    if (remove) {
        model_->confirmRemove();
    } else {
        model_->cancelRemove();
    }
}

// Works out the whole row from the model and nothing from what it showed before, so it can be
// called at any time and as often as needed.
void ModelsPage::updateRow(Row& row) {
    const ModelDescriptor& descriptor = *ModelDescriptor::find(row.id);
    const bool isDefault = model_->isDefault(descriptor);
    const pages::ModelRowControl control = model_->control(descriptor);
    using Kind = pages::ModelRowControl::Kind;
    row.defaultPill->setVisible(isDefault);
    row.detail->setText(modelsText(model_->detailLine(descriptor)));
    // A download that can be resumed keeps its bar beside the button, showing how far it got.
    row.progressColumn->setVisible(control.kind == Kind::progress || control.kind == Kind::resume);
    // The bar counts in thousandths: a fraction of 0.4567 gives 457. The clamp matters because Qt
    // ignores a value outside the bar's range; with it, 1.2 fills the bar at 1000.
    row.progress->setValue(int(std::lround(std::clamp(control.fraction, 0.0, 1.0) * 1000)));
    row.progressLabel->setText(modelsText(control.progressLabel));
    row.retry->setVisible(control.kind == Kind::retry);
    row.install->setVisible(control.kind == Kind::install);
    // The one button that needs more than its kind: an installed model shows "Use" only when the
    // model also asks for it.
    row.use->setVisible(control.kind == Kind::installed && control.showsUse);
    row.reinstall->setVisible(control.kind == Kind::reinstall);
    row.resume->setVisible(control.kind == Kind::resume);
    row.problem->setVisible(!control.problem.empty());
    row.problem->setText(modelsText(control.problem));
    // A damaged row keeps "Remove"; it cannot be tested until reinstalled.
    row.menuButton->setVisible(control.kind == Kind::installed || control.kind == Kind::reinstall);
    row.test->setVisible(control.kind == Kind::installed);
    row.setAsDefault->setVisible(control.showsSetAsDefault);
}

void ModelsPage::updateTestCard() {
    const auto progress = model_->testProgress();
    const auto result = model_->testResult();
    // This tests whether a text is there, not whether it has words: an empty result still shows
    // the card, and only with neither progress nor result does it go.
    parts_.testCard->setVisible(progress || result);
    parts_.testSpinner->setVisible(bool(progress));
    parts_.testProgress->setVisible(bool(progress));
    parts_.testProgress->setText(modelsText(progress.value_or("")));
    parts_.testResult->setVisible(bool(result));
    parts_.testResult->setText(modelsText(result.value_or("")));
    parts_.copy->setVisible(bool(result));
}

void ModelsPage::refresh() {
    parts_.sizePill->setText(modelsText(model_->totalSizeText()));
    // By reference, so that `updateRow` works on the stored rows and not on copies.
    for (Row& row : parts_.rows) updateRow(row);
    updateTestCard();
}

// The page gets its own copy of the services; the exception for a missing environment passes
// through to the caller.
QWidget* makeModelsPage(const PageServices& services, QWidget* parent) { return new ModelsPage(services, parent); }

}  // namespace talvero::ui
