#pragma once
// The vocabulary page's state and operations: the entries newest first, the
// add form, the search and the entry open in the editor sheet. Reads and
// writes the store's context only; re-reads after every save there. A change
// the store does not take (a full disk, a store shown read-only) is undone
// and refusal() says what was not done, why and the way out. Main thread only.

#include "talvero/ModelContext.h"
#include "talvero/pages/ViewModel.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvero::pages {

class VocabularyModel : public ViewModel {
    Q_OBJECT
public:
    using EntryPtr = ModelContext::EntryPtr;
    using Now = std::function<std::chrono::system_clock::time_point()>;

    // `context` outlives the model; `locale` decides the search's case
    // folding; `now` stamps new entries (empty: the system clock).
    VocabularyModel(ModelContext& context, std::string locale, Now now = {}, QObject* parent = nullptr);
    ~VocabularyModel() override;

    // "1 TERM", "12 TERMS", "1,234 TERMS": the count as `locale` writes it.
    static std::string headerCountText(std::size_t count, const std::string& locale);

    const std::vector<EntryPtr>& entries() const { return entries_; }
    std::vector<EntryPtr> filteredEntries() const;
    std::string headerCountText() const { return headerCountText(entries_.size(), locale_); }
    std::string matchCountText() const;

    std::string newTerm;
    std::string newReplacement;
    std::string search;
    bool canAdd() const;
    // Adds the trimmed term unless it is blank or already listed (ignoring
    // case); then empties both fields. Returns whether an entry was added.
    // A listed term stays in the field and addNotice() says it is listed; a
    // term the store did not take stays too, and addNotice() says why.
    bool addEntry();
    // Why the last Add added nothing; none after an Add that added, or once
    // the term is edited (termEdited).
    const std::optional<std::string>& addNotice() const { return addNotice_; }
    void termEdited(std::string term);
    void setEnabled(const EntryPtr& entry, bool enabled);
    void remove(const EntryPtr& entry);
    // Why the last add, switch or removal was undone ("\"term\" was not
    // removed: " with the cause and the way out); none when the store took it.
    const std::optional<std::string>& refusal() const { return refused_; }

    // The editor sheet: open while set.
    const EntryPtr& editingEntry() const { return editing_; }
    void edit(const EntryPtr& entry);
    void endEditing();

    // Re-reads the entries (the store's save signal calls it).
    void reload();

private:
    ModelContext& context_;
    std::string locale_;
    Now now_;
    std::vector<EntryPtr> entries_;
    EntryPtr editing_;
    std::optional<std::string> addNotice_;
    std::optional<std::string> refused_;
};

// "\"<term>\" is already in your vocabulary." with the term as it is listed.
std::string duplicateTermNotice(const std::string& listedTerm);

// The editor sheet's state: filled from the entry when shown.
class VocabularyEditorModel {
public:
    explicit VocabularyEditorModel(ModelContext& context, VocabularyModel::EntryPtr entry);

    std::string term;
    std::string replacement;
    void load();
    bool canSave() const;
    // Writes the trimmed fields and saves; false (sheet stays) when the term
    // is blank, or when the store did not take it: the entry is as before
    // and refusal() says why.
    bool save();
    const std::optional<std::string>& refusal() const { return refused_; }

private:
    ModelContext& context_;
    VocabularyModel::EntryPtr entry_;
    std::optional<std::string> refused_;
};

}  // namespace talvero::pages
