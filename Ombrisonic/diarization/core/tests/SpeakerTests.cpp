/*
 * Checks a single speaker's embedding, history, merging, identity and JSON form, along with the
 * vector and assignment helpers. New vectors are normalised and put in the raw history, and the
 * main embedding is worked out from that history, so the cases follow a vector from input to mean.
 * The history is limited to 50 entries by both adding and merging. Decoding, by contrast, restores
 * fields as stored.
 */
#include "ombrisonic/diarization/Speaker.h"
#include "ombrisonic/diarization/VectorMath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace {

using ombrisonic::Date;
using ombrisonic::RawEmbedding;
using ombrisonic::SendableSpeaker;
using ombrisonic::Speaker;

float norm(const std::vector<float>& v) {
    float s = 0;
    for (float x : v) s += x * x;
    return std::sqrt(s);
}

// Normalises the values as stored history entries are, and takes the time as a plain number so
// that merge tests can control the age order.
RawEmbedding entry(const std::string& id, std::vector<float> values, double at) {
    return RawEmbedding{id, ombrisonic::l2Normalize(values), Date{at}};
}

TEST(L2Normalize, UnitLengthZerosAndEmpty) {
    const std::vector<float> a{3, 4};
    EXPECT_EQ(ombrisonic::l2Normalize(a), (std::vector<float>{0.6F, 0.8F}));
    // A zero vector has no direction, so it comes back unchanged instead of being divided by its
    // zero length.
    EXPECT_EQ(ombrisonic::l2Normalize(std::vector<float>{0, 0}), (std::vector<float>{0, 0}));
    EXPECT_TRUE(ombrisonic::l2Normalize({}).empty());
    // The input is left alone; only the returned copy is scaled.
    EXPECT_EQ(a[0], 3.0F);
}

TEST(Speaker, NewSpeakerDefaults) {
    const Speaker speaker;
    // 36 characters is the length of a UUID in text form. The name falls back to the id when none
    // is given.
    EXPECT_EQ(speaker.id().size(), 36U);
    EXPECT_EQ(speaker.name, speaker.id());
    EXPECT_EQ(speaker.updateCount, 1);
    EXPECT_TRUE(speaker.rawEmbeddings.empty());
    EXPECT_EQ(speaker.createdAt, speaker.updatedAt);
    const Speaker seeded("3", std::nullopt, std::vector<float>{0, 2});
    EXPECT_EQ(seeded.name, "3");
    EXPECT_EQ(seeded.currentEmbedding, (std::vector<float>{0, 1}));
}

TEST(Speaker, WeakEmbeddingsChangeNothing) {
    Speaker speaker("1", "One", std::vector<float>{1, 0}, 2.0F);
    // Comparing the whole JSON text catches a change in any stored field, including the update
    // time and duration.
    const auto before = speaker.toJSON();
    speaker.updateMainEmbedding(3.0F, std::vector<float>{0, 0}, "S", 0.5F);
    // The limit applies to the sum of squares and not to the length: 0.0036 + 0.0064 = 0.01, while
    // the length is 0.1. A vector exactly on the limit is refused.
    speaker.updateMainEmbedding(3.0F, std::vector<float>{0.06F, 0.08F}, "S", 0.5F);  // exactly 0.01
    speaker.addRawEmbedding(RawEmbedding{"S", {0.06F, 0.08F}, Date{}});
    EXPECT_EQ(speaker.toJSON(), before);
}

TEST(Speaker, UpdateBlendsOverTheRecomputedEmbedding) {
    Speaker speaker("1", "One", std::vector<float>{1, 0}, 2.0F);
    // The starting embedding [1, 0] isn't part of the raw history, so the mean is taken over the
    // new entry alone and the old direction disappears entirely.
    speaker.updateMainEmbedding(3.0F, std::vector<float>{0, 5}, "S1", 0.5F);
    // The history mean is [0, 1]; blending [0, 1] with it leaves [0, 1].
    EXPECT_NEAR(speaker.currentEmbedding[0], 0.0F, 1e-6);
    EXPECT_NEAR(speaker.currentEmbedding[1], 1.0F, 1e-6);
    EXPECT_FLOAT_EQ(speaker.duration, 5.0F);
    EXPECT_EQ(speaker.updateCount, 2);
    ASSERT_EQ(speaker.rawEmbeddings.size(), 1U);
    EXPECT_NEAR(norm(speaker.rawEmbeddings[0].embedding), 1.0F, 1e-6);

    // The counter stops at its maximum, since adding one to it would be signed overflow.
    speaker.updateCount = std::numeric_limits<std::int64_t>::max();
    speaker.updateMainEmbedding(1.0F, std::vector<float>{1, 0}, "S2", 0.5F);
    EXPECT_EQ(speaker.updateCount, std::numeric_limits<std::int64_t>::max());
}

