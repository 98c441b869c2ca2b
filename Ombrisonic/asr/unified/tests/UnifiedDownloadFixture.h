#pragma once
// The English unified fixture set published on the fake hub, for the download
// tests of both recognizers.

#include "HubFixture.h"
#include "ombrisonic/foundation/UnifiedModelFamily.h"

#include <filesystem>
#include <map>
#include <string>

namespace ombrisonic::unifiedtest {

class UnifiedDownloadTest : public dltest::HubTest {
protected:
    void publishSet() {
        const Repo repo = UnifiedModelFamily::parakeetEnglish().repo();
        const std::string prefix = repo.subPath() ? *repo.subPath() + "/" : "";
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(tvtest::fixturePath("asr/unified/parakeet"))) {
            if (entry.is_regular_file()) files[prefix + entry.path().filename().string()] = dltest::readFile(entry.path());
        }
        // The repository's catalogue entry also lists its metadata file.
        files[prefix + "metadata.json"] = "{}";
        publish(repo.remotePath(), "main", files);
    }

    std::filesystem::path repositoryFolder() const {
        return models / UnifiedModelFamily::parakeetEnglish().repo().folderName();
    }
};

}  // namespace ombrisonic::unifiedtest
