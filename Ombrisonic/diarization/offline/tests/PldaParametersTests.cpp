/*
 * Checks how the PLDA psi values are read from JSON, both from text in memory and from files below
 * a root folder. pldaDocument wraps a base64 string in the expected structure, pldaWrite puts such
 * a document on disk, and pldaFailure turns a decoding error into its message for the table.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/PldaParameters.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

using ombrisonic::decodePldaPsi;
using ombrisonic::OfflineDiarizationError;

namespace {

std::string pldaDocument(const std::string& base64) {
    // The text is inserted without escaping, so callers pass it already escaped for JSON; that is
    // why the line breaks below are written with a double backslash.
    return R"({"tensors": {"psi": {"data_base64": ")" + base64 + R"(", "shape": [2]}}, "other": 1})";
}

void pldaWrite(const std::filesystem::path& path, const std::string& text) {
    // An ofstream does not create folders, and opening it would fail without an exception. The
    // temporary stream closes at the end of its statement, so the text is on disk before the
    // loader reads it.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string pldaFailure(const std::string& json) {
    try {
        // Other exception types pass through, so a JSON syntax error would not be reported as a
        // message here.
        decodePldaPsi(json);
    } catch (const OfflineDiarizationError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

TEST(PldaParametersTest, DecodesLittleEndianFloats) {
    EXPECT_EQ(decodePldaPsi(pldaDocument("AACAPwAAAMA=")), (std::vector<double>{1.0, -2.0}));
    EXPECT_EQ(decodePldaPsi(pldaDocument("AACA\\nPwAA\\r\\nAMA=")), (std::vector<double>{1.0, -2.0}));
    // Four bytes make one float; the two left over are dropped without an error.
    EXPECT_EQ(decodePldaPsi(pldaDocument("AACAPwEC")), (std::vector<double>{1.0}));  // 6 bytes
}

TEST(PldaParametersTest, FailureTable) {
    const std::string decode = "Processing failed: Failed to decode PLDA psi parameters";
    const std::string empty = "Processing failed: PLDA psi tensor is empty";
    // Four base64 characters give only 3 bytes, less than one float, so that case counts as empty.
    // Five characters, or padding in the middle, are decoding errors, as are missing or wrongly
    // typed fields.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {pldaDocument("AACA"), empty},
        {pldaDocument(""), empty},
        {R"({"tensors": {"psi": 3}})", decode},
        {R"({"tensors": {}})", decode},
        {R"({"tensors": {"psi": {"data_base64": 5}}})", decode},
        {R"([1, 2])", decode},
        {pldaDocument("AACAP"), decode},
        {pldaDocument("AA=AAAAA"), decode},
    };
    for (const auto& [json, message] : cases) EXPECT_EQ(pldaFailure(json), message) << json;
    // Text that is not JSON surfaces as the parser's own exception, not wrapped like the cases
    // above.
    EXPECT_THROW(decodePldaPsi("{not json"), nlohmann::json::parse_error);
}

TEST(PldaParametersTest, TheRootCopyWinsOverTheRepositoryFolder) {
    tvtest::ScratchDir root;
    pldaWrite(root / "speaker-diarization/plda-parameters.json", pldaDocument("AAAAPw=="));
    EXPECT_EQ(ombrisonic::loadPldaPsi(root.path()), (std::vector<double>{0.5}));
    // The folder copy stays in place, so the changed result shows that the root file takes
    // precedence and that the second call reads the disk again.
    pldaWrite(root / "plda-parameters.json", pldaDocument("AACAPw=="));
    EXPECT_EQ(ombrisonic::loadPldaPsi(root.path()), (std::vector<double>{1.0}));
}

TEST(PldaParametersTest, MissingFileNamesTheRoot) {
    tvtest::ScratchDir root;
    try {
        ombrisonic::loadPldaPsi(root.path());
        FAIL();
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(std::string(error.what()), "Processing failed: PLDA parameters file not found in " + root.path().string());
    }
}
