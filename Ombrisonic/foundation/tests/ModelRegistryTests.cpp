#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/foundation/Repo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace ombrisonic {
namespace {

namespace MR = ModelRegistry;
using Table = std::map<std::string, std::string>;

constexpr const char* kBuiltIn = "https://huggingface.co";

struct LoggedLine {
    AppLogger::Level level;
    std::string message;
};

class ModelRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLogger::setRecordSink([this](AppLogger::Level level, std::string_view, std::string_view category,
                                        std::string_view message) {
            if (category == "ModelRegistry") lines.push_back({level, std::string(message)});
        });
        AppLogger::setMirrorsToConsole(false);
    }
    void TearDown() override {
        AppLogger::setRecordSink(nullptr);
        AppLogger::setMirrorsToConsole(true);
        MR::setRepoAliases({});
        MR::setRevisionOverrides({});
        setEnvironmentReader(nullptr);
    }

    std::vector<LoggedLine> lines;
};

TEST_F(ModelRegistryTest, BaseAddressComesFromTheEnvironmentInOrder) {
    struct Case {
        Table environment;
        std::string expected;
    };
    const Case cases[] = {
        {{}, kBuiltIn},
        {{{"MODEL_REGISTRY_URL", "http://127.0.0.1:8080"}}, "http://127.0.0.1:8080"},
        {{{"REGISTRY_URL", "http://mirror.test"}, {"MODEL_REGISTRY_URL", "http://other.test"}}, "http://mirror.test"},
        {{{"REGISTRY_URL", ""}, {"MODEL_REGISTRY_URL", "http://other.test"}}, ""},
    };
    for (const Case& c : cases) {
        setEnvironmentReader(environmentFromTable(c.environment));
        EXPECT_EQ(MR::baseURL(), c.expected);
    }
}

