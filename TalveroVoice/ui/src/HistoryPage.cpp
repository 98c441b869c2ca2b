/*
 * Shows stored transcripts as a filtered list beside a detail panel with an editor, and hands what
 * the user does to a pages::HistoryModel. build() creates the widgets once and connects them to
 * the model; the model's changed signal then runs refresh(), which writes the model's state back
 * into the widgets. refreshing_ marks that write-back, so the search, editor and Cleaned/Raw
 * handlers do not send it to the model as user input. Dialogs, clipboard and text insertion go
 * through PageServices, and arrange() fits the layout to the page's width.
 */
#include "talvero/ui/HistoryPage.h"

#include "HistoryRows.h"

#include "talvero/pages/CountText.h"
#include "talvero/pages/DateFormatter.h"
#include "talvero/pages/StoreIndexes.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/ShownFileName.h"
#include "talvero/pages/TranscriptExport.h"
#include "talvero/pages/WordCount.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/EmptyStateView.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/PageHeader.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::KitButton;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;

namespace {

QString historyText(const std::string& text) { return QString::fromStdString(text); }

// A chip: a pull-down menu whose label is a symbol and a text on a capsule.
QToolButton* makeHistoryChip(QWidget* parent) {
    auto* chip = new QToolButton(parent);
    chip->setPopupMode(QToolButton::InstantPopup);
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setFont(uikit::kitFont(Typeface::body, 10, FontWeight::medium));
    chip->setCursor(Qt::PointingHandCursor);
    uikit::keyboardReach(chip, {11});
    const QColor raised = Palette::surfaceRaised(), line = Palette::hairline(), soft = Palette::inkSoft();
    // The menu indicator is given no image and no width, so the chip shows just its symbol and
    // text.
    chip->setStyleSheet(QString("QToolButton { background: %1; border: 1px solid %2; border-radius: 11px;"
                                " padding: 4px 8px; color: %3; } QToolButton::menu-indicator { image: none; width: 0; }")
                            .arg(raised.name(), line.name(), soft.name()));
    return chip;
}

void setHistoryChip(QToolButton* chip, const QString& symbol, const QString& label) {
    chip->setIcon(QIcon(QPixmap::fromImage(uikit::symbolImage(symbol, Palette::inkSoft(), 24))));
    chip->setIconSize(QSize(11, 11));
    chip->setText(label);
}

}  // namespace

// detailTitle_ is built from services_.dates, and members are initialised in the order the class
// declares them, so services_ has to be declared first.
HistoryPage::HistoryPage(PageServices services, QWidget* parent)
    : QWidget(parent),
      services_(withDefaultDialogs(std::move(services))),
      detailTitle_(services_.dates, "EEEEMMMMdjmm"),
      parts_(std::make_unique<Parts>()) {
    // The index is optional: when the services offer none, the model is given a null pointer.
    std::shared_ptr<pages::HistoryIndex> index;
    if (services_.indexes) index = services_.indexes->history();
    // services_.context is dereferenced here without a test, so a page can only be made with a
    // context set.
    model_ = std::make_unique<pages::HistoryModel>(*services_.context, services_.dates, services_.learnCorrections,
                                                   std::move(index));
    // The order matters: arrange() and refresh() use the widgets that build() makes. The closing
    // refresh() fills the page for the first time, since changed only reports what happens later.
    build();
    connect(model_.get(), &pages::ViewModel::changed, this, [this] { refresh(); });
    arrange();
    refresh();
}

// Defined here, where Parts is a complete type, because the unique_ptr needs that to delete it.
HistoryPage::~HistoryPage() = default;

