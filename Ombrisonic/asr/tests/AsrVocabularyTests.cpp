/*
 * Both vocabulary readers, the batch one in AsrModels and the per-family one in
 * ParakeetLanguageModels, are run against files written into a scratch folder. One shared table of
 * JSON texts drives both, which holds them to the same accepted layouts while their log lines and
 * error texts are checked apart. The tests put the input in place, call the reader, then look at
 * the returned map, the captured log or the thrown AsrModelsError. Further tests cover malformed
 * JSON, missing files and the folder from which the batch loader picks its file.
 */
#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/ParakeetLanguageModels.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;

// The parent folders come first because an ofstream does not create them and would fail without an
// exception. Binary mode keeps the bytes as given, and the temporary stream closes at the end of
// its statement, so a reader called next sees the whole text. An existing file is truncated, which
// lets the loops below reuse one path.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

struct FormatCase {
    const char* json;
    std::optional<AsrVocabulary> expected;  // nothing: the format error
};

// A key that is not a whole number in range is dropped without failing the file: "x", "1.5", ""
// and "+" vanish, as does 99999999999, which is beyond 32 bits, while "+1" reads as 1 and "-3" as
// -3. A value that is not a string rejects the whole file, even under a good key.
const FormatCase kFormats[] = {
    {R"(["a","b"])", AsrVocabulary{{0, "a"}, {1, "b"}}},
    {R"([])", AsrVocabulary{}},
    {R"({"0":"a","x":"b","2":"c"})", AsrVocabulary{{0, "a"}, {2, "c"}}},
    {R"({"0":"zero","+1":"one","x":"ex","2":"two"})", AsrVocabulary{{0, "zero"}, {1, "one"}, {2, "two"}}},
    {R"({"-3":"neg","1.5":"no","":"no","+":"no","99999999999":"no"})", AsrVocabulary{{-3, "neg"}}},
    {R"(42)", std::nullopt},
    {R"("text")", std::nullopt},
    {R"(["a",1])", std::nullopt},
    {R"({"0":"a","1":2})", std::nullopt},
};

class VocabularyTest : public ::testing::Test {
protected:
    tvtest::ScratchDir scratch;
};

TEST_F(VocabularyTest, BatchReaderTakesArraysAndIdKeyedObjects) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.json);
        const fs::path file = scratch / "parakeet_vocab.json";
        writeText(file, c.json);
        if (c.expected) {
            // The capture has to exist before the reader runs, or the log line would be missed.
            dltest::LogCapture logs;
            EXPECT_EQ(AsrModels::parseVocabulary(file), *c.expected);
            // The count is of the entries kept, not of those in the file: the object with keys 0,
            // x and 2 logs 2 tokens.
            EXPECT_TRUE(logs.contains("Loaded vocabulary with " + std::to_string(c.expected->size()) +
                                      " tokens from " + file.string()));
            continue;
        }
        try {
            AsrModels::parseVocabulary(file);
            // Reached only if nothing was thrown. ADD_FAILURE records the failure without leaving
            // the loop, so the remaining table rows still run.
            ADD_FAILURE() << "expected a failure";
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(error.code(), AsrModelsError::Code::loadingFailed);
            EXPECT_EQ(error.reason(), "Vocabulary file has unexpected format");
        }
    }
}

TEST_F(VocabularyTest, BatchReaderReportsMalformedAndMissingFiles) {
    const fs::path file = scratch / "vocab.json";
    // The array breaks off after a comma, so this fails in the JSON parser itself and gets a
    // different reason from the well-formed but wrong layouts of the table.
    writeText(file, R"(["a",)");
    {
        dltest::LogCapture logs;
        try {
            AsrModels::parseVocabulary(file);
            ADD_FAILURE() << "expected a failure";
        } catch (const AsrModelsError& error) {
            EXPECT_STREQ(error.what(), "Failed to load ASR models: Vocabulary parsing failed");
        }
        // Only the beginning is compared, since the text after the colon describes the particular
        // failure. Any count above zero passes.
        EXPECT_TRUE(logs.countStartingWith("Failed to load or parse vocabulary file at " + file.string() + ": "));
    }
    // A folder where the file should be cannot be read.
    fs::create_directories(scratch / "folder.json");
    EXPECT_THROW(AsrModels::parseVocabulary(scratch / "folder.json"), AsrModelsError);

    dltest::LogCapture logs;
    const fs::path missing = scratch / "absent" / "parakeet_vocab.json";
    try {
        AsrModels::parseVocabulary(missing);
        ADD_FAILURE() << "expected a failure";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.code(), AsrModelsError::Code::modelNotFound);
        EXPECT_EQ(error.fileName(), "parakeet_vocab.json");
        // The error carries the full path as its location, while its file name is just the last
        // part.
        EXPECT_EQ(error.location(), missing);
    }
    EXPECT_TRUE(logs.contains("Vocabulary file not found at " + missing.string() +
                              ". Please ensure the vocab file is downloaded with the models."));
}

