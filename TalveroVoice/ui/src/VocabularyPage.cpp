/*
 * Puts the vocabulary page and its word editor on screen as widgets over models that hold the text
 * and the entries. Typing goes into a model through textEdited handlers, and refresh copies the
 * page model's state back into the widgets, so the widgets decide nothing themselves. The page's
 * constructor builds the fixed parts once; the list rows are thrown away and made anew on each
 * refresh. Changes asked for in a row go to the model, and a refusal is read from it straight
 * afterwards and shown through the alert callback. The editor works on a model of its own over the
 * same context, and the page only tracks that it is open.
 */
#include "talvero/ui/VocabularyPage.h"

#include "AlertNotice.h"
#include "PageFrame.h"

#include "ToggleSwitch.h"

#include "talvero/uikit/KeptFocus.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/EmptyStateView.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/PageHeader.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/RetiredWidget.h"
#include "talvero/uikit/SectionEyebrow.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::KitButton;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;

namespace {

// Reads the model's strings as UTF-8; toStdString in the handlers is the exact way back, which
// lets refresh compare the two sides.
QString vocabularyText(const std::string& text) { return QString::fromStdString(text); }

// A borderless field on a rounded well with a hairline edge. The text and
// placeholder colours come from the palette: a style sheet's text colour would
// draw the placeholder at half its strength, too faint to read.
QLineEdit* vocabularyField(const QString& placeholder, int horizontal, int vertical) {
    // Made without a parent: the layout it is added to hands it to the widget that layout belongs
    // to.
    auto* field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Text, Palette::ink());
    colours.setColor(QPalette::PlaceholderText, Palette::inkMuted());
    field->setPalette(colours);
    // The two colours fill %1 and %2 in one call, then the numbers fill %3 and %4. CSS padding
    // names the vertical side first, so vertical goes in before horizontal although the parameters
    // come the other way round: a call with 10, 8 gives "padding: 8px 10px". HexArgb keeps the
    // alpha of a translucent colour.
    field->setStyleSheet(QString("QLineEdit { background: %1; border: 1px solid %2; border-radius: 9px;"
                                 " padding: %3px %4px; }")
                             .arg(Palette::sunken().name(QColor::HexArgb), Palette::hairline().name(QColor::HexArgb))
                             .arg(vertical)
                             .arg(horizontal));
    uikit::addFocusRing(field, {9}, true);
    return field;
}

}  // namespace

// Builds the dialog with empty fields; showEvent fills them from the model. The alert callback may
// be empty, so it is tested before it is called.
VocabularyEditor::VocabularyEditor(ModelContext& context, pages::VocabularyModel::EntryPtr entry, QWidget* parent,
                                   Alert alert)
    : QDialog(parent), model_(context, std::move(entry)), alert_(std::move(alert)) {
    setWindowTitle("Edit word");
    setFixedWidth(420);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Palette::canvas());
    setPalette(background);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->addWidget(new TextLabel("Edit word", uikit::kitFont(Typeface::display, 20, FontWeight::medium, -0.4),
                                    ColorRole::ink));
    // Stacks an upper-cased label over its field. Adding the group to the column also makes the
    // dialog the parent of both widgets. The lambda captures by reference, so it must not outlive
    // the constructor.
    const auto labelled = [&](const QString& label, QLineEdit* field) {
        auto* group = new QVBoxLayout;
        group->setSpacing(6);
        group->addWidget(new TextLabel(label.toUpper(), uikit::kitFont(Typeface::mono, 9, FontWeight::regular, 0.72),
                                       ColorRole::inkMuted));
        group->addWidget(field);
        column->addLayout(group);
    };
    term_ = vocabularyField("Term", 9, 9);
    replacement_ = vocabularyField("Optional", 9, 9);
    labelled("Term", term_);
    labelled("Preferred spelling", replacement_);
    // The visible labels are separate widgets, and the second field's placeholder says only
    // "Optional", so each field carries a name of its own for screen readers.
    term_->setAccessibleName("Term");
    replacement_->setAccessibleName("Preferred spelling");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = KitButton::quiet("Cancel", true);
    save_ = KitButton::signal("Save", true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    // textEdited comes only from the user's typing, not from setText, so filling the fields in
    // showEvent does not write back into the model.
    connect(term_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.term = text.toStdString();
        updateSave();
    });
    // Only the term's handler looks at Save again; an edit here just stores the text.
    connect(replacement_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.replacement = text.toStdString(); });
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(save_, &QAbstractButton::clicked, this, [this] {
        // The dialog closes as accepted only after a successful save. On failure it stays open,
        // and a message appears only if the model gives a reason and there is a callback to show
        // it.
        if (model_.save()) {
            accept();
        } else if (const auto& why = model_.refusal(); why && alert_) {
            // The sheet stays with what was typed: Save again once the store can take it.
            alert_(this, "Word not changed", vocabularyText(*why));
        }
    });
    // Return in either field saves, as Save does while it is on.
    for (QLineEdit* field : {term_, replacement_}) {
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (save_->isEnabled()) save_->click();
        });
    }
}

