#pragma once
// One vocabulary rule of the user: a term and the text that replaces it, which
// the text cleanup applies (applyVocabulary).
//
// An object with identity equality (the same object, never equal values), one
// Observable per property. Not thread-safe: main thread only.

#include "platform/observe/Observable.h"
#include "talvero/Uuid.h"
#include "talvero/VocabularyRule.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace talvero {

class VocabularyEntry {
public:
    using Clock = std::chrono::system_clock;

    // Every stored column, in declaration order.
    struct Values {
        Uuid id;
        std::string term;
        std::string replacement;
        bool isEnabled = true;
        Clock::time_point createdAt;
    };

    // A new enabled entry with a fresh random id, created now.
    VocabularyEntry(std::string newTerm, std::string newReplacement);
    explicit VocabularyEntry(Values values);

    VocabularyEntry(const VocabularyEntry&) = delete;
    VocabularyEntry& operator=(const VocabularyEntry&) = delete;

    platform::Observable<Uuid> id;
    platform::Observable<std::string> term;  // the word or phrase to look for
    // What replaces the term; empty means the rule only restores the term's own spelling and casing.
    platform::Observable<std::string> replacement;
    platform::Observable<bool> isEnabled;
    platform::Observable<Clock::time_point> createdAt;

    // The replacement, trimmed of white space and line breaks, is not empty.
    bool hasReplacement() const;
    // What the cleanup reads: term, replacement and isEnabled.
    VocabularyRule rule() const { return VocabularyRule{term, replacement, isEnabled}; }
    Values values() const;

    friend bool operator==(const VocabularyEntry& a, const VocabularyEntry& b) { return &a == &b; }
};

}  // namespace talvero

template <>
struct std::hash<talvero::VocabularyEntry> {
    std::size_t operator()(const talvero::VocabularyEntry& entry) const noexcept {
        return std::hash<const void*>{}(&entry);
    }
};
