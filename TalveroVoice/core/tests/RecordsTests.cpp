/*
 * Checks the transcript and vocabulary records, the source enumeration they are tagged with, and
 * the text form of their identifiers. Record fields are observable properties: tests read them
 * with get(), assign to them directly, and watch some of them through observe(). Derived answers
 * such as source(), isEdited() and hasReplacement() are asked again after an assignment, which
 * shows that they follow the current field values. Two records can hold identical values, id
 * included, and still be unequal, because equality and hashing go by object.
 */
#include "talvero/TranscriptRecord.h"
#include "talvero/VocabularyEntry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>
#include <vector>

namespace {

using talvero::TranscriptRecord;
using talvero::TranscriptSource;
using talvero::VocabularyEntry;

// The defaults make raw and final text equal, so a record starts out unedited unless a test passes
// two different texts.
TranscriptRecord makeRecord(const std::string& raw = "hello", const std::string& text = "hello") {
    return TranscriptRecord(raw, text, 2.5, "auto", "parakeet-v3", TranscriptSource::live);
}

TEST(TranscriptSourceTest, CasesRawValuesTitlesAndSymbols) {
    struct Row {
        TranscriptSource source;
        const char* raw;
        const char* title;
        const char* symbol;
    };
    const std::vector<Row> rows{{TranscriptSource::dictation, "dictation", "Dictation", "mic.fill"},
                                {TranscriptSource::live, "live", "Live", "waveform"},
                                {TranscriptSource::note, "note", "Note", "note.text"},
                                {TranscriptSource::file, "file", "File", "waveform.badge.plus"}};
    // The size check has to stop the test on failure, because the loop indexes the library's list
    // by the table's length.
    ASSERT_EQ(talvero::allTranscriptSources().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(talvero::allTranscriptSources()[i], rows[i].source);
        EXPECT_EQ(talvero::rawValue(rows[i].source), rows[i].raw);
        EXPECT_EQ(talvero::title(rows[i].source), rows[i].title);
        EXPECT_EQ(talvero::symbol(rows[i].source), rows[i].symbol);
        EXPECT_EQ(talvero::transcriptSourceFromRawValue(rows[i].raw), rows[i].source);
        EXPECT_EQ(nlohmann::json(rows[i].source), rows[i].raw);
        EXPECT_EQ(nlohmann::json(rows[i].raw).get<TranscriptSource>(), rows[i].source);
    }
    // Lookup by raw value is case-sensitive and returns an empty optional, while JSON decoding
    // throws, both for an unknown name and for a value that is not a string.
    EXPECT_FALSE(talvero::transcriptSourceFromRawValue("Live"));
    EXPECT_THROW(nlohmann::json("podcast").get<TranscriptSource>(), talvero::DecodingError);
    EXPECT_THROW(nlohmann::json(3).get<TranscriptSource>(), talvero::DecodingError);
}

TEST(TranscriptRecordTest, NewRecordDefaults) {
    // Taken before construction, so that createdAt can only be equal or later.
    const auto before = TranscriptRecord::Clock::now();
    TranscriptRecord record("raw", "clean", 1.5, "de", "model", TranscriptSource::note);
    EXPECT_EQ(record.sourceRaw.get(), "note");
    EXPECT_EQ(record.source(), TranscriptSource::note);
    EXPECT_FALSE(record.isFavorite.get());
    EXPECT_FALSE(record.appName.get());
    EXPECT_FALSE(record.notes.get());
    EXPECT_GE(record.createdAt.get(), before);
    EXPECT_DOUBLE_EQ(record.duration.get(), 1.5);

    TranscriptRecord withApp("a", "a", 1, "en", "m", TranscriptSource::file, "Editor", "see later");
    EXPECT_EQ(withApp.appName.get(), "Editor");
    EXPECT_EQ(withApp.notes.get(), "see later");
    EXPECT_NE(withApp.id.get(), record.id.get());
}

// The stored source is free text, so a record may carry a name this code doesn't know. Reading it
// through source() then yields dictation, whereas decoding "podcast" as a TranscriptSource throws.
// "Note" falls back too, since case matters.
TEST(TranscriptRecordTest, SourceFallsBackToDictation) {
    auto record = makeRecord();
    for (const char* raw : {"", "podcast", "Note"}) {
        record.sourceRaw = raw;
        EXPECT_EQ(record.source(), TranscriptSource::dictation) << raw;
    }
    record.sourceRaw = "note";
    EXPECT_EQ(record.source(), TranscriptSource::note);
}

// Being edited is worked out by comparing text with rawText, not remembered: putting the raw text
// back clears it.
TEST(TranscriptRecordTest, EditedFollowsTextAndCanonicalEquivalence) {
    auto record = makeRecord("caf\u00e9", "caf\u00e9");
    EXPECT_FALSE(record.isEdited());
    record.text = "cafe";
    EXPECT_TRUE(record.isEdited());
    // An e followed by U+0301 differs in code points from the single U+00E9 but is canonically
    // equivalent to it, so a plain byte comparison would wrongly report an edit here.
    record.text = "cafe\u0301";  // decomposed: the same text
    EXPECT_FALSE(record.isEdited());
    record.text = record.rawText.get();
    EXPECT_FALSE(record.isEdited());
}

TEST(TranscriptRecordTest, IdentityEqualityAndPerPropertyChangeSignals) {
    auto first = makeRecord();
    auto second = TranscriptRecord(first.values());
    EXPECT_EQ(first, first);
    EXPECT_FALSE(first == second);  // same values, another object
    EXPECT_EQ(second.id.get(), first.id.get());
    // Equal ids must not lead to equal hashes: the set keeps two entries only if the two objects
    // hash differently.
    std::unordered_set<std::size_t> hashes{std::hash<TranscriptRecord>{}(first), std::hash<TranscriptRecord>{}(second)};
    EXPECT_EQ(hashes.size(), 2U);

    // The observers below capture these two locals by reference, so they are declared first and
    // outlive the handles, which are destroyed in reverse order.
    std::vector<std::string> texts;
    int favourites = 0;
    auto onText = first.text.observe([&](const std::string& value) { texts.push_back(value); });
    auto onFavourite = first.isFavorite.observe([&](const bool&) { ++favourites; });
    first.text = "hello";  // unchanged: no notice
    first.text = "edited";
    first.isFavorite = true;
    // A single entry proves two things: assigning the same value sends no notice, and the change
    // to isFavorite doesn't reach the text observer.
    EXPECT_EQ(texts, std::vector<std::string>{"edited"});
    EXPECT_EQ(favourites, 1);
}

TEST(VocabularyEntryTest, NewEntryAndReplacementPresence) {
    VocabularyEntry entry("talvero", "");
    EXPECT_TRUE(entry.isEnabled.get());
    // Same word and replacement, yet a new id for each constructed entry.
    EXPECT_NE(entry.id.get(), VocabularyEntry("talvero", "").id.get());
    // A replacement counts only if something other than whitespace is in it. U+3000, the
    // ideographic space, is included because trimming ASCII blanks alone would leave it behind.
    const std::vector<std::pair<std::string, bool>> table{
        {"", false}, {" \t\n ", false}, {"\u3000", false}, {"  X  ", true}, {"Talvero", true}};
    for (const auto& [replacement, expected] : table) {
        entry.replacement = replacement;
        EXPECT_EQ(entry.hasReplacement(), expected) << replacement;
    }
}

TEST(UuidTest, TextRoundTrip) {
    const auto id = talvero::Uuid::random();
    const auto text = id.uuidString();
    // The 32 hex digits plus 4 hyphens make 36 characters. The version digit opens the third
    // group, at index 8 + 1 + 4 + 1 = 14, so the length must be confirmed before indexing.
    ASSERT_EQ(text.size(), 36U);
    EXPECT_EQ(text[14], '4');  // version 4
    EXPECT_EQ(talvero::Uuid::fromString(text), id);
    std::string lower = text;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(talvero::Uuid::fromString(lower), id);
    EXPECT_FALSE(talvero::Uuid::fromString("not-a-uuid"));
    // One extra character makes the text invalid; a valid 36-character prefix is not enough.
    EXPECT_FALSE(talvero::Uuid::fromString(text + "0"));
}

}  // namespace
