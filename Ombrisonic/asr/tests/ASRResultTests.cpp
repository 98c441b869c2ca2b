/*
 * Checks the arithmetic, copying and JSON form of the result types. Three builders supply a
 * minimal result, a replacement and a result with each optional set, and most tests change one of
 * them or send it through toJson and fromJson. Absent optionals are left out of the JSON, while
 * missing required keys and malformed values must surface as std::invalid_argument.
 */
#include "ombrisonic/asr/ASRResult.h"
#include "ombrisonic/asr/WordTiming.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ombrisonic {
namespace {

// Sets the four required fields only. The numbers are exact in binary, so a JSON round trip can be
// compared for plain equality.
ASRResult plainResult() {
    ASRResult result;
    result.text = "hello world";
    result.confidence = 0.875f;
    result.duration = 10.0;
    result.processingTime = 0.5;
    return result;
}

RescoringResult replacement() {
    RescoringResult r;
    r.originalWord = "cuber netes";
    r.originalScore = -12.5f;
    r.replacementWord = "Kubernetes";
    r.replacementScore = -3.25f;
    r.shouldReplace = true;
    r.reason = "boosted score wins";
    // Start and end, written to JSON as a two-element array: [2, 4].
    r.wordRange = RescoringResult::Range{2, 4};
    r.tokenRange = RescoringResult::Range{5, 9};
    return r;
}

ASRResult fullResult() {
    ASRResult result = plainResult();
    // A hex escape runs on as long as hex digits follow. It ends here because h is not one; a word
    // starting with a to f would have to go into a separate literal.
    result.tokenTimings = std::vector<TokenTiming>{{"\xE2\x96\x81hello", 42, 0.0, 0.25, 0.5f}, {"s", 7, 0.25, 0.5, 1.0f}};
    ASRPerformanceMetrics metrics;
    metrics.encoderTime = 0.125;
    metrics.rtfx = 20.0f;
    metrics.gpuUtilization = 33.0f;
    result.performanceMetrics = metrics;
    result.ctcDetectedTerms = std::vector<std::string>{"Kubernetes"};
    // Present but empty, which must stay distinct from absent through the round trip.
    result.ctcAppliedTerms = std::vector<std::string>{};
    result.ctcReplacements = std::vector<RescoringResult>{replacement()};
    return result;
}

// Values above 1 mean faster than real time: 10 s of audio in 0.5 s gives 20, and 3 s in 6 s gives
// 0.5.
TEST(ASRResult, RtfxIsDurationOverProcessingTime) {
    const struct {
        double duration;
        double processingTime;
        float expected;
    } cases[] = {{10.0, 0.5, 20.0f}, {3.0, 6.0, 0.5f}};
    for (const auto& c : cases) {
        ASRResult result = plainResult();
        result.duration = c.duration;
        result.processingTime = c.processingTime;
        EXPECT_FLOAT_EQ(result.rtfx(), c.expected);
    }
}

// The division is not guarded. By floating-point rules 10 / 0 is positive infinity and 0 / 0 is
// NaN, so callers that print or average the factor must expect both.
TEST(ASRResult, RtfxOfZeroProcessingTimeIsNotAnError) {
    ASRResult result = plainResult();
    result.processingTime = 0;
    EXPECT_TRUE(std::isinf(result.rtfx()));
    EXPECT_GT(result.rtfx(), 0);
    result.duration = 0;
    EXPECT_TRUE(std::isnan(result.rtfx()));
}

TEST(ASRResult, WithRescoringReplacesTextAndVocabularyFieldsOnly) {
    const ASRResult original = fullResult();
    // Arguments after the text are detected terms, applied terms and replacements. Passing nullopt
    // clears the old applied terms instead of keeping them.
    const ASRResult rescored = original.withRescoring("new text", std::vector<std::string>{"a"}, std::nullopt,
                                                      std::vector<RescoringResult>{});
    EXPECT_EQ(rescored.text, "new text");
    EXPECT_EQ(rescored.ctcDetectedTerms, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(rescored.ctcAppliedTerms.has_value());
    EXPECT_EQ(rescored.ctcReplacements, std::vector<RescoringResult>{});
    EXPECT_EQ(rescored.confidence, original.confidence);
    EXPECT_EQ(rescored.duration, original.duration);
    EXPECT_EQ(rescored.processingTime, original.processingTime);
    EXPECT_EQ(rescored.tokenTimings, original.tokenTimings);
    EXPECT_EQ(rescored.performanceMetrics, original.performanceMetrics);
    // withRescoring works on a copy, so the source keeps its text.
    EXPECT_EQ(original.text, "hello world");
}

// Unset optionals produce no key at all, not a null.
TEST(ASRResult, JsonWithoutOptionalsHasOnlyTheFourKeysAndRoundTrips) {
    const ASRResult result = plainResult();
    const std::string json = result.toJson();
    const auto object = nlohmann::json::parse(json);
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"confidence", "duration", "processingTime", "text"}));
    EXPECT_EQ(ASRResult::fromJson(json), result);
}