VocabularyEditor::~VocabularyEditor() = default;

// Loads the entry and fills the fields before the base class handles the event. setText sends no
// textEdited, so Save has to be brought up to date by hand here.
void VocabularyEditor::showEvent(QShowEvent* event) {
    model_.load();
    term_->setText(vocabularyText(model_.term));
    replacement_->setText(vocabularyText(model_.replacement));
    updateSave();
    QDialog::showEvent(event);
}

// The model alone decides whether Save is on. This has to run after whatever may change that
// answer: the load and each edit of the term.
void VocabularyEditor::updateSave() { save_->setEnabled(model_.canSave()); }

// Takes the services by value and fills in default dialogs before use; from here on services_ is
// the one to read, as the parameter has been moved from.
VocabularyPage::VocabularyPage(PageServices services, QWidget* parent)
    : QWidget(parent), services_(withDefaultDialogs(std::move(services))) {
    // Checked before the first dereference: both the page's model and each editor opened later
    // take the context by reference.
    if (!services_.context) throw std::invalid_argument("The vocabulary page needs the store's context.");
    model_ = std::make_unique<pages::VocabularyModel>(*services_.context, services_.dates.locale, services_.dates.now);
    // The order matters: the handlers set up in build use model_, and refresh writes to widgets
    // that build creates. The changed signal is connected last, so the first filling is the direct
    // call to refresh.
    build();
    refresh();
    connect(model_.get(), &pages::VocabularyModel::changed, this, &VocabularyPage::refresh);
}

VocabularyPage::~VocabularyPage() = default;

