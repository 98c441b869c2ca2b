#pragma once
// Checks the aligned spans of one normalized text against a table of
// (input, output, class) rows, and that each span's offsets cut its input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/fst/Normalize.h"

namespace textnorm::fst::spanchecks {

struct ExpectedSpan {
    const char* input;
    const char* output;
    const char* kind;
};

inline void expectSpans(const std::string& input, const AlignedResult& aligned, const std::vector<ExpectedSpan>& expected) {
    std::string got;
    for (const AlignedSpan& span : aligned.spans) got += "[" + span.input + "|" + span.output + "]";
    ASSERT_EQ(aligned.spans.size(), expected.size()) << got;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const AlignedSpan& span = aligned.spans[k];
        EXPECT_EQ(span.input, expected[k].input) << k;
        EXPECT_EQ(input.substr(span.start, span.end - span.start), span.input) << k;
        EXPECT_EQ(span.output, expected[k].output) << k;
        EXPECT_EQ(span.span_class.name(), expected[k].kind) << k;
    }
}

}  // namespace textnorm::fst::spanchecks
