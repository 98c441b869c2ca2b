/*
 * Looks up symbols in the real C maths library: one test calls the function behind the address,
 * the other compares the exception text for a library that cannot be opened and for a missing
 * symbol.
 */
#include "platform/loader/SharedLibrary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Cosine = double (*)(double);

TEST(SharedLibrary, FindsASymbolOfALibraryItOpens) {
    // The address comes back untyped, so Cosine must match the C signature of cos for the call
    // below.
    const auto cosine = reinterpret_cast<Cosine>(platform::sharedLibrarySymbol("libm.so.6", "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    // A second lookup finds the same library again.
    EXPECT_EQ(reinterpret_cast<Cosine>(platform::sharedLibrarySymbol("libm.so.6", "cos")), cosine);
}

TEST(SharedLibrary, NamesTheLibraryAndTheSymbolItCannotFind) {
    struct Case {
        const char* path;
        const char* symbol;
        std::string expectedStart;
    };
    const Case cases[] = {
        {"/nonexistent/libmissing.so", "anything", "Cannot load the library /nonexistent/libmissing.so: "},
        {"libm.so.6", "no_such_symbol_here", "The library libm.so.6 has no symbol no_such_symbol_here: "},
    };
    for (const auto& c : cases) {
        try {
            platform::sharedLibrarySymbol(c.path, c.symbol);
            ADD_FAILURE() << c.path << " " << c.symbol << " did not throw";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // Searching from position 0 can match only at the start; the loader's own wording
            // follows and is checked only for being there.
            EXPECT_EQ(message.rfind(c.expectedStart, 0), 0u) << message;
            EXPECT_GT(message.size(), c.expectedStart.size()) << "the loader's reason is missing";
        }
    }
}

}  // namespace