// Runs once. It makes the parts that live as long as the page and connects their handlers; counts,
// notice, visibility and rows are left to refresh, so texts such as "0 TERMS" are only starting
// values.
void VocabularyPage::build() {
    auto* scaffold = addPageScaffold(this, 1080);

    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 4);
    parts_.countPill = new uikit::StatusPill("0 TERMS", uikit::StatusPill::Tone::neutral);
    trailingRow->addWidget(parts_.countPill);
    scaffold->addItem(new uikit::PageHeader(std::nullopt, "Vocabulary", std::nullopt, trailing));

    auto* addCard = new uikit::SurfaceCard(20, 20, false);
    addCard->contentLayout()->setSpacing(14);
    addCard->contentLayout()->addWidget(new uikit::SectionEyebrow("Add a word"));
    auto* form = new QHBoxLayout;
    form->setSpacing(10);
    parts_.newTerm = vocabularyField("Term or phrase", 10, 8);
    parts_.newTerm->setFont(uikit::kitFont(Typeface::body, 12.5));
    parts_.newReplacement = vocabularyField("Preferred spelling (optional)", 10, 8);
    parts_.newReplacement->setFont(uikit::kitFont(Typeface::body, 12.5));
    parts_.newTerm->setAccessibleName("New term or phrase");
    parts_.newReplacement->setAccessibleName("Preferred spelling for the new term");
    // Both fields have stretch 1 and so share the spare width equally, while the arrow and the
    // button keep their own size.
    form->addWidget(parts_.newTerm, 1);
    form->addWidget(new uikit::SymbolView("arrow.right", 10, Palette::inkMuted(), FontWeight::semibold));
    form->addWidget(parts_.newReplacement, 1);
    parts_.add = KitButton::signal("Add", true);
    form->addWidget(parts_.add);
    addCard->contentLayout()->addLayout(form);
    // The example reads in the form's order: the term as heard, then the spelling put in its place.
    auto* help = new TextLabel("Leave the right side empty to only normalize casing. Add a replacement to correct a "
                               "specific misrecognition, for example “talvero” → “Talvero”.",
                               uikit::kitFont(Typeface::body, 10.5), ColorRole::inkMuted);
    help->setWordWrap(true);
    parts_.addHint = help;
    parts_.addNotice = new TextLabel("", uikit::kitFont(Typeface::body, 10.5), ColorRole::inkSoft);
    parts_.addNotice->setWordWrap(true);
    // Starts hidden, so it takes no room in the card; refresh shows it only while the model has a
    // notice.
    parts_.addNotice->hide();
    markAsAlert(parts_.addNotice);
    addCard->contentLayout()->addWidget(parts_.addNotice);
    addCard->contentLayout()->addWidget(help);
    scaffold->addItem(addCard);

    // Each keystroke updates only the Add button here, without a refresh, so this handler does not
    // rebuild the list while a new word is typed.
    connect(parts_.newTerm, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_->termEdited(text.toStdString());
        parts_.add->setEnabled(model_->canAdd());
    });
    connect(parts_.newReplacement, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->newReplacement = text.toStdString(); });
    // The outcome of addEntry is not examined here: refresh shows whatever the model now holds, be
    // it changed field texts, a notice or a new row.
    connect(parts_.add, &QAbstractButton::clicked, this, [this] {
        model_->addEntry();
        refresh();
    });
    // Return in either field adds, as the button does while it is on, with the same checks.
    for (QLineEdit* field : {parts_.newTerm, parts_.newReplacement}) {
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (parts_.add->isEnabled()) parts_.add->click();
        });
    }

    // Takes turns with the list card below: refresh shows exactly one of the two.
    auto* emptyCard = new uikit::SurfaceCard(20, 20, false);
    emptyCard->contentLayout()->addWidget(new uikit::EmptyStateView(
        "character.book.closed", "No custom words yet",
        "Add a name that dictation gets wrong, or lock the exact spelling of a product. Corrections apply on device "
        "after transcription."));
    parts_.emptyCard = emptyCard;
    scaffold->addItem(emptyCard);

    auto* listCard = new uikit::SurfaceCard(0, 20, false);
    listCard->contentLayout()->setSpacing(0);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(14, 14, 14, 14);
    searchRow->setSpacing(8);
    searchRow->addWidget(new uikit::SymbolView("magnifyingglass", 11, Palette::inkMuted()));
    parts_.search = new QLineEdit;
    parts_.search->setPlaceholderText("Search vocabulary");
    parts_.search->setAccessibleName("Search vocabulary");
    parts_.search->setFrame(false);
    parts_.search->setFont(uikit::kitFont(Typeface::body, 12));
    parts_.search->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    uikit::addFocusRing(parts_.search, {6}, true);
    searchRow->addWidget(parts_.search, 1);
    parts_.matchCount = new TextLabel("0", uikit::kitFont(Typeface::mono, 9, FontWeight::regular, 0.72),
                                      ColorRole::inkMuted);
    searchRow->addWidget(parts_.matchCount);
    listCard->contentLayout()->addLayout(searchRow);
    // The rows get a widget of their own, so rebuildRows can empty this layout without touching
    // the search row. It also finds this widget through parentWidget to keep the focus inside it.
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    listCard->contentLayout()->addWidget(rows);
    parts_.listCard = listCard;
    scaffold->addItem(listCard);
    // Each keystroke rebuilds the rows. The search field lies outside them, so it keeps its focus
    // and cursor meanwhile.
    connect(parts_.search, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_->search = text.toStdString();
        refresh();
    });

    // Fixed text that refresh never changes, so no pointer to it is kept.
    auto* noteCard = new uikit::SurfaceCard(20, 20, false);
    auto* note = new QHBoxLayout;
    note->setSpacing(14);
    note->addWidget(new uikit::SymbolView("info.circle", 15, Palette::signalText()), 0, Qt::AlignTop);
    auto* noteTexts = new QVBoxLayout;
    noteTexts->setSpacing(6);
    noteTexts->addWidget(new TextLabel("How it works", uikit::kitFont(Typeface::display, 14, FontWeight::medium, -0.28),
                                       ColorRole::ink));
    noteTexts->addWidget(new TextLabel("Exact replacements on device. Original transcript kept.",
                                       uikit::kitFont(Typeface::body, 11.5), ColorRole::inkSoft));
    note->addLayout(noteTexts, 1);
    noteCard->contentLayout()->addLayout(note);
    scaffold->addItem(noteCard);
}

