/*
 * Checks a scorer that picks one of 2 to 32 text options for a context. Encoding turns bytes into
 * fixed-size id rows with a mask, the model returns one logit and one probability per row, and
 * selection checks those outputs before choosing. The static encode and select steps are tested
 * without a model, and score then runs the whole path on fixture models. Failures are compared by
 * their message or detail text.
 */
#include "ombrisonic/aux/VornaFormsManager.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ombrisonic::VornaFormsError;
using ombrisonic::VornaFormsManager;

std::string vornaFixture(const std::string& name) { return tvtest::fixturePath("aux/vorna/" + name).string(); }

// Runs the call and returns a copy of the error it throws, so that one expression can check it.
// Other exception types pass through and fail the test. If nothing is thrown, the failure is
// recorded and an error is returned only because the function needs a value.
template <typename F>
VornaFormsError vornaErrorOf(F&& call) {
    try {
        call();
    } catch (const VornaFormsError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a VornaFormsError";
    return VornaFormsError::emptyContext();
}

TEST(VornaFormsEncoding, RefusesInOrderAndNamesThePosition) {
    const std::vector<std::string> one{"a"};
    // Both arguments are bad here, an empty context and a single option, which shows that the
    // context is checked first.
    EXPECT_STREQ(vornaErrorOf([&] { VornaFormsManager::encode("", one); }).what(), "VORNA-FORMS requires a nonempty context.");
    EXPECT_STREQ(vornaErrorOf([&] { VornaFormsManager::encode("x", one); }).what(),
                 "VORNA-FORMS requires 2\u201332 options; received 1.");
    EXPECT_EQ(vornaErrorOf([&] { VornaFormsManager::encode("x", std::vector<std::string>(33, "o")); }).detail(), "33");
    EXPECT_STREQ(vornaErrorOf([&] { VornaFormsManager::encode("x", {"a", "", "c"}); }).what(),
                 "VORNA-FORMS option 1 is empty.");
}

TEST(VornaFormsEncoding, BytesBecomeIdsAndLongTextsAreCut) {
    // An id is the byte value plus one, leaving 0 for padding. The two bytes 195 and 169 become
    // 196 and 170, and the other 222 of the 224 places stay 0.
    const auto accent = VornaFormsManager::encode("\xC3\xA9", {"a", "b"});
    EXPECT_EQ(accent.contextIds[0], 196);
    EXPECT_EQ(accent.contextIds[1], 170);
    EXPECT_EQ(std::count(accent.contextIds.begin(), accent.contextIds.end(), 0), 222);
    // Options lie in one flat array with 96 places each, so option 1 starts at index 96.
    EXPECT_EQ(accent.optionIds[96], 'b' + 1);
    EXPECT_EQ(accent.optionMask[1], 1);
    EXPECT_EQ(accent.optionMask[2], 0);

    struct Case {
        std::size_t contextBytes;
        std::size_t optionBytes;
        bool contextCut;
        bool optionCut;
    };
    // The first case fills both limits exactly and must not count as cut; the second is one byte
    // over each.
    for (const auto& c : {Case{224, 96, false, false}, Case{225, 97, true, true}}) {
        const auto encoding = VornaFormsManager::encode(std::string(c.contextBytes, 'x'), {"a", std::string(c.optionBytes, 'o')});
        EXPECT_EQ(encoding.contextWasTruncated, c.contextCut);
        EXPECT_EQ(encoding.truncatedOptionIndices, c.optionCut ? std::vector<std::int64_t>{1} : std::vector<std::int64_t>{});
        EXPECT_EQ(encoding.contextIds[223], 'x' + 1);
        EXPECT_EQ(encoding.optionIds[96 + 95], 'o' + 1);
        // Row 2 must stay empty: the 97th byte of option 1 is dropped and must not spill into the
        // next row.
        EXPECT_EQ(encoding.optionIds[2 * 96], 0);
    }
}

TEST(VornaFormsSelection, SoftmaxOverLiveRowsAndOutputChecks) {
    std::vector<float> logits(32, 0.0F);
    std::vector<float> probabilities(32, 0.0F);
    probabilities[0] = probabilities[1] = 0.5F;
    // Equal logits give 0.5 each over the two live rows, and the tie goes to the lower index. Had
    // all 32 rows taken part, each would get 1/32.
    const auto even = VornaFormsManager::select(logits, probabilities, 2);
    EXPECT_EQ(even.selectedIndex, 0);
    EXPECT_EQ(even.probabilities, (std::vector<float>{0.5F, 0.5F}));

    auto padded = probabilities;
    padded[5] = 0.1F;
    EXPECT_EQ(vornaErrorOf([&] { VornaFormsManager::select(logits, padded, 2); }).detail(),
              "Padded options received probability mass");
    auto infinite = logits;
    // Row 31 is padding when only two options are live, yet a nonfinite value there is still
    // refused.
    infinite[31] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(vornaErrorOf([&] { VornaFormsManager::select(infinite, probabilities, 2); }).detail(),
              "Model outputs contain a nonfinite value");
    auto above = probabilities;
    above[0] = 1.5F;
    EXPECT_EQ(vornaErrorOf([&] { VornaFormsManager::select(logits, above, 2); }).detail(),
              "Probabilities must be between zero and one");
    EXPECT_EQ(vornaErrorOf([&] { VornaFormsManager::select({1.0F}, probabilities, 2); }).detail(), "Unexpected output size");
}

TEST(VornaFormsManager, PicksTheOptionSharingMostOfTheContextsStart) {
    // The fixture's logit is the number of leading characters an option shares with the context.
    // This location is a file URL; the next test also loads from a plain path.
    const auto manager = VornaFormsManager::loadFrom("file://" + vornaFixture("vorna_forms_fp16_options32.mlmodelc"));
    const auto result = manager->score("schedule a meeting", {"send an email", "schedule a call", "sch"});
    EXPECT_EQ(result.selectedIndex, 1);
    EXPECT_EQ(result.selectedOption, "schedule a call");
    // Results are trimmed to the three real options, without the padding rows.
    ASSERT_EQ(result.logits.size(), 3U);
    EXPECT_FLOAT_EQ(result.logits[1], 11.0F);  // "schedule a " and nothing after
    EXPECT_FLOAT_EQ(result.logits[2], 3.0F);
    EXPECT_NEAR(result.rawProbabilities[1], result.probabilities[1], 1e-5);
}

TEST(VornaFormsManager, BrokenModelsAndLocationsAreRefused) {
    struct Case {
        std::string location;
        std::string detail;
    };
    for (const auto& c : {Case{vornaFixture("vorna_extra_input.mlmodelc"), "Unexpected input names"},
                          Case{vornaFixture("vorna_f16.mlmodelc"), "Unexpected shape or type for probabilities"},
                          Case{vornaFixture("vorna_forms_fp16_options32.mlmodel"), "Expected a .mlpackage or .mlmodelc URL"},
                          Case{"https://example.invalid/model.mlmodelc", "A local file URL is required"}}) {
        EXPECT_EQ(vornaErrorOf([&] { VornaFormsManager::loadFrom(c.location); }).detail(), c.detail) << c.location;
    }
    // This model loads normally, since its fault lies in the values it returns and shows only when
    // score checks them.
    const auto padded = VornaFormsManager::loadFrom(vornaFixture("vorna_padded_mass.mlpackage"));
    EXPECT_EQ(vornaErrorOf([&] { padded->score("abc", {"abc", "xyz"}); }).detail(), "Padded options received probability mass");
}

}  // namespace