TEST_F(ModelRegistryTest, AssignedBaseAddressWinsOverTheEnvironment) {
    // The assignment lasts for the process, so it runs in a child of its own.
    EXPECT_EXIT(
        {
            setEnvironmentReader(environmentFromTable({{"REGISTRY_URL", "http://env.test"}}));
            MR::setBaseURL("http://assigned.test");
            const bool ok = MR::baseURL() == "http://assigned.test" &&
                            MR::apiModels("o/r", "tree/main") == "http://assigned.test/api/models/o/r/tree/main";
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ModelRegistryTest, UrlsArePlainConcatenations) {
    setEnvironmentReader(environmentFromTable({}));
    const std::string id = Repo::parakeetV3.remotePath();
    EXPECT_EQ(MR::apiModels(id, "tree/main"),
              std::string(kBuiltIn) + "/api/models/Glimmerstrands/parakeet-tdt-0.6b-v3-coreml/tree/main");
    EXPECT_EQ(MR::resolveModel(id, "Encoder.onnx", "main"),
              std::string(kBuiltIn) + "/Glimmerstrands/parakeet-tdt-0.6b-v3-coreml/resolve/main/Encoder.onnx");
    EXPECT_EQ(MR::apiDatasets("o/d", "tree/main/"), std::string(kBuiltIn) + "/api/datasets/o/d/tree/main/");
    EXPECT_EQ(MR::resolveDataset("o/d", "a/b.bin", "v1"), std::string(kBuiltIn) + "/datasets/o/d/resolve/v1/a/b.bin");
    EXPECT_EQ(MR::resolveDatasetBase("o/d", "v1"), std::string(kBuiltIn) + "/datasets/o/d/resolve/v1");
}

TEST_F(ModelRegistryTest, TextsThatAreNoUrlAreRefused) {
    setEnvironmentReader(environmentFromTable({}));
    try {
        MR::resolveModel("o/r", "a file.onnx", "main");
        FAIL() << "a space is no URL character";
    } catch (const MR::Error& error) {
        EXPECT_EQ(error.code(), MR::Error::Code::invalidURL);
        const std::string text = std::string(kBuiltIn) + "/o/r/resolve/main/a file.onnx";
        EXPECT_EQ(error.url(), text);
        EXPECT_EQ(std::string(error.what()), "Invalid URL construction: " + text);
    }
    setEnvironmentReader(environmentFromTable({{"REGISTRY_URL", ""}}));
    EXPECT_THROW(MR::apiModels("o/r", "tree/main"), MR::Error);  // no scheme
    EXPECT_THROW(MR::apiDatasets("o/d", "100%"), MR::Error);
    EXPECT_EQ(MR::resolveDatasetBase("o/d", "main"), "/datasets/o/d/resolve/main");
}

TEST_F(ModelRegistryTest, AliasesMatchTheLongestKeyAtAPathBoundary) {
    MR::setRepoAliases({{"Glimmerstrands", "Mirror"}, {"Glimmerstrands/kokoro-82m-coreml", "Pinned/kokoro"}});
    EXPECT_EQ(MR::resolveRepoPath("Glimmerstrands/kokoro-82m-coreml"), "Pinned/kokoro");
    EXPECT_EQ(MR::resolveRepoPath("Glimmerstrands/kokoro-82m-coreml/ANE"), "Pinned/kokoro/ANE");
    EXPECT_EQ(MR::resolveRepoPath("Glimmerstrands/silero-vad-coreml"), "Mirror/silero-vad-coreml");
    EXPECT_EQ(MR::resolveRepoPath("Glimmerstrands"), "Mirror");
    EXPECT_EQ(MR::resolveRepoPath("GlimmerstrandsX/silero-vad-coreml"), "GlimmerstrandsX/silero-vad-coreml");
    EXPECT_EQ(MR::resolveRepoPath("Orvendale/tresko-2.5-ane-coreml"), "Orvendale/tresko-2.5-ane-coreml");
    setEnvironmentReader(environmentFromTable({}));
    EXPECT_EQ(MR::apiModels("Glimmerstrands/vad", "tree/main"), std::string(kBuiltIn) + "/api/models/Mirror/vad/tree/main");
    EXPECT_EQ(MR::apiDatasets("Glimmerstrands/data", "x"), std::string(kBuiltIn) + "/api/datasets/Glimmerstrands/data/x");
}

TEST_F(ModelRegistryTest, RevisionOverridesReplaceTheDefault) {
    EXPECT_EQ(MR::resolveRevision(Repo::diarizer.remotePath(), Repo::diarizer.revision()),
              "df2625ac79a7ac6b65ad868fee6d80f320da4232");
    MR::setRevisionOverrides({{"Glimmerstrands/speaker-diarization-coreml", "abc123"}, {"Orvendale", "v2"}});
    EXPECT_EQ(MR::resolveRevision(Repo::diarizer.remotePath(), Repo::diarizer.revision()), "abc123");
    EXPECT_EQ(MR::resolveRevision(Repo::tresko25.remotePath(), Repo::tresko25.revision()), "v2");
    EXPECT_EQ(MR::resolveRevision("Glimmerstrands/speaker-diarization-coreml-v2", "main"), "main");
    EXPECT_EQ(MR::resolveRevision("Glimmerstrands/speaker-diarization-coreml/sub", "main"), "abc123");
}

TEST_F(ModelRegistryTest, ProxiesComeFromTheLowerCaseVariables) {
    struct Case {
        Table environment;
        std::optional<MR::ProxyConfiguration> expected;
        std::vector<std::string> logged;
    };
    using Endpoint = MR::ProxyEndpoint;
    const Case cases[] = {
        {{}, std::nullopt, {}},
        {{{"HTTPS_PROXY", "http://proxy:3128"}, {"HTTP_PROXY", "http://proxy:3128"}}, std::nullopt, {}},
        {{{"https_proxy", "http://proxy.test:3128"}},
         MR::ProxyConfiguration{Endpoint{"proxy.test", 3128}, std::nullopt},
         {"Configured HTTPS proxy: proxy.test:3128"}},
        {{{"https_proxy", "http://proxy.test"}, {"http_proxy", "http://10.0.0.1:8080/path"}},
         MR::ProxyConfiguration{std::nullopt, Endpoint{"10.0.0.1", 8080}},
         {"Invalid HTTPS proxy URL: http://proxy.test", "Configured HTTP proxy: 10.0.0.1:8080"}},
        {{{"http_proxy", "http://[::1]:9000"}},
         MR::ProxyConfiguration{std::nullopt, Endpoint{"::1", 9000}},
         {"Configured HTTP proxy: ::1:9000"}},
        {{{"http_proxy", "proxy.test:8080"}}, std::nullopt, {"Invalid HTTP proxy URL: proxy.test:8080"}},
        {{{"http_proxy", "http://proxy.test:99999"}}, std::nullopt, {"Invalid HTTP proxy URL: http://proxy.test:99999"}},
    };
    for (const Case& c : cases) {
        lines.clear();
        setEnvironmentReader(environmentFromTable(c.environment));
        EXPECT_EQ(MR::proxyConfiguration(), c.expected);
        std::vector<std::string> messages;
        for (const auto& line : lines) messages.push_back(line.message);
        EXPECT_EQ(messages, c.logged);
    }
}

TEST_F(ModelRegistryTest, CredentialsInProxyValuesAreNeverLogged) {
    struct Case {
        const char* value;
        const char* expectedLine;
        AppLogger::Level level;
    };
    const Case cases[] = {
        {"http://alice:s3cret@proxy.test", "Invalid HTTPS proxy URL: http://***@proxy.test", AppLogger::Level::warning},
        {"http://alice:s3cret@proxy.test:80/x", "Configured HTTPS proxy: proxy.test:80", AppLogger::Level::info},
        {"alice:s3cret@proxy.test:80", "Invalid HTTPS proxy URL: ***@proxy.test:80", AppLogger::Level::warning},
        {"http://a@b:s3cret@proxy.test", "Invalid HTTPS proxy URL: http://***@proxy.test", AppLogger::Level::warning},
        {"http://proxy.test:bad", "Invalid HTTPS proxy URL: http://proxy.test:bad", AppLogger::Level::warning},
    };
    for (const Case& c : cases) {
        lines.clear();
        setEnvironmentReader(environmentFromTable({{"https_proxy", c.value}}));
        (void)MR::proxyConfiguration();
        ASSERT_EQ(lines.size(), 1U) << c.value;
        EXPECT_EQ(lines[0].message, c.expectedLine);
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(lines[0].message.find("s3cret"), std::string::npos);
    }
}

}  // namespace
}  // namespace ombrisonic
