// The engine composes texts with epsilon-free, input-sorted grammars itself
// (LinearComposition, untrimmed). It must return the path the library's
// composition, trimming and epsilon removal give, ties included: checked on a
// grammar made of ties and on every embedded grammar over mixed sentences.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Driver.h"
#include "EmbeddedGrammars.h"
#include "Engine.h"
#include "GrammarBytes.h"
#include "TokenParser.h"

namespace textnorm::fst {
namespace {

using testing::TestFst;

void expectSamePath(const Grammar& grammar, const std::string& text, const std::string& what) {
    EXPECT_EQ(engine::best_path(grammar, text), engine::best_path_by_library(grammar, text))
        << what << " on \"" << text << "\"";
}

// Equal-weight readings everywhere: "a" as x or y, "ab" whole or in two parts
// at the same cost, an output-only arc before a read, a parallel arc, dead ends
// that read "ac", and final states that total the same.
std::unique_ptr<Grammar> tiedGrammar() {
    TestFst fst;
    const auto start = fst.addState(0.0f);
    const auto other = fst.addState(0.0f);
    // Arcs in input-label order, none reading and writing nothing.
    fst.arc(start, 0, 'o', 0.5f, other);
    fst.arc(start, 'a', 'x', 0.5f, start);
    fst.arc(start, 'a', 'y', 0.5f, other);
    fst.arc(start, 'a', 'x', 0.25f, start);  // a parallel copy, cheaper
    const auto whole = fst.path(start, "ab", "W", 0.5f);
    const auto deadEnd = fst.path(start, "ac", "", 0.0f);
    fst.arc(start, 'b', 'b', 0.0f, start);
    fst.states[static_cast<std::size_t>(whole)].final = 0.0f;
    fst.arc(whole, 'a', 'x', 0.5f, start);
    fst.arc(whole, 'b', 'b', 0.0f, start);
    fst.arc(deadEnd, 'z', 'z', 0.0f, deadEnd);
    fst.arc(other, 'a', 'x', 0.5f, start);
    fst.arc(other, 'b', 'b', 0.0f, other);
    return testing::load(fst);
}

TEST(DirectComposition, TiesGoWhereTheLibrarysCompositionSendsThem) {
    auto grammar = tiedGrammar();
    ASSERT_TRUE(engine::composes_directly(*grammar));
    for (const char* text : {"", "a", "ab", "aab", "abab", "ac", "aca", "bbbb", "abba", "aaaa"}) {
        expectSamePath(*grammar, text, "tied grammar");
    }
}

struct Language {
    const LazyGrammar* classify;
    const LazyGrammar* verbalize;
    const LazyGrammar* post;
    std::vector<std::string> texts;
};

std::map<std::string, Language> languages() {
    const std::vector<std::string> shared = {
        "", " ", "12", "(12).", "12B", "A4", "1,234,567", "-3.5", "a b  c", "...", "007 and 1 2 3",
    };
    std::map<std::string, Language> all{
        {"en", {&en::CLASSIFY, &en::VERBALIZE, &en::POST,
                {"I paid $12.50 on 3/14/2024 at 5:30 pm.", "Dr. Smith has 1,200 people, the 2nd item (iv).",
                 "Call 555 0199 about 3.14 km, 50% and 7:30 pm today!", "It costs $25 at noon, ok?",
                 "Chapter XIV lists 21st and 5kg on 12 May 2023."}}},
        {"de", {&de::CLASSIFY, &de::VERBALIZE, nullptr,
                {"Am 5. Januar 2024 um 9:30 Uhr kamen 1.234 Leute.", "Das kostet \u20AC2,50, nicht 5 \u20AC.",
                 "Er lief 5 km in 1 Stunde bei -3,5 \u00B0C.", "Dr. Meier kam am 3. Tag um 14:05.",
                 "Ich habe 21 \u00C4pfel gekauft."}}},
        {"es", {&es::CLASSIFY, &es::VERBALIZE, nullptr, {"Tengo 21 a\u00F1os, no 7."}}},
        {"fr", {&fr::CLASSIFY, &fr::VERBALIZE, nullptr, {"J'ai 80 ans (environ)."}}},
        {"hi", {&hi::CLASSIFY, &hi::VERBALIZE, &hi::POST, {"\u092F\u0939 5 \u0930\u0941\u092A\u092F\u0947 \u0939\u0948\u0964",
                 "Dr. Sharma ne \u20B95 crore diye, 15 january 2024 ko 5:30 par (2.5 kg).",
                 "Phone +91 98765 43210 ya user_1@example.in, 21st aur 1,00,000 log."}}},
        {"it", {&it::CLASSIFY, &it::VERBALIZE, nullptr, {"Ho 23 anni, non 7."}}},
        {"ja", {&ja::CLASSIFY, &ja::VERBALIZE, nullptr, {"\u6708\u66DC\u65E5\u306B12\u4EBA\u304C\u6765\u307E\u3057\u305F\u3002"}}},
        {"zh", {&zh::CLASSIFY, &zh::VERBALIZE, nullptr, {"\u6211\u670912\u4E2A\u82F9\u679C"}}},
    };
    for (auto& [code, language] : all) language.texts.insert(language.texts.end(), shared.begin(), shared.end());
    return all;
}

TEST(DirectComposition, EveryEmbeddedGrammarGivesTheLibrarysPath) {
    for (const auto& [code, language] : languages()) {
        const Grammar& classifier = language.classify->get();
        const Grammar& verbalizer = language.verbalize->get();
        // Every shipped grammar takes the direct route; the library's is several times slower.
        EXPECT_TRUE(engine::composes_directly(classifier)) << code;
        EXPECT_TRUE(engine::composes_directly(verbalizer)) << code;
        if (language.post) {
            EXPECT_TRUE(engine::composes_directly(language.post->get())) << code;
        }
        for (const auto& text : language.texts) {
            expectSamePath(classifier, text, code + " classifier");
            if (language.post) expectSamePath(language.post->get(), text, code + " post-processor");
            auto tokens = engine::apply(classifier, text);
            if (!tokens) continue;
            driver::TokenParser parser(*tokens);
            for (const auto& token : parser.parse_fields()) {
                for (const auto& serialized : driver::serializations(std::vector<driver::Field>{token})) {
                    expectSamePath(verbalizer, serialized, code + " verbalizer");
                }
            }
        }
    }
}

}  // namespace
}  // namespace textnorm::fst
