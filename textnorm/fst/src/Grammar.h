#pragma once
// A loaded grammar: one weighted transducer over byte labels (0 is epsilon,
// 1..255 one byte of UTF-8). Immutable once loaded; shared read-only by all threads.

#include <cstddef>
#include <memory>

namespace textnorm::fst {

class Grammar {
public:
    struct Impl;  // holds the OpenFst transducer; defined in GrammarImpl.h

    explicit Grammar(std::unique_ptr<Impl> impl);
    ~Grammar();
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;

    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Decompresses one gzip member holding a transducer in the OpenFst "vector"
// binary layout and loads it. A damaged member stops the process: the grammars
// are part of the program image, so a failure here means a broken build.
std::unique_ptr<Grammar> load_grammar(const unsigned char* gzip_member, std::size_t size);

}  // namespace textnorm::fst