void HistoryPage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new uikit::FeatureScaffold(1280, this);
    outer->addWidget(scaffold);
    Parts& p = *parts_;

    // Header: the count of every stored transcript and Export.
    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 4);
    trailingRow->setSpacing(8);
    // Widgets made without a parent get one when their layout belongs to a widget, and that parent
    // then deletes them. The pointers in Parts own nothing.
    p.countPill = new uikit::StatusPill("0 SAVED", uikit::StatusPill::Tone::neutral, QString("internaldrive"));
    p.exportButton = new KitButton(uikit::ButtonStyle::quiet, "Export", QString("square.and.arrow.up"));
    p.exportButton->setCompact(true);
    trailingRow->addWidget(p.countPill);
    trailingRow->addWidget(p.exportButton);
    connect(p.exportButton, &QAbstractButton::clicked, this, [this] { exportShown(); });
    scaffold->addItem(new uikit::PageHeader(std::nullopt, "History", std::nullopt, trailing));

    // The empty store.
    auto* emptyCard = new uikit::SurfaceCard(20, 20, false);
    emptyCard->contentLayout()->addWidget(new uikit::EmptyStateView("clock.arrow.circlepath", "No transcripts yet",
                                                                    "Your dictations will appear here."));
    // The empty card and the body both stay in the scaffold; refresh() shows exactly one of them.
    p.emptyCard = emptyCard;
    scaffold->addItem(emptyCard);

    p.body = new QWidget;
    // A plain QBoxLayout, because arrange() casts the body's layout back to this type and turns
    // its direction between a row and a column.
    auto* body = new QBoxLayout(QBoxLayout::LeftToRight, p.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(18);
    scaffold->addItem(p.body);

    // The list card: search, chips, rows.
    auto* listCard = new uikit::SurfaceCard(0, 20, false);
    p.listCard = listCard;
    auto* filters = new QWidget;
    auto* filterColumn = new QVBoxLayout(filters);
    filterColumn->setContentsMargins(14, 14, 14, 14);
    filterColumn->setSpacing(10);
    p.search = new QLineEdit;
    p.search->setPlaceholderText("Search transcripts");
    p.search->setAccessibleName("Search transcripts");
    p.search->setClearButtonEnabled(true);
    uikit::addFocusRing(p.search, {8}, true);
    p.search->setFont(uikit::kitFont(Typeface::body, 12));
    // The magnifier is a button to a screen reader: named, and it puts the keyboard in the field.
    QAction* searchMark =
        p.search->addAction(QIcon(QPixmap::fromImage(uikit::symbolImage("magnifyingglass", Palette::inkMuted(), 24))),
                            QLineEdit::LeadingPosition);
    searchMark->setText("Search transcripts");
    // The field itself is the context object, so the connection ends when the field is destroyed.
    connect(searchMark, &QAction::triggered, p.search, [search = p.search] { search->setFocus(); });
    // The text and placeholder colours from the palette: a style sheet's colour
    // would draw the placeholder at half the text's strength, too faint to read.
    QPalette searchColours = p.search->palette();
    searchColours.setColor(QPalette::Text, Palette::ink());
    searchColours.setColor(QPalette::PlaceholderText, Palette::inkMuted());
    p.search->setPalette(searchColours);
    p.search->setStyleSheet(QString("QLineEdit { background: %1; border: none; border-radius: 9px; padding: 6px 8px; }")
                                .arg(Palette::sunken().name()));
    filterColumn->addWidget(p.search);
    // Runs for each change of the text, typed or made with the clear button, so the list follows
    // without a Return key.
    connect(p.search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!refreshing_) model_->setSearch(text.toStdString());
    });
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    p.sourceChip = makeHistoryChip(filters);
    auto* sourceMenu = new QMenu(p.sourceChip);
    // An empty optional stands for no source filter, and the entries below pass a concrete source.
    sourceMenu->addAction("All sources", this, [this] { model_->setSourceFilter(std::nullopt); });
    sourceMenu->addSeparator();
    for (const TranscriptSource source : allTranscriptSources()) {
        sourceMenu->addAction(QString::fromUtf8(title(source).data()), this,
                              [this, source] { model_->setSourceFilter(source); });
    }
    p.sourceChip->setMenu(sourceMenu);
    p.rangeChip = makeHistoryChip(filters);
    auto* rangeMenu = new QMenu(p.rangeChip);
    for (const int days : {0, 1, 7, 30}) {
        // The entry's wording comes from the same function that refresh() uses for the chip, so
        // the chip reads like the entry that was chosen.
        rangeMenu->addAction(historyText(pages::rangeChipLabel(days)), this, [this, days] { model_->setRangeDays(days); });
    }
    p.rangeChip->setMenu(rangeMenu);
    chips->addWidget(p.sourceChip);
    chips->addWidget(p.rangeChip);
    chips->addStretch();
    filterColumn->addLayout(chips);
    listCard->contentLayout()->addWidget(filters);
    listCard->contentLayout()->addWidget(new uikit::Hairline);
    // A filter typed while the index is still being made: no rows until it answers.
    auto* searching = new TextLabel("Searching…", uikit::kitFont(Typeface::body, 11.5), ColorRole::inkMuted);
    searching->setContentsMargins(14, 11, 14, 11);
    p.searching = searching;
    listCard->contentLayout()->addWidget(searching);

    // The row model is handed index entries and gets the stored record for one through this
    // callback, so the lookup stays with the page's model. The page is its parent because
    // setModel() does not take ownership.
    auto* rows = new HistoryRowModel([this](const pages::HistoryEntry& entry) { return model_->record(entry); }, this);
    p.list = new HistoryListView;
    p.list->setAccessibleName("Transcripts");
    uikit::addFocusRing(p.list, {8});
    p.list->setModel(rows);
    // The list is given as parent because setItemDelegate() does not take ownership either.
    p.list->setItemDelegate(new HistoryRowDelegate(services_.dates, rows, p.list));
    p.list->setFrameShape(QFrame::NoFrame);

    p.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The chosen record is held by the page's model and passed to the rows in refresh(). A
    // selection kept by the view would be a second state that could drift from it.
    p.list->setSelectionMode(QAbstractItemView::NoSelection);
    // The view measures one row and uses that size for the others, so the delegate has to give
    // every row the same height.
    p.list->setUniformItemSizes(true);
    // Together with the transparent style below, this lets the card's own surface show behind the
    // rows.
    p.list->viewport()->setAutoFillBackground(false);
    p.list->setStyleSheet("QListView { background: transparent; }");
    // The click is only reported to the model. The highlight and the detail panel follow when
    // changed brings refresh() round.
    connect(p.list, &QListView::clicked, this, [this, rows](const QModelIndex& index) {
        if (index.isValid()) model_->selectRecord(rows->record(index.row()));
    });
    listCard->contentLayout()->addWidget(p.list);
    body->addWidget(listCard, 0, Qt::AlignTop);

    // The detail panel, or "No match".
    auto* noMatch = new uikit::SurfaceCard(20, 20, false);
    noMatch->contentLayout()->addWidget(
        new uikit::EmptyStateView("text.magnifyingglass", "No match", "Try a different search or filter."));
    p.noMatchCard = noMatch;
    // This card and the detail card take the same stretch, as they stand in for each other:
    // refreshDetail() shows at most one, and neither while an answer is pending without a selected
    // record.
    body->addWidget(noMatch, 1, Qt::AlignTop);

    auto* detail = new uikit::SurfaceCard(0, 20, false);
    p.detailCard = detail;
    body->addWidget(detail, 1, Qt::AlignTop);
    auto* column = detail->contentLayout();

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    // A nested layout inherits the card's spacing of 0, which ran "19words" together.
    header->setSpacing(8);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(6);
    p.title = new TextLabel("", uikit::kitFont(Typeface::display, 18, FontWeight::medium, -0.02 * 18), ColorRole::ink);
    titleBlock->addWidget(p.title);
    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    p.sourcePill = new uikit::StatusPill("", uikit::StatusPill::Tone::neutral, QString("mic.fill"));
    const QFont meta = uikit::kitFont(Typeface::body, 10.5);
    // An imported file's name can be longer than the card: it gives way.
    p.appName = new uikit::ElidedTextLabel("", meta, ColorRole::inkMuted);
    p.duration = new TextLabel("", meta, ColorRole::inkMuted);
    p.modelID = new TextLabel("", uikit::kitFont(Typeface::mono, 8.5, FontWeight::regular, 0.08), ColorRole::inkMuted);
    pills->addWidget(p.sourcePill);
    pills->addWidget(p.appName, 1);
    pills->addWidget(new TextLabel("·", meta, ColorRole::inkSoft));  // a dot is too small for the muted ink
    pills->addWidget(p.duration);
    pills->addWidget(new TextLabel("·", meta, ColorRole::inkSoft));  // a dot is too small for the muted ink
    pills->addWidget(p.modelID);
    pills->addStretch();
    titleBlock->addLayout(pills);
    header->addLayout(titleBlock, 1);
    p.wordCount = new TextLabel("0", uikit::kitFont(Typeface::display, 26, FontWeight::medium, -0.02 * 26), ColorRole::ink);
    header->addWidget(p.wordCount, 0, Qt::AlignTop);
    auto* words = new TextLabel("words", uikit::kitFont(Typeface::body, 10), ColorRole::inkMuted);
    words->setContentsMargins(0, 10, 0, 0);
    header->addWidget(words, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new uikit::Hairline);

    p.notes = new QWidget;
    auto* notes = new QVBoxLayout(p.notes);
    notes->setContentsMargins(20, 14, 20, 14);
    notes->setSpacing(6);
    notes->addWidget(new TextLabel("YOUR NOTES", uikit::kitFont(Typeface::mono, 8.5, FontWeight::regular, 0.08),
                                   ColorRole::inkMuted));
    p.notesText = new TextLabel("", uikit::kitFont(Typeface::body, 12), ColorRole::inkSoft);
    p.notesText->setWordWrap(true);
    notes->addWidget(p.notesText);
    // Kept in Parts so it can be hidden along with the notes. Left visible, it would sit directly
    // against the hairline under the header.
    p.notesRule = new uikit::Hairline;
    column->addWidget(p.notes);
    column->addWidget(p.notesRule);

    auto* editorSection = new QVBoxLayout;
    editorSection->setContentsMargins(20, 20, 20, 20);
    editorSection->setSpacing(12);
    auto* editorHeader = new QHBoxLayout;
    editorHeader->addWidget(new TextLabel("Transcript", uikit::kitFont(Typeface::mono, 9, FontWeight::regular, 0.08),
                                          ColorRole::inkMuted));
    p.editedPill = new uikit::StatusPill("EDITED", uikit::StatusPill::Tone::signal);
    editorHeader->addWidget(p.editedPill);
    editorHeader->addStretch();
    // The order of the segments is a contract: index 1 is Raw both in the handler below and in
    // refreshDetail().
    p.rawSwitch = new uikit::SegmentedControl({"Cleaned", "Raw"});
    p.rawSwitch->setFixedWidth(150);
    editorHeader->addWidget(p.rawSwitch);
    connect(p.rawSwitch, &uikit::SegmentedControl::currentIndexChanged, this, [this](int index) {
        if (!refreshing_) model_->setShowRaw(index == 1);
    });
    editorSection->addLayout(editorHeader);
    p.editor = new QPlainTextEdit;
    p.editor->setAccessibleName("Transcript");
    p.editor->setTabChangesFocus(true);  // Tab moves on, so the keyboard reaches what follows
    uikit::addFocusRing(p.editor, {12}, true);
    p.editor->setFont(uikit::kitFont(Typeface::body, 14.5));
    p.editor->setMinimumHeight(250);
    // The two translucent colours are written with their alpha (HexArgb); the plain name() drops
    // it and they would come out solid.
    p.editor->setStyleSheet(QString("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px;"
                                    " padding: 12px; color: %3; }")
                                .arg(uikit::withOpacity(Palette::sunken(), 0.65).name(QColor::HexArgb),
                                     uikit::withOpacity(Palette::hairline(), 0.7).name(QColor::HexArgb),
                                     Palette::ink().name()));
    // Each edit goes to the model's draft at once, while the stored record waits for the save
    // button. If the model answers with changed, refreshDetail() finds the editor already equal to
    // the draft and leaves it alone.
    connect(p.editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!refreshing_) model_->setDraft(parts_->editor->toPlainText().toStdString());
    });
    editorSection->addWidget(p.editor);
    column->addLayout(editorSection);
    column->addWidget(new uikit::Hairline);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(18, 18, 18, 18);
    actions->setSpacing(8);
    p.copy = new KitButton(uikit::ButtonStyle::quiet, "Copy", QString("doc.on.doc"));
    p.copy->setCompact(true);
    p.insert = new KitButton(uikit::ButtonStyle::signal, "Insert", QString("text.cursor"));
    p.insert->setCompact(true);
    p.save = KitButton::icon("checkmark", 28, "Save changes");
    p.restore = KitButton::icon("arrow.uturn.backward", 28, "Restore original transcript");
    p.favourite = KitButton::icon("star", 28, "Favourite");
    p.remove = KitButton::icon("trash", 28, "Delete transcript");
    // The casts give the list a single element type, so the loop can add the four buttons in the
    // order they are written.
    for (QWidget* button : {static_cast<QWidget*>(p.copy), static_cast<QWidget*>(p.insert),
                            static_cast<QWidget*>(p.save), static_cast<QWidget*>(p.restore)}) {
        actions->addWidget(button);
    }
    // The stretch sets the favourite and delete buttons apart at the far end of the row.
    actions->addStretch();
    actions->addWidget(p.favourite);
    actions->addWidget(p.remove);
    column->addLayout(actions);
    // Copy takes the text the model prepares for copying, while Insert below sends the draft,
    // unsaved edits included.
    connect(p.copy, &QAbstractButton::clicked, this,
            [this] { services_.copyToClipboard(historyText(model_->copyText())); });
    connect(p.insert, &QAbstractButton::clicked, this, [this] {
        // insertText may be unset, and the click then does nothing.
        if (services_.insertText) services_.insertText(model_->draft());
    });
    // saveDraft() gives no result to test here, so tellIfRefused() reads the model's refusal
    // straight afterwards. Restore, favourite and delete follow the same pattern.
    connect(p.save, &QAbstractButton::clicked, this, [this] {
        model_->saveDraft();
        tellIfRefused("Transcript not changed");
    });
    connect(p.restore, &QAbstractButton::clicked, this, [this] {
        model_->restoreOriginal();
        tellIfRefused("Transcript not changed");
    });
    connect(p.favourite, &QAbstractButton::clicked, this, [this] {
        model_->toggleFavorite();
        tellIfRefused("Transcript not changed");
    });
    connect(p.remove, &QAbstractButton::clicked, this, [this] { requestDelete(); });
}

