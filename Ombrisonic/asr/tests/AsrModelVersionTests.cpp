/*
 * Keeps the expected constants of each model version in one table and checks the version type and
 * its system requirement against it row by row. Rows are paired with allCases() by index, so their
 * order matters as much as their content. A row's requirement text decides both whether an older
 * system must reject the version and which name the error message has to carry. The last test
 * stands apart and checks the texts and payloads of the model loading errors.
 */
#include "ombrisonic/asr/AsrModelVersion.h"
#include "ombrisonic/asr/AsrModelsError.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ombrisonic {
namespace {

// When requirement is set, it is the display name that appears in the error message, not the name
// returned by name().
struct VersionRow {
    AsrModelVersion version;
    int blankId;
    int decoderLayers;
    int hidden;
    bool fused;
    bool v3Family;
    Repo repo;
    const char* requirement;  // null: none
};

// A new version needs a row at the same position as in allCases(). The v3 family rows share blank
// id 8192 and differ in repository and requirement; tdtCtc110m is the one row with a fused
// encoder, a single decoder layer and a hidden size of 512.
const VersionRow kTable[] = {
    {AsrModelVersion::v2, 1024, 2, 1024, false, false, Repo::parakeetV2, nullptr},
    {AsrModelVersion::v3, 8192, 2, 1024, false, true, Repo::parakeetV3, nullptr},
    {AsrModelVersion::redux, 8192, 2, 1024, false, true, Repo::parakeetRedux, "Parakeet Redux"},
    {AsrModelVersion::ultra, 8192, 2, 1024, false, true, Repo::parakeetUltra, nullptr},
    {AsrModelVersion::tresko2, 8192, 2, 1024, false, true, Repo::tresko2, "Tresko-2"},
    {AsrModelVersion::tresko25, 8192, 2, 1024, false, true, Repo::tresko25, "Tresko-2.5"},
    {AsrModelVersion::dulm3, 8192, 2, 1024, false, true, Repo::dulm3, "Dulm 3.0"},
    {AsrModelVersion::dulm3Clean, 8192, 2, 1024, false, true, Repo::dulm3Clean, "Dulm 3.0 Clean"},
    {AsrModelVersion::tdtCtc110m, 1024, 1, 512, true, false, Repo::parakeetTdtCtc110m, nullptr},
    {AsrModelVersion::tdtJa, 3072, 2, 1024, false, false, Repo::parakeetJa, nullptr},
};

TEST(AsrModelVersionTest, ConstantsFollowTheVersionTableInCaseOrder) {
    const auto& all = AsrModelVersion::allCases();
    // This has to stop the test on a mismatch, because the loop indexes kTable by the position in
    // allCases() and could otherwise read past its end.
    ASSERT_EQ(all.size(), std::size(kTable));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const VersionRow& row = kTable[i];
        SCOPED_TRACE(std::string(row.version.name()));
        EXPECT_EQ(all[i], row.version);
        EXPECT_EQ(row.version.blankId(), row.blankId);
        EXPECT_EQ(row.version.decoderLayers(), row.decoderLayers);
        EXPECT_EQ(row.version.encoderHiddenSize(), row.hidden);
        EXPECT_EQ(row.version.hasFusedEncoder(), row.fused);
        EXPECT_EQ(row.version.isV3Family(), row.v3Family);
        EXPECT_EQ(row.version.repo(), row.repo);
        const auto requirement = row.version.osRequirementName();
        EXPECT_EQ(requirement.has_value(), row.requirement != nullptr);
        // If only one side has a requirement, the line above has already reported it; this guard
        // avoids reading an empty optional or a null string.
        if (requirement && row.requirement) {
            EXPECT_EQ(*requirement, row.requirement);
        }
    }
}

TEST(AsrModelVersionTest, VersionsAreHashableAndDistinct) {
    std::unordered_set<AsrModelVersion> seen(AsrModelVersion::allCases().begin(), AsrModelVersion::allCases().end());
    // Two versions that compared equal would collapse into one entry, so the set must hold as many
    // as were inserted. The number has to grow with the table.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(AsrModelVersion::v3.name(), "v3");
    EXPECT_EQ(AsrModelVersion::tdtCtc110m.name(), "tdtCtc110m");
}

TEST(AsrModelVersionTest, OlderSystemRejectsOnlyTheCompressedEncoderVersions) {
    for (const VersionRow& row : kTable) {
        SCOPED_TRACE(std::string(row.version.name()));
        // Without a second argument the check must accept every version on the machine running the
        // tests; passing false below plays the older system.
        EXPECT_NO_THROW(AsrModelVersion::checkOSRequirement(row.version));
        if (row.requirement == nullptr) {
            EXPECT_NO_THROW(AsrModelVersion::checkOSRequirement(row.version, false));
            continue;
        }
        try {
            AsrModelVersion::checkOSRequirement(row.version, false);
            ADD_FAILURE() << "expected a failure";
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(error.code(), AsrModelsError::Code::loadingFailed);
            // For tresko2 this reads "Failed to load ASR models: Tresko-2 requires iOS 18 / macOS
            // 15 ...". The advice names ultra, whose row has no requirement, so following it does
            // not lead to the same error.
            EXPECT_EQ(std::string(error.what()),
                      std::string("Failed to load ASR models: ") + row.requirement +
                          " requires iOS 18 / macOS 15 (its compressed encoder uses iOS 18 Core ML ops). "
                          "Use AsrModelVersion.ultra on iOS 17 / macOS 14.");
        }
    }
}

TEST(AsrModelsErrorTest, DescriptionsCarryTheirPayloads) {
    const auto notFound = AsrModelsError::modelNotFound("Encoder.onnx", "/models/v3/Encoder.onnx");
    EXPECT_STREQ(notFound.what(), "ASR model 'Encoder.onnx' not found at: /models/v3/Encoder.onnx");
    // The payloads stay readable on their own, so callers do not have to take the message apart.
    EXPECT_EQ(notFound.fileName(), "Encoder.onnx");
    EXPECT_EQ(notFound.location(), std::filesystem::path("/models/v3/Encoder.onnx"));
    EXPECT_STREQ(AsrModelsError::downloadFailed("offline").what(), "Failed to download ASR models: offline");
    EXPECT_STREQ(AsrModelsError::loadingFailed("bad").what(), "Failed to load ASR models: bad");
    const auto compile = AsrModelsError::modelCompilationFailed("no space");
    EXPECT_STREQ(compile.what(),
                 "Failed to compile ASR models: no space. Try deleting the models and re-downloading.");
    // reason() gives the bare text that was passed in, without the prefix and the advice that
    // what() puts around it.
    EXPECT_EQ(compile.reason(), "no space");
    EXPECT_EQ(compile.code(), AsrModelsError::Code::modelCompilationFailed);
}

}  // namespace
}  // namespace ombrisonic
