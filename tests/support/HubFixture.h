#pragma once
// A fake hub wired in through the registry variables, a scratch models root
// and an instant retry clock, for tests of whole downloads. The helpers are
// compiled once in tv_test_hub (HubFixture.cpp).

#include "FakeHub.h"
#include "TestSupport.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/HubSession.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/concurrency/ManualSleeper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <openssl/evp.h>

namespace dltest {

std::string readFile(const std::filesystem::path& path);
// Every file directly in `folder`, by file name (a fixture set to publish).
std::map<std::string, std::string> readFolderFiles(const std::filesystem::path& folder);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string sha256Hex(const std::string& bytes);

// Serves `files` (repository path -> bytes) at the revision, with a tree
// listing per folder (sizes and LFS ids included).
void publishFiles(FakeHub& hub, const std::string& repoId, const std::string& revision,
                  const std::map<std::string, std::string>& files);

class HubTest : public ::testing::Test {
protected:
    void SetUp() override { ombrisonic::DownloadUtils::setSleeper(sleeper); }
    void TearDown() override {
        ombrisonic::DownloadUtils::setSleeper(nullptr);
        ombrisonic::DownloadUtils::setOfflineMode(false);
    }

    void publish(const std::string& repoId, const std::string& revision,
                 const std::map<std::string, std::string>& files) {
        publishFiles(hub, repoId, revision, files);
    }

    size_t fileRequests() const {
        size_t count = 0;
        for (const auto& r : hub.requests()) count += r.target.find("/resolve/") != std::string::npos ? 1 : 0;
        return count;
    }

    FakeHub hub;
    ombrisonic::ScopedEnvironment env{{{"REGISTRY_URL", hub.baseURL()}}};
    tvtest::ScratchDir scratch;
    std::filesystem::path models = scratch / "Models";
    std::shared_ptr<platform::ManualSleeper> sleeper =
        std::make_shared<platform::ManualSleeper>(platform::ManualSleeper::Mode::instant);
};

}  // namespace dltest