// Runs on each size change, so the page switches between its two layouts while the window is being
// dragged.
void HistoryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void HistoryPage::arrange() {
    Parts& p = *parts_;
    // The scaffold pads the column 32 points on each side.
    const bool sideBySide = width() - 64 >= 780;
    auto* body = static_cast<QBoxLayout*>(p.body->layout());
    body->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    body->setSpacing(sideBySide ? 18 : 14);
    if (sideBySide) {
        p.listCard->setFixedWidth(320);
    } else {
        // setFixedWidth() sets both the minimum and the maximum, so both have to be released for
        // the card to fill the stacked column.
        p.listCard->setMinimumWidth(0);
        p.listCard->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The list has a fixed height and scrolls inside it, so its length does not depend on the
    // number of transcripts.
    p.list->setFixedHeight(sideBySide ? 560 : 250);
    p.sideBySide = sideBySide;
}

void HistoryPage::refresh() {
    // The setters below emit their signals before they return, so the flag must stay set until the
    // last of them is done. An early return in between would leave it set, and later typing would
    // no longer reach the model.
    refreshing_ = true;
    Parts& p = *parts_;
    const auto filtered = model_->filteredRows();
    // Fetched once and used for both the row highlight and the detail panel, so the two agree
    // within one refresh.
    const ModelContext::RecordPtr shown = model_->selected();
    const auto saved = static_cast<std::int64_t>(model_->recordCount());
    p.countPill->setText(historyText(pages::countText(saved, services_.dates.locale)) + " SAVED");
    // Without a selected record exportShown() has nothing to write, so the button goes away.
    p.exportButton->setVisible(shown != nullptr);
    // Judged by the stored count, not the filtered one. With 12 transcripts and a search that
    // matches none, the body stays up and the user can still change the search.
    const bool empty = model_->recordCount() == 0;
    p.emptyCard->setVisible(empty);
    p.body->setVisible(!empty);
    const auto& filter = model_->filter();
    // Written only when it differs, because setText() moves the cursor to the end and would
    // disturb someone typing in the middle.
    if (p.search->text().toStdString() != filter.search) p.search->setText(historyText(filter.search));
    p.searching->setVisible(model_->answerPending());
    setHistoryChip(p.sourceChip, "line.3.horizontal.decrease", historyText(pages::sourceChipLabel(filter.source)));
    setHistoryChip(p.rangeChip, "calendar", historyText(pages::rangeChipLabel(filter.rangeDays)));
    // The cast relies on build() having installed a HistoryRowModel. With no record selected, an
    // empty optional is passed in place of an id.
    static_cast<HistoryRowModel*>(p.list->model())->setRecords(filtered, shown ? std::optional(shown->id.get()) : std::nullopt);
    refreshDetail(shown);
    refreshing_ = false;
}

// Expects to run inside refresh(), with refreshing_ set, as it changes the Cleaned/Raw switch and
// the editor.
void HistoryPage::refreshDetail(const ModelContext::RecordPtr& shown) {
    Parts& p = *parts_;
    // "No match" only once the index has answered.
    p.noMatchCard->setVisible(!shown && !model_->answerPending());
    p.detailCard->setVisible(shown != nullptr);
    // The fields keep their previous contents here; the card that holds them has just been hidden.
    if (!shown) return;
    p.title->setText(historyText(detailTitle_.format(shown->createdAt.get())));
    const TranscriptSource source = shown->source();
    p.sourcePill->setText(QString::fromUtf8(talvero::title(source).data()).toUpper());
    p.sourcePill->setIcon(QString::fromUtf8(talvero::symbol(source).data()));
    const auto& app = shown->appName.get();
    // A missing app name and an empty one are treated alike, and both fall back to the fixed name.
    p.appName->setText(app && !app->empty() ? historyText(*app) : QString("Talvero Vurer"));
    // Its own width at most, so the rest of the line stays beside it; less (cut) where the card is narrower.
    p.appName->setMaximumWidth(p.appName->fontMetrics().horizontalAdvance(p.appName->text()) + 1);
    char duration[64];
    // One decimal is shown, so 12.34 becomes "12.3s audio". snprintf() cuts a longer result to fit
    // the buffer, terminator included.
    std::snprintf(duration, sizeof duration, "%.1fs audio", shown->duration.get());
    p.duration->setText(duration);
    // The model by the name the user chose it by, never its id.
    p.modelID->setText(historyText(ModelDescriptor::shownName(shown->modelID.get())));
    p.wordCount->setText(historyText(pages::countText(pages::countWords(shown->text.get()), services_.dates.locale)));
    const auto& notes = shown->notes.get();
    // Notes made of nothing but white space count as none, so the section does not open on a blank
    // line.
    const bool hasNotes = notes && !QString::fromStdString(*notes).trimmed().isEmpty();
    p.notes->setVisible(hasNotes);
    p.notesRule->setVisible(hasNotes);
    if (hasNotes) p.notesText->setText(historyText(*notes));
    p.editedPill->setVisible(shown->isEdited());
    p.rawSwitch->setCurrentIndex(model_->showRaw() ? 1 : 0);
    // setPlainText() resets the cursor and the undo history, so it is left out while the editor
    // already holds the draft, as it does during typing. Choosing another record, or switching to
    // the raw text, can make the two differ and loads the new text.
    if (p.editor->toPlainText().toStdString() != model_->draft()) p.editor->setPlainText(historyText(model_->draft()));
    p.editor->setReadOnly(!model_->editorEnabled());
    p.editor->setEnabled(model_->editorEnabled());
    p.insert->setEnabled(model_->insertEnabled());
    p.save->setEnabled(model_->saveEnabled());
    p.restore->setEnabled(model_->restoreEnabled());
    p.favourite->setSymbol(QString(shown->isFavorite.get() ? "star.fill" : "star"));
}

// Writes the selected record to a file the user picks. Cancelling either dialog ends it with
// nothing written.
void HistoryPage::exportShown() {
    const auto shown = model_->selected();
    if (!shown) return;
    // This name is just the suggestion offered in the dialog; the path the user returns decides
    // where the file goes.
    const std::string name = pages::exportFileName(shown->createdAt.get(), services_.dates);
    const auto chosen = services_.chooseSaveFile(this, historyText(name));
    if (!chosen) return;
    // A name typed without the extension still makes a text file; the dialog
    // asked about replacing the name as typed, so an existing one with it is asked about here.
    const std::filesystem::path path = pages::exportPathWithExtension(*chosen);
    // With an error code, exists() does not throw and answers false when the check fails. The
    // export then goes ahead, and a problem with the path can still surface from the write.
    std::error_code ignored;
    // When no extension was added the two paths are equal, the test stops here and the user is not
    // asked a second time.
    if (path != *chosen && std::filesystem::exists(path, ignored) &&
        !services_.confirm(this, QString("Replace \u201C%1\u201D?").arg(historyText(shownFileName(path.filename().string()))),
                           "A file with this name already exists in that folder. Replacing it overwrites its contents.",
                           "Replace")) {
        return;
    }
    // A returned value is the error text, and an empty result means the file was written. The text
    // comes from the record and not from the model's draft, so edits not yet saved are not passed
    // to the export.
    if (const auto error = pages::writeExportFile(path, pages::exportText(*shown, services_.dates))) {
        services_.alert(this, "Could not export the transcript", historyText(*error));
    }
}

void HistoryPage::requestDelete() {
    // The record is taken before the question and the same one is deleted after it, even if the
    // selection changes while the dialog is open.
    const auto shown = model_->selected();
    if (!shown) return;
    if (services_.confirm(this, "Delete this transcript?",
                          "This cannot be undone. The raw and cleaned text will be removed.", "Delete")) {
        model_->deleteRecord(shown);
        tellIfRefused("Transcript not deleted");
    }
}

// Reports whatever refusal the model holds at this moment, so it belongs directly after the action
// it speaks for. Without a refusal, or without an alert service, it stays silent.
void HistoryPage::tellIfRefused(const QString& title) {
    const auto& why = model_->refusal();
    if (!why || !services_.alert) return;
    // The reason is set into the middle of a sentence, so it should be a phrase without a full
    // stop: "disk full" reads as "Nothing was changed: disk full."
    services_.alert(this, title, "Nothing was changed: " + historyText(*why) + ".");
}

// The page takes its services by value and so keeps its own copy; the caller's object need not
// outlive this call. A parent, if given, owns the page.
QWidget* makeHistoryPage(const PageServices& services, QWidget* parent) { return new HistoryPage(services, parent); }

}  // namespace talvero::ui
