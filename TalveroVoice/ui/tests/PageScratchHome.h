#pragma once
// A scratch home for the page tests that import files: the data, cache and
// runtime folders under a scratch folder, a folder for the files the test
// makes, the application core over them, and the files the open dialog gives.

#include "PageWorld.h"
#include "TestSupport.h"
#include "ombrisonic/foundation/Environment.h"

#include <filesystem>
#include <vector>

namespace tvtest {

struct PageScratchHome {
    PageScratchHome() {
        std::filesystem::create_directories(run);
        std::filesystem::create_directories(files);
    }

    // The page's services, their open dialog giving `chosen`.
    talvero::ui::PageServices servicesChoosing() {
        auto services = world.pageServices();
        services.chooseOpenFiles = [this](QWidget*, const QString&, bool) { return chosen; };
        return services;
    }

    ScratchDir scratch;
    std::filesystem::path run = scratch.path() / "run";
    std::filesystem::path files = scratch.path() / "files";
    ombrisonic::ScopedEnvironment folders{{{"XDG_DATA_HOME", (scratch.path() / "data").string()},
                                           {"XDG_CACHE_HOME", (scratch.path() / "cache").string()},
                                           {"XDG_RUNTIME_DIR", run.string()}}};
    PageWorld world;
    std::vector<std::filesystem::path> chosen;
};

}  // namespace tvtest