TEST(ASRResult, JsonWithEveryFieldRoundTrips) {
    const ASRResult result = fullResult();
    const auto object = nlohmann::json::parse(result.toJson());
    // Four required keys plus five optionals. The empty ctcAppliedTerms still counts because it is
    // set.
    EXPECT_EQ(object.size(), 9u);
    EXPECT_EQ(object.at("tokenTimings").at(0).at("tokenId"), 42);
    EXPECT_EQ(object.at("ctcReplacements").at(0).at("wordRange"), nlohmann::json::array({2, 4}));
    EXPECT_EQ(object.at("performanceMetrics").at("encoderTime"), 0.125);
    EXPECT_EQ(ASRResult::fromJson(result.toJson()), result);
}

TEST(ASRResult, DecodingIgnoresUnknownKeysAndNeedsEveryRequiredOne) {
    const auto complete = nlohmann::json::parse(plainResult().toJson());
    auto extra = complete;
    extra["somethingElse"] = 1;
    EXPECT_EQ(ASRResult::fromJson(extra.dump()), plainResult());
    for (const char* key : {"text", "confidence", "duration", "processingTime"}) {
        auto missing = complete;
        missing.erase(key);
        EXPECT_THROW(ASRResult::fromJson(missing.dump()), std::invalid_argument) << key;
    }
    // A root that is not an object and text cut off midway end in the same exception type. The
    // JSON library's parse error does not derive from std::invalid_argument, so fromJson has to
    // translate it.
    EXPECT_THROW(ASRResult::fromJson("[1, 2]"), std::invalid_argument);
    EXPECT_THROW(ASRResult::fromJson("{\"text\""), std::invalid_argument);
}

TEST(ASRResult, DecodingRejectsMalformedNestedValues) {
    auto object = nlohmann::json::parse(plainResult().toJson());
    // The inner list consists of pairs that start with a string, so the library builds an object
    // from it: one timing without endTime and confidence. An optional list that is present must
    // still be valid.
    object["tokenTimings"] = nlohmann::json::array({{{"token", "a"}, {"tokenId", 1}, {"startTime", 0.0}}});
    EXPECT_THROW(ASRResult::fromJson(object.dump()), std::invalid_argument);
}

TEST(TimingJson, TokenAndWordTimingsUseTheirFieldNamesAndRoundTrip) {
    const TokenTiming token{"\xE2\x96\x81hi", 17, 0.5, 0.75, 0.25f};
    const auto tokenObject = nlohmann::json::parse(token.toJson());
    // Comparing parsed values instead of strings leaves key order and spacing free.
    EXPECT_EQ(tokenObject, nlohmann::json::parse(
                               R"({"token":"▁hi","tokenId":17,"startTime":0.5,"endTime":0.75,"confidence":0.25})"));
    EXPECT_EQ(TokenTiming::fromJson(token.toJson()), token);

    const WordTiming word{"hi", 0.5, 0.75};
    EXPECT_EQ(nlohmann::json::parse(word.toJson()),
              nlohmann::json::parse(R"({"word":"hi","startTime":0.5,"endTime":0.75})"));
    EXPECT_EQ(WordTiming::fromJson(word.toJson()), word);
    EXPECT_THROW(WordTiming::fromJson(R"({"word":"hi","startTime":0.5})"), std::invalid_argument);
    EXPECT_THROW(TokenTiming::fromJson(R"({"token":"a","tokenId":1,"startTime":0,"endTime":1})"),
                 std::invalid_argument);
}

// shouldReplace is not set here, yet it is written as false because it is required. The
// replacement word and score and both ranges are left out.
TEST(RescoringResultJson, AbsentOptionalsWriteFourKeysAndRoundTrip) {
    RescoringResult result;
    result.originalWord = "teh";
    result.originalScore = -1.5f;
    result.reason = "no candidate";
    const auto object = nlohmann::json::parse(result.toJson());
    EXPECT_EQ(object, nlohmann::json::parse(
                          R"({"originalWord":"teh","originalScore":-1.5,"shouldReplace":false,"reason":"no candidate"})"));
    EXPECT_EQ(RescoringResult::fromJson(result.toJson()), result);
    EXPECT_EQ(RescoringResult::fromJson(replacement().toJson()), replacement());
}

// A null optional reads as absent, but a value that is present must have the right shape. A range
// needs exactly two integers, with the start not after the end.
TEST(RescoringResultJson, ReadingRejectsBadInput) {
    const auto good = nlohmann::json::parse(replacement().toJson());
    auto nulls = good;
    nulls["replacementWord"] = nullptr;
    nulls["tokenRange"] = nullptr;
    const auto read = RescoringResult::fromJson(nulls.dump());
    EXPECT_FALSE(read.replacementWord.has_value());
    EXPECT_FALSE(read.tokenRange.has_value());

    const struct {
        const char* name;
        const char* key;
        nlohmann::json value;
    } cases[] = {
        {"reversed range", "wordRange", nlohmann::json::array({4, 2})},
        {"range of one", "wordRange", nlohmann::json::array({4})},
        {"range not integers", "tokenRange", nlohmann::json::array({"a", "b"})},
        {"wrong type", "shouldReplace", "yes"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the valid object, so one fault at a time causes
        // the exception.
        auto bad = good;
        bad[c.key] = c.value;
        EXPECT_THROW(RescoringResult::fromJson(bad.dump()), std::invalid_argument) << c.name;
    }
    for (const char* key : {"originalWord", "originalScore", "shouldReplace", "reason"}) {
        auto missing = good;
        missing.erase(key);
        EXPECT_THROW(RescoringResult::fromJson(missing.dump()), std::invalid_argument) << key;
    }
}

}  // namespace
}  // namespace ombrisonic
