#pragma once
// The 18 grammars carried in the program image, each loaded on its first read.

#include <cstddef>
#include <mutex>
#include <span>

#include "Grammar.h"

namespace textnorm::fst {

// One embedded gzip member and the grammar loaded from it. Thread-safe: the first
// readers wait for the single load; afterwards reads take no lock.
class LazyGrammar {
public:
    constexpr LazyGrammar(const unsigned char* begin, const unsigned char* end) : begin_(begin), end_(end) {}
    LazyGrammar(const LazyGrammar&) = delete;
    LazyGrammar& operator=(const LazyGrammar&) = delete;

    // Loads on first use; a damaged member stops the process.
    const Grammar& get() const;

    std::span<const unsigned char> bytes() const {
        return {begin_, static_cast<std::size_t>(end_ - begin_)};
    }

private:
    const unsigned char* begin_;
    const unsigned char* end_;
    mutable std::once_flag once_;
    // Never freed: grammars live until the process ends, also for threads still running at exit.
    mutable const Grammar* grammar_ = nullptr;
};

namespace de {
extern const LazyGrammar CLASSIFY;
extern const LazyGrammar VERBALIZE;
}  // namespace de
namespace en {
extern const LazyGrammar CLASSIFY;
extern const LazyGrammar VERBALIZE;
extern const LazyGrammar POST;
}  // namespace en
namespace es {
extern const LazyGrammar CLASSIFY;
extern const LazyGrammar VERBALIZE;
}  // namespace es
namespace fr {
extern const LazyGrammar CLASSIFY;
extern const LazyGrammar VERBALIZE;
}  // namespace fr
namespace hi {
extern const LazyGrammar CLASSIFY;
extern const LazyGrammar VERBALIZE;
extern const LazyGrammar POST;
}  // namespace hi
namespace it {
extern const LazyGrammar CLASSIFY;
extern const LazyGrammar VERBALIZE;
}  // namespace it
namespace ja {
extern const LazyGrammar CLASSIFY;
extern const LazyGrammar VERBALIZE;
}  // namespace ja
namespace zh {
extern const LazyGrammar CLASSIFY;
extern const LazyGrammar VERBALIZE;
}  // namespace zh

}  // namespace textnorm::fst