TEST(Speaker, HistoryKeepsFiftyAndSkipsOddSizes) {
    Speaker speaker("1");
    for (int i = 0; i < 50; ++i) speaker.addRawEmbedding(entry("S" + std::to_string(i), {1, 0}, i));
    // The 51st entry pushes out the oldest, so S0 goes and S1 becomes the front.
    speaker.addRawEmbedding(entry("new", {0, 1}, 60));
    ASSERT_EQ(speaker.rawEmbeddings.size(), 50U);
    EXPECT_EQ(speaker.rawEmbeddings.front().segmentId, "S1");
    EXPECT_EQ(speaker.rawEmbeddings.back().segmentId, "new");

    Speaker odd("2");
    // The mean needs vectors of one size, and the first entry sets it. The two later entries have
    // another size and are left out, even though they are the majority.
    odd.addRawEmbedding(entry("a", {1, 0, 0}, 0));
    odd.addRawEmbedding(entry("b", {0, 1}, 1));
    odd.addRawEmbedding(entry("c", {0, 1}, 2));
    EXPECT_EQ(odd.currentEmbedding, (std::vector<float>{1, 0, 0}));  // the first entry's size wins

    Speaker single("3", std::nullopt, std::vector<float>{1, 0});
    single.addRawEmbedding(entry("only", {0, 1}, 0));
    const auto kept = single.currentEmbedding;
    EXPECT_EQ(single.removeRawEmbedding("only")->segmentId, "only");
    // Removing the last entry leaves nothing to average, so the embedding is kept.
    EXPECT_EQ(single.currentEmbedding, kept);
    EXPECT_FALSE(single.removeRawEmbedding("unknown"));
}

TEST(Speaker, MergeKeepsTheNewestFifty) {
    Speaker a("1", "A", std::vector<float>{1, 0}, 1.0F);
    Speaker b("2", "B", std::vector<float>{0, 1}, 2.0F);
    for (int i = 0; i < 30; ++i) {
        // Writing to rawEmbeddings directly bypasses the recomputing in addRawEmbedding. The times
        // interleave, with a at even and b at odd values from 0 to 59.
        a.rawEmbeddings.push_back(entry("a" + std::to_string(i), {1, 0}, 2 * i));
        b.rawEmbeddings.push_back(entry("b" + std::to_string(i), {0, 1}, 2 * i + 1));
    }
    b.updateCount = 4;
    a.mergeWith(b, std::string("Both"));
    ASSERT_EQ(a.rawEmbeddings.size(), 50U);
    // Of 60 entries the newest 50 remain, sorted newest first: times 59 (b29) down to 10 (a5).
    EXPECT_EQ(a.rawEmbeddings.front().segmentId, "b29");
    EXPECT_EQ(a.rawEmbeddings.back().segmentId, "a5");
    EXPECT_EQ(a.name, "Both");
    EXPECT_FLOAT_EQ(a.duration, 3.0F);
    // Update counts add up like durations do: 1 + 4 = 5.
    EXPECT_EQ(a.updateCount, 5);
    EXPECT_EQ(a.id(), "1");

    Speaker c("3");
    Speaker d("4");
    for (int i = 0; i < 20; ++i) {
        c.rawEmbeddings.push_back(entry("c" + std::to_string(i), {1, 0}, 100 - i));
        d.rawEmbeddings.push_back(entry("d" + std::to_string(i), {1, 0}, i));
    }
    // Together they have 40 entries, which fits the limit, so no sorting takes place. Sorted
    // newest first, index 20 would hold d19 instead of d0.
    c.mergeWith(d);
    ASSERT_EQ(c.rawEmbeddings.size(), 40U);
    EXPECT_EQ(c.rawEmbeddings[20].segmentId, "d0");  // concatenation order kept
}

TEST(SendableSpeaker, DecimalIdsAndHashedOthers) {
    // An empty `expected` marks an id that isn't a plain decimal number and so gets a hashed one.
    struct Case {
        const char* id;
        std::optional<std::int64_t> expected;
    };
    // One leading sign is accepted, and after it the whole text must be digits. The long run of
    // nines is all digits but exceeds the 64-bit range, so it is hashed too.
    for (const auto& c : {Case{"7", 7}, Case{"+7", 7}, Case{"-7", -7}, Case{"7a", std::nullopt}, Case{"+", std::nullopt},
                          Case{" 7", std::nullopt}, Case{"+-7", std::nullopt},
                          Case{"99999999999999999999", std::nullopt}, Case{"", std::nullopt}}) {
        const SendableSpeaker snapshot(Speaker(std::string(c.id), std::string("n")));
        if (c.expected) {
            EXPECT_EQ(snapshot.id, *c.expected) << c.id;
        } else {
            EXPECT_GE(snapshot.id, 0) << c.id;
            // The second speaker has a different name, so equal results show that the number
            // depends only on the id text and is repeatable.
            EXPECT_EQ(snapshot.id, SendableSpeaker(Speaker(std::string(c.id))).id) << c.id;
        }
    }
    const SendableSpeaker unnamed(7, "", 0, {}, Date{}, Date{});
    EXPECT_EQ(unnamed.label(), "Speaker #7");
    EXPECT_EQ(SendableSpeaker(7, "Ada", 0, {}, Date{}, Date{}).label(), "Ada");
}

