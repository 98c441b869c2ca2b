// What the pages ask of the environment through their services: learning
// from a saved edit, and the home page's sample run as a file transcription.
#include "talvero/ModelContext.h"
#include "talvero/VocabularyEntry.h"

#include "PageWorld.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace page_operations_tests {

namespace fs = std::filesystem;
namespace ui = talvero::ui;

class PageOperationsTest : public ::testing::Test {
protected:
    tvtest::ScratchDir scratch;
    ombrisonic::ScopedEnvironment dataHome{{{"XDG_DATA_HOME", (scratch.path() / "data").string()}}};
    tvtest::PageWorld world;
};

TEST_F(PageOperationsTest, ASavedEditTeachesTheVocabulary) {
    const ui::PageServices services = ui::withEnvironmentOperations(world.pageServices());
    services.learnCorrections("I met Jon today", "I met John today");
    const auto entries = world.container->mainContext().vocabularyEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->term.get(), "Jon");
    EXPECT_EQ(entries[0]->replacement.get(), "John");
}

TEST_F(PageOperationsTest, TheSampleRunsThroughTheFileTranscription) {
    const fs::path cache = ombrisonic::AsrModels::defaultCacheDirectory(ombrisonic::AsrModelVersion::v3);
    fs::create_directories(cache);
    fs::copy(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), cache, fs::copy_options::recursive);
    world.settings->defaultModelID.set("parakeet-v3");
    const auto sample = world.env->sampleRecordingURL();
    ASSERT_TRUE(sample);

    const ui::PageServices services = ui::withEnvironmentOperations(world.pageServices());
    services.transcribeSample();
    EXPECT_EQ(world.env->state.get().kind, talvero::RecordingState::Kind::transcribing);
    ASSERT_TRUE(tvtest::PageWorld::waitFor(
        [&] { return world.env->state.get().kind != talvero::RecordingState::Kind::transcribing; }));
    // The fixture model cannot read real speech, so the outcome is the
    // engine's; the file path itself left the resource in place.
    EXPECT_TRUE(fs::exists(*sample));
}

TEST_F(PageOperationsTest, GivenFunctionsStayAndNoEnvironmentAddsNothing) {
    int learned = 0;
    ui::PageServices given = world.pageServices();
    given.learnCorrections = [&](const std::string&, const std::string&) { ++learned; };
    const ui::PageServices services = ui::withEnvironmentOperations(given);
    services.learnCorrections("a", "b");
    EXPECT_EQ(learned, 1);

    ui::PageServices bare;
    bare = ui::withEnvironmentOperations(bare);
    EXPECT_FALSE(bare.learnCorrections);
    EXPECT_FALSE(bare.transcribeSample);
}

}  // namespace page_operations_tests