// Brings the widgets in line with the model. It may run at any time after build and any number of
// times: on the model's changed signal, after Add and on each search keystroke.
void VocabularyPage::refresh() {
    parts_.countPill->setText(vocabularyText(model_->headerCountText()));
    // Written only when the texts differ: setText moves the cursor to the end and drops the undo
    // history, which would disturb a user typing in the middle of a word when a refresh arrives.
    if (parts_.newTerm->text().toStdString() != model_->newTerm) parts_.newTerm->setText(vocabularyText(model_->newTerm));
    if (parts_.newReplacement->text().toStdString() != model_->newReplacement) {
        parts_.newReplacement->setText(vocabularyText(model_->newReplacement));
    }
    parts_.add->setEnabled(model_->canAdd());
    const auto& notice = model_->addNotice();
    // Shown, it is said as it shows; already shown, as its words change.
    const QString noticeWas = parts_.addNotice->isVisible() ? parts_.addNotice->text() : QString();
    parts_.addNotice->setText(notice ? vocabularyText(*notice) : QString());
    parts_.addNotice->setVisible(notice.has_value());
    // isVisible is false while the page itself is hidden, so noticeWas is then empty and nothing
    // is announced here. On a visible page the same notice set again stays silent, while one
    // replaced by other words is announced.
    if (!noticeWas.isEmpty() && parts_.addNotice->text() != noticeWas) announceAlert(parts_.addNotice);
    // Counts all entries, not the search's matches. With 5 words and a search that finds none, the
    // list card stays with no rows, so the search field is still there to be changed.
    const bool empty = model_->entries().empty();
    parts_.emptyCard->setVisible(empty);
    parts_.listCard->setVisible(!empty);
    parts_.matchCount->setText(vocabularyText(model_->matchCountText()));
    rebuildRows();
}

