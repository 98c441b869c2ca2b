/*
 * Keeps a newest-first list of vocabulary entries read from a ModelContext and lets a page search,
 * add, switch, edit and remove them. A change is made on the context or the entry first and then
 * goes through saveOrUndo, which either saves it or reverts it and returns a sentence for
 * refused_. The list itself is rebuilt by reload(), at construction, on observed saves and after
 * an add or a removal. VocabularyEditorModel works on one shared entry through text fields of its
 * own, which load() fills and save() writes back.
 */
#include "talvero/pages/VocabularyModel.h"

#include "talvero/pages/CountText.h"
#include "talvero/pages/VocabularyText.h"

#include "talvero/StoreError.h"

#include "StoreRefusal.h"

#include <QString>

#include <algorithm>
#include <exception>
#include <functional>

namespace talvero::pages {

namespace {

// A long term is quoted by its start: a word of hundreds of letters cannot wrap.
std::string quotedTerm(const std::string& term) {
    constexpr qsizetype kQuoted = 60;
    QString quoted = QString::fromStdString(term);
    if (quoted.size() > kQuoted) {
        // Sizes count UTF-16 units, so a character outside the basic plane takes two. If the 60th
        // unit is the first half of such a pair, the cut moves back to 59. A term of exactly 60
        // units is quoted whole.
        qsizetype cut = kQuoted;
        if (quoted.at(cut - 1).isHighSurrogate()) --cut;
        quoted = quoted.left(cut) + QChar(0x2026);
    }
    return "\"" + quoted.toStdString() + "\"";
}

// Saves the change just made; when the store does not take it, `undo` takes
// it back (a change kept only in memory would look done and be gone at quit)
// and the sentence says what was not done to `term`, why and the way out.
std::optional<std::string> saveOrUndo(ModelContext& context, const std::string& term, const char* notDone,
                                      const std::function<void()>& undo) {
    try {
        context.save();
        return std::nullopt;
    } catch (const StoreError& error) {
        // The undo runs before the sentence is built and before the caller goes on, so callers can
        // capture their locals by reference. Only a StoreError becomes a sentence; other
        // exceptions pass on to the caller.
        undo();
        return quotedTerm(term) + " was not " + notDone + ": " + detail::storeRefusalReason(error) + ".";
    }
}

}  // namespace

VocabularyModel::VocabularyModel(ModelContext& context, std::string locale, Now now, QObject* parent)
    : ViewModel(parent), context_(context), locale_(std::move(locale)), now_(std::move(now)) {
    // An empty clock is replaced here, so addEntry can call now_ without a check.
    if (!now_) now_ = [] { return std::chrono::system_clock::now(); };
    keep(context_.observeSaves([this] { reload(); }));
    reload();
}

VocabularyModel::~VocabularyModel() = default;

std::string VocabularyModel::headerCountText(std::size_t count, const std::string& locale) {
    return countOf(static_cast<std::int64_t>(count), "TERM", "TERMS", locale);
}

std::string VocabularyModel::matchCountText() const {
    return countText(static_cast<std::int64_t>(filteredEntries().size()), locale_);
}

void VocabularyModel::reload() {
    try {
        entries_ = context_.vocabularyEntries();
    } catch (const std::exception&) {
        // A failed read leaves an empty list rather than the previous one, and changed() is still
        // emitted below.
        entries_.clear();
    }
    // Newest first; equal times keep the store's order reversed.
    std::reverse(entries_.begin(), entries_.end());
    // The sort must be stable to keep the reversal for equal times: stored A(10), B(20), C(20)
    // becomes C, B, A and stays so.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const EntryPtr& a, const EntryPtr& b) { return a->createdAt.get() > b->createdAt.get(); });
    Q_EMIT changed();
}

std::vector<VocabularyModel::EntryPtr> VocabularyModel::filteredEntries() const {
    // The result keeps the order of entries_ and shares its entries. It is worked out anew on each
    // call, also for matchCountText.
    if (search.empty()) return entries_;
    std::vector<EntryPtr> matches;
    for (const EntryPtr& entry : entries_) {
        if (termMatchesSearch(entry->term.get(), search, locale_)) matches.push_back(entry);
    }
    return matches;
}

// Strips blanks but not line breaks. addEntry strips both and checks again, so a lone "\n" counts
// as text here and as empty there.
bool VocabularyModel::canAdd() const { return !trimmedBlanks(newTerm).empty(); }

bool VocabularyModel::addEntry() {
    refused_.reset();
    const std::string term = trimmedWhitespaceAndNewlines(newTerm);
    if (term.empty()) return false;
    for (const EntryPtr& entry : entries_) {
        // The whole list is compared, not the filtered one, so a duplicate hidden by the current
        // search is still found. The notice quotes the listed spelling: typing "berlin" names
        // "Berlin".
        if (sameTermIgnoringCase(entry->term.get(), term)) {
            addNotice_ = duplicateTermNotice(entry->term.get());
            Q_EMIT changed();
            return false;
        }
    }
    addNotice_.reset();
    VocabularyEntry::Values values;
    values.id = Uuid::random();
    values.term = term;
    values.replacement = trimmedWhitespaceAndNewlines(newReplacement);
    values.isEnabled = true;
    values.createdAt = now_();
    const auto entry = std::make_shared<VocabularyEntry>(std::move(values));
    context_.insert(entry);
    refused_ = saveOrUndo(context_, term, "added", [&] { context_.remove(*entry); });
    if (refused_) {
        // The fields keep what was typed, for Add once the store can take it.
        addNotice_ = refused_;
        // Runs after the undo, so the new entry is not listed, and its changed() also brings the
        // notice to the page.
        reload();
        return false;
    }
    newTerm.clear();
    newReplacement.clear();
    reload();
    return true;
}

void VocabularyModel::termEdited(std::string term) {
    newTerm = std::move(term);
    // Without a notice to take away, typing emits nothing.
    if (!addNotice_) return;
    addNotice_.reset();
    Q_EMIT changed();
}

std::string duplicateTermNotice(const std::string& listedTerm) {
    return quotedTerm(listedTerm) + " is already in your vocabulary. Edit that entry to change it.";
}

void VocabularyModel::setEnabled(const EntryPtr& entry, bool enabled) {
    // The undo restores this value, not the opposite of `enabled`: turning on an entry that is
    // already on and being refused must leave it on.
    const bool stored = entry->isEnabled.get();
    entry->isEnabled.set(enabled);
    refused_ = saveOrUndo(context_, entry->term.get(), enabled ? "turned on" : "turned off",
                          [&] { entry->isEnabled.set(stored); });
    Q_EMIT changed();
}

void VocabularyModel::remove(const EntryPtr& entry) {
    context_.remove(*entry);
    // The undo inserts the same object again, not a copy. reload() follows in both cases, so the
    // list shows what the context holds.
    refused_ = saveOrUndo(context_, entry->term.get(), "removed", [&] { context_.insert(entry); });
    reload();
}

void VocabularyModel::edit(const EntryPtr& entry) {
    editing_ = entry;
    Q_EMIT changed();
}

void VocabularyModel::endEditing() {
    editing_.reset();
    Q_EMIT changed();
}

VocabularyEditorModel::VocabularyEditorModel(ModelContext& context, VocabularyModel::EntryPtr entry)
    : context_(context), entry_(std::move(entry)) {}

// The constructor does not call this, so it has to run before the fields are shown or saved.
// Typing then changes only the fields until save().
void VocabularyEditorModel::load() {
    term = entry_->term.get();
    replacement = entry_->replacement.get();
}

bool VocabularyEditorModel::canSave() const { return !trimmedBlanks(term).empty(); }

bool VocabularyEditorModel::save() {
    refused_.reset();
    const std::string trimmed = trimmedWhitespaceAndNewlines(term);
    if (trimmed.empty()) return false;
    // Both texts are read before they are overwritten, for the undo. The refusal names the old
    // term, which is the one in force again: changing "Berlin" to "Bern" reports that "Berlin" was
    // not changed.
    const std::string storedTerm = entry_->term.get();
    const std::string storedReplacement = entry_->replacement.get();
    entry_->term.set(trimmed);
    entry_->replacement.set(trimmedWhitespaceAndNewlines(replacement));
    refused_ = saveOrUndo(context_, storedTerm, "changed", [&] {
        entry_->term.set(storedTerm);
        entry_->replacement.set(storedReplacement);
    });
    // False has two causes: a refused save, with the sentence in refused_, or an empty term above,
    // with refused_ left empty.
    return !refused_;
}

}  // namespace talvero::pages
