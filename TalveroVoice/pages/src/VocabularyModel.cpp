#include "talvero/pages/VocabularyModel.h"

#include "talvero/pages/CountText.h"
#include "talvero/pages/VocabularyText.h"

#include <QString>

#include <algorithm>
#include <exception>

namespace talvero::pages {

namespace {

// A failed save keeps the change in the context; the next save retries it.
void saveVocabularyQuietly(ModelContext& context) {
    try {
        context.save();
    } catch (const std::exception&) {
    }
}

}  // namespace

VocabularyModel::VocabularyModel(ModelContext& context, std::string locale, Now now, QObject* parent)
    : ViewModel(parent), context_(context), locale_(std::move(locale)), now_(std::move(now)) {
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
        entries_.clear();
    }
    // Newest first; equal times keep the store's order reversed.
    std::reverse(entries_.begin(), entries_.end());
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const EntryPtr& a, const EntryPtr& b) { return a->createdAt.get() > b->createdAt.get(); });
    Q_EMIT changed();
}

std::vector<VocabularyModel::EntryPtr> VocabularyModel::filteredEntries() const {
    if (search.empty()) return entries_;
    std::vector<EntryPtr> matches;
    for (const EntryPtr& entry : entries_) {
        if (termMatchesSearch(entry->term.get(), search, locale_)) matches.push_back(entry);
    }
    return matches;
}

bool VocabularyModel::canAdd() const { return !trimmedBlanks(newTerm).empty(); }

bool VocabularyModel::addEntry() {
    const std::string term = trimmedWhitespaceAndNewlines(newTerm);
    if (term.empty()) return false;
    for (const EntryPtr& entry : entries_) {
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
    try {
        context_.insert(std::make_shared<VocabularyEntry>(std::move(values)));
    } catch (const std::exception&) {
    }
    saveQuietly();
    newTerm.clear();
    newReplacement.clear();
    reload();
    return true;
}

void VocabularyModel::termEdited(std::string term) {
    newTerm = std::move(term);
    if (!addNotice_) return;
    addNotice_.reset();
    Q_EMIT changed();
}

std::string duplicateTermNotice(const std::string& listedTerm) {
    // A long term is quoted by its start: a word of hundreds of letters cannot wrap.
    constexpr qsizetype kQuoted = 60;
    QString quoted = QString::fromStdString(listedTerm);
    if (quoted.size() > kQuoted) {
        qsizetype cut = kQuoted;
        if (quoted.at(cut - 1).isHighSurrogate()) --cut;
        quoted = quoted.left(cut) + QChar(0x2026);
    }
    return "\"" + quoted.toStdString() + "\" is already in your vocabulary. Edit that entry to change it.";
}

void VocabularyModel::setEnabled(const EntryPtr& entry, bool enabled) {
    entry->isEnabled.set(enabled);
    saveQuietly();
    Q_EMIT changed();
}

void VocabularyModel::remove(const EntryPtr& entry) {
    context_.remove(*entry);
    saveQuietly();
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

void VocabularyModel::saveQuietly() { saveVocabularyQuietly(context_); }

VocabularyEditorModel::VocabularyEditorModel(ModelContext& context, VocabularyModel::EntryPtr entry)
    : context_(context), entry_(std::move(entry)) {}

void VocabularyEditorModel::load() {
    term = entry_->term.get();
    replacement = entry_->replacement.get();
}

bool VocabularyEditorModel::canSave() const { return !trimmedBlanks(term).empty(); }

bool VocabularyEditorModel::save() {
    const std::string trimmed = trimmedWhitespaceAndNewlines(term);
    if (trimmed.empty()) return false;
    entry_->term.set(trimmed);
    entry_->replacement.set(trimmedWhitespaceAndNewlines(replacement));
    saveVocabularyQuietly(context_);
    return true;
}

}  // namespace talvero::pages