TEST(Speaker, EqualityAndHashing) {
    const Speaker a("5", std::nullopt, std::vector<float>{1, 0});
    const Speaker b("5", std::nullopt, std::vector<float>{0, 1});
    // The embeddings differ, yet the speakers are equal: equality doesn't look at the voice data.
    // Equal speakers must then also hash alike, or unordered containers would treat them as two.
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Speaker>{}(a), std::hash<Speaker>{}(b));
    const SendableSpeaker x(1, "x", 0, {}, Date{}, Date{});
    const SendableSpeaker y(1, "y", 0, {}, Date{}, Date{});
    // For SendableSpeaker the name does count in equality. The hash may still coincide, as unequal
    // values are allowed to share one.
    EXPECT_NE(x, y);
    EXPECT_EQ(std::hash<SendableSpeaker>{}(x), std::hash<SendableSpeaker>{}(y));
}

TEST(Speaker, StoredFormRoundTrip) {
    Speaker speaker("12", "Twelve", std::vector<float>{0.1F, 0.2F}, 1.5F, Date{100.25}, Date{200.5}, true);
    speaker.rawEmbeddings.push_back(entry("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", {3, 4}, 150.0));
    speaker.updateCount = 9;
    const auto text = speaker.toJSON();
    // ordered_json keeps the keys in the order of the text; plain json would sort them and hide a
    // changed order.
    const auto json = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "currentEmbedding", "duration", "createdAt", "updatedAt",
                                              "updateCount", "rawEmbeddings", "isPermanent"}));
    // Floats are written in their short form, 0.6 rather than the longer digits a conversion to
    // double would show.
    EXPECT_NE(text.find("\"embedding\":[0.6,0.8]"), std::string::npos) << text;

    const auto back = Speaker::fromJSON(text);
    EXPECT_EQ(back.id(), "12");
    EXPECT_EQ(back.name, "Twelve");
    EXPECT_EQ(back.currentEmbedding, speaker.currentEmbedding);
    EXPECT_EQ(back.duration, 1.5F);
    EXPECT_EQ(back.createdAt, Date{100.25});
    EXPECT_EQ(back.updatedAt, Date{200.5});
    EXPECT_EQ(back.updateCount, 9);
    ASSERT_EQ(back.rawEmbeddings.size(), 1U);
    EXPECT_EQ(back.rawEmbeddings[0].embedding, speaker.rawEmbeddings[0].embedding);
    EXPECT_TRUE(back.isPermanent);
    // Encoding the decoded speaker gives the same text, so repeated saving and loading doesn't
    // drift.
    EXPECT_EQ(back.toJSON(), text);
}

TEST(Speaker, DecodingNeedsEveryKeyOfTheRightKind) {
    auto json = nlohmann::json::parse(Speaker("1").toJSON());
    // Unknown keys are ignored, while a missing key or a wrong type below is an error.
    json["extra"] = 1;
    EXPECT_NO_THROW(Speaker::fromJSON(json.dump()));
    auto missing = json;
    missing.erase("isPermanent");
    EXPECT_THROW(Speaker::fromJSON(missing.dump()), nlohmann::json::exception);
    auto wrong = json;
    wrong["updateCount"] = "many";
    EXPECT_THROW(Speaker::fromJSON(wrong.dump()), nlohmann::json::exception);
    // Decoding restores what is stored: no normalisation.
    json["currentEmbedding"] = {3, 4};
    EXPECT_EQ(Speaker::fromJSON(json.dump()).currentEmbedding, (std::vector<float>{3, 4}));
}

TEST(HungarianAssignment, SmallCases) {
    using ombrisonic::hungarianAssignment;
    EXPECT_EQ(hungarianAssignment(std::vector<std::int64_t>{3}, 1), (std::vector<std::int64_t>{0}));
    // The assignment minimises cost: taking the two 1s gives 2, against 10 on the diagonal.
    EXPECT_EQ(hungarianAssignment(std::vector<std::int64_t>{5, 1, 1, 5}, 2), (std::vector<std::int64_t>{1, 0}));
    // When all costs are equal the result is the identity, so ties come out predictably.
    EXPECT_EQ(hungarianAssignment(std::vector<std::int64_t>(9, 4), 3), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_TRUE(hungarianAssignment({}, 0).empty());
    // The chosen cells cost 1 + 2 + 2 = 5; the plain diagonal would cost 4 + 0 + 2 = 6.
    EXPECT_EQ(hungarianAssignment(std::vector<std::int64_t>{4, 1, 3, 2, 0, 5, 3, 2, 2}, 3),
              (std::vector<std::int64_t>{1, 0, 2}));
    // A size of 2 needs exactly 4 values.
    EXPECT_THROW(hungarianAssignment(std::vector<std::int64_t>{1, 2, 3}, 2), std::invalid_argument);
    // An entry this large is refused even at size 1, where there is only one possible assignment.
    EXPECT_THROW(hungarianAssignment(std::vector<std::int64_t>{std::int64_t{1} << 60}, 1), std::invalid_argument);
}

}  // namespace
