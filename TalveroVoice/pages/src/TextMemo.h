#pragma once
// Remembers a costly function of a text (its word count, its folded form) by
// the text itself, so a page recomputing over many records pays for each
// distinct text once. Keyed by content, an edited text is simply a new key.
// Texts not asked for during the last few passes are forgotten once they
// outnumber the ones in use (switching between a short and a long range keeps
// both). Main thread only.

#include <cstddef>
#include <string>
#include <unordered_map>

namespace talvero::pages {

template <typename Value, typename Compute>
class TextMemo {
public:
    explicit TextMemo(Compute compute) : compute_(std::move(compute)) {}

    const Value& operator()(const std::string& text) {
        auto found = entries_.find(text);
        if (found == entries_.end()) found = entries_.emplace(text, Entry{compute_(text), 0}).first;
        if (found->second.pass != pass_) {
            found->second.pass = pass_;
            ++used_;
        }
        return found->second.value;
    }

    // Ends a pass; drops what went unused for kKeptPasses passes once the
    // entries are more than twice those used in this pass.
    void endPass() {
        if (entries_.size() > 2 * used_ + 1024) {
            std::erase_if(entries_, [this](const auto& item) { return item.second.pass + kKeptPasses <= pass_; });
        }
        ++pass_;
        used_ = 0;
    }

private:
    static constexpr std::size_t kKeptPasses = 8;
    struct Entry {
        Value value;
        std::size_t pass;
    };
    Compute compute_;
    std::unordered_map<std::string, Entry> entries_;
    std::size_t pass_ = 1;
    std::size_t used_ = 0;
};

}  // namespace talvero::pages