TEST_F(VocabularyTest, BatchLoaderReadsFromTheRepositoryFolderBesideTheGivenOne) {
    // Both folders hold a vocabulary with different content, so the result shows which was read:
    // the loader goes up from "elsewhere" and into "parakeet-ja", the folder belonging to tdtJa.
    // Reading the given folder itself would return "other".
    writeText(scratch / "parakeet-ja" / "vocab.json", R"(["ja"])");
    writeText(scratch / "elsewhere" / "vocab.json", R"(["other"])");
    EXPECT_EQ(AsrModels::loadVocabulary(scratch / "elsewhere", AsrModelVersion::tdtJa), (AsrVocabulary{{0, "ja"}}));
}

// A minimal set of traits to instantiate ParakeetLanguageModels with. Its vocabulary file is
// tokens.json, unlike the vocab.json in the error texts, which lets the tests tell the configured
// name from the fixed one.
struct Family {
    static constexpr int blankId = 1024;
    static constexpr Repo repo = Repo::parakeetV2;
    static constexpr const char* displayName = "Family";
    static constexpr const char* logCategory = "FamilyModels";
    static constexpr const char* preprocessorFileName = "Preprocessor.onnx";
    static constexpr const char* encoderFileName = "Encoder.onnx";
    static constexpr const char* decoderFileName = "Decoder.onnx";
    static constexpr const char* vocabularyFileName = "tokens.json";
    // An optional std::string may own heap memory, so this is static inline const rather than
    // constexpr like its neighbours.
    static inline const std::optional<std::string> jointFileName = "JointDecision.onnx";
    static constexpr bool supportsInt8Encoder = false;
    static inline const std::optional<std::string> fp32EncoderFileName = std::nullopt;
};

TEST_F(VocabularyTest, FamilyReaderTakesTheSameLayoutsWithItsOwnErrors) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.json);
        writeText(scratch / "tokens.json", c.json);
        if (c.expected) {
            dltest::LogCapture logs;
            EXPECT_EQ(ParakeetLanguageModels<Family>::loadVocabulary(scratch.path()), *c.expected);
            // The display name from the traits appears in the log line, and the path shows that
            // the configured file name was used.
            EXPECT_TRUE(logs.contains("Loaded Family vocabulary with " + std::to_string(c.expected->size()) +
                                      " tokens from " + (scratch / "tokens.json").string()));
            continue;
        }
        try {
            ParakeetLanguageModels<Family>::loadVocabulary(scratch.path());
            ADD_FAILURE() << "expected a failure";
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(error.reason(), "Failed to parse vocab.json - expected array or dictionary format");
        }
    }
    // Malformed JSON ends in the same format error.
    writeText(scratch / "tokens.json", "{");
    try {
        ParakeetLanguageModels<Family>::loadVocabulary(scratch.path());
        ADD_FAILURE() << "expected a failure";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.reason(), "Failed to parse vocab.json - expected array or dictionary format");
    }
}

TEST_F(VocabularyTest, FamilyReaderAlwaysNamesVocabJsonWhenMissing) {
    try {
        // The folder "empty" is not created, so both it and the file in it are missing. The
        // reported name is the fixed vocab.json, but the location is the path that was really
        // tried.
        ParakeetLanguageModels<Family>::loadVocabulary(scratch / "empty");
        ADD_FAILURE() << "expected a failure";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.code(), AsrModelsError::Code::modelNotFound);
        EXPECT_EQ(error.fileName(), "vocab.json");
        EXPECT_EQ(error.location(), scratch / "empty" / "tokens.json");
    }
}

}  // namespace
}  // namespace ombrisonic
