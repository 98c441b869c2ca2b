#pragma once
// What the cleanup reads of one vocabulary entry (VocabularyEntry::rule()).
// A plain value, so a snapshot of the vocabulary can travel to a worker
// thread; thread-safe as any const value.

#include <string>

namespace talvero {

struct VocabularyRule {
    std::string term;         // the word or phrase to look for
    std::string replacement;  // what replaces it; blank restores the term's own form
    bool isEnabled = true;

    friend bool operator==(const VocabularyRule&, const VocabularyRule&) = default;
};

}  // namespace talvero