// Replaces all rows with new ones for the entries that match the search. Pointers to row widgets
// taken before this call must not be used after it.
void VocabularyPage::rebuildRows() {
    // A row's switch or button pressed from the keyboard keeps the user on its row.
    QWidget* rowsPart = rowsLayout_->parentWidget();
    const auto keptFocus = uikit::KeptFocus::within(rowsPart);
    // takeAt passes the layout item to the caller, hence the delete, but the item does not own its
    // widget, which is retired separately. Taking index 0 each time works because the rest move
    // up, until an empty layout returns null.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) uikit::retireWidget(widget);
        delete item;
    }
    // Drops the pointers to the widgets just retired before the new rows are added.
    parts_.rows.clear();
    const auto filtered = model_->filteredEntries();
    for (size_t i = 0; i < filtered.size(); ++i) {
        Row row;
        row.entry = filtered[i];
        auto* entry = new QWidget;
        auto* column = new QVBoxLayout(entry);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        row.toggle = new ToggleSwitch;
        // Set before toggled is connected below; the other way round, building a row for an
        // enabled word would already call the model's setEnabled.
        row.toggle->setChecked(row.entry->isEnabled.get());
        // Named after the term, so that a screen reader can tell one row's switch from the next.
        row.toggle->setAccessibleName(vocabularyText(row.entry->term.get()));
        line->addWidget(row.toggle);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A term or spelling of any length gives up width to the row's buttons; the tip shows it whole.
        row.term = new uikit::ElidedTextLabel(vocabularyText(row.entry->term.get()),
                                              uikit::kitFont(Typeface::body, 13, FontWeight::medium),
                                              row.entry->isEnabled.get() ? ColorRole::ink : ColorRole::inkMuted);
        row.term->setToolTip(row.term->text());
        texts->addWidget(row.term);
        auto* detail = new QHBoxLayout;
        detail->setSpacing(4);
        if (row.entry->hasReplacement()) {
            // The spelling takes the term's place: the term is what gets replaced.
            row.relation = new TextLabel("replaced by", uikit::kitFont(Typeface::body, 10), ColorRole::inkMuted);
            detail->addWidget(row.relation);
            row.detail = new uikit::ElidedTextLabel(vocabularyText(row.entry->replacement.get()),
                                                    uikit::kitFont(Typeface::body, 10), ColorRole::signalText);
            row.detail->setToolTip(row.detail->text());
        } else {
            row.detail = new TextLabel("casing only", uikit::kitFont(Typeface::body, 10), ColorRole::inkMuted);
        }
        detail->addWidget(row.detail, 1);
        texts->addLayout(detail);
        line->addLayout(texts, 1);
        row.edit = KitButton::icon("pencil", 26, "Edit");
        row.remove = KitButton::icon("trash", 26, "Delete");
        line->addWidget(row.edit);
        line->addWidget(row.remove);
        column->addLayout(line);
        // Lines go between rows only: with 3 rows they follow indexes 0 and 1, and the last row
        // has none. The indent of 16 equals the row's own left margin, so the line starts under
        // the switch.
        if (i + 1 < filtered.size()) {
            auto* indented = new QHBoxLayout;
            indented->setContentsMargins(16, 0, 0, 0);
            row.separator = new uikit::Hairline;
            indented->addWidget(row.separator);
            column->addLayout(indented);
        }
        // The handlers capture their own copy of the entry pointer. Row is a local of this pass of
        // the loop, and a reference to it would dangle by the time of a click.
        const auto shared = row.entry;
        connect(row.toggle, &QAbstractButton::toggled, this, [this, shared](bool on) {
            // The refusal is read directly after the change, so that it speaks of this change and
            // not of a later one.
            model_->setEnabled(shared, on);
            tellIfRefused(on ? "Word not turned on" : "Word not turned off");
        });
        connect(row.edit, &QAbstractButton::clicked, this, [this, shared] { openEditor(shared); });
        // The rows are rebuilt with deleteLater, so a row's own click may rebuild them.
        connect(row.remove, &QAbstractButton::clicked, this, [this, shared] {
            model_->remove(shared);
            tellIfRefused("Word not removed");
        });
        rowsLayout_->addWidget(entry);
        // Stored as a copy, so it comes after all of the row's fields are set.
        parts_.rows.push_back(row);
    }
    // Has to come last, when the new rows that can take the focus are in place.
    if (keptFocus) keptFocus->restoreIn(rowsPart);
}

// Does nothing when the model has no refusal or there is no alert callback. The title names the
// action that failed, the text gives the model's reason.
void VocabularyPage::tellIfRefused(const QString& title) {
    const auto& why = model_->refusal();
    if (why && services_.alert) services_.alert(this, title, vocabularyText(*why));
}

// Opens the editor window-modal over the page. The page's model is told first which entry is being
// edited, and told again when the dialog finishes.
void VocabularyPage::openEditor(const pages::VocabularyModel::EntryPtr& entry) {
    model_->edit(entry);
    auto* editor = new VocabularyEditor(*services_.context, entry, this, services_.alert);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    parts_.editor = editor;
    // finished comes for Save and Cancel alike, so the editing state ends either way. The pointer
    // is cleared only if it still names this dialog, so a newer editor's pointer would survive.
    connect(editor, &QDialog::finished, this, [this, editor] {
        if (parts_.editor == editor) parts_.editor = nullptr;
        model_->endEditing();
    });
    // open returns at once instead of waiting for the user. That is why the dialog lives on the
    // heap, deletes itself on close and has its cleanup in the handler above.
    editor->open();
}

// Lets callers make the page knowing only QWidget. The services are copied into it, and a missing
// context throws std::invalid_argument as in the constructor.
QWidget* makeVocabularyPage(const PageServices& services, QWidget* parent) {
    return new VocabularyPage(services, parent);
}

}  // namespace talvero::ui
