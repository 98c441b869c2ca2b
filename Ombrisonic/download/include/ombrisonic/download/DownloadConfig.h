#pragma once
// Settings of one download and the progress reports every model loader hands
// to its caller. Plain values, safe to copy between threads.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace ombrisonic {

struct DownloadConfig {
    double timeout = 1800;             // seconds, per file request
    int64_t minStallBytes = 1048576;   // bytes per stall window; 0 or less: no watchdog
    double stallWindow = 120;          // seconds; 0 or less: no watchdog
    int maxConcurrentFiles = 4;

    static constexpr DownloadConfig defaultConfig() { return {}; }
    bool operator==(const DownloadConfig&) const = default;
};

struct DownloadPhase {
    struct Listing {
        bool operator==(const Listing&) const = default;
    };
    struct Downloading {
        int completedFiles = 0;
        int totalFiles = 0;
        bool operator==(const Downloading&) const = default;
    };
    struct Compiling {
        std::string modelName;
        bool operator==(const Compiling&) const = default;
    };
    // Downloaded files are checked against their pinned hashes; the model is
    // usable once this ends.
    struct Verifying {
        std::string fileName;
        bool operator==(const Verifying&) const = default;
    };

    std::variant<Listing, Downloading, Compiling, Verifying> value;

    static DownloadPhase listing() { return {Listing{}}; }
    static DownloadPhase downloading(int completedFiles, int totalFiles) {
        return {Downloading{completedFiles, totalFiles}};
    }
    static DownloadPhase compiling(std::string modelName) { return {Compiling{std::move(modelName)}}; }
    static DownloadPhase verifying(std::string fileName) { return {Verifying{std::move(fileName)}}; }

    bool operator==(const DownloadPhase&) const = default;
};

struct DownloadProgress {
    double fractionCompleted = 0;  // 0...1 of the whole operation
    DownloadPhase phase;
    bool operator==(const DownloadProgress&) const = default;
};

// May be called from any thread, one report at a time per download.
using ProgressHandler = std::function<void(const DownloadProgress&)>;

}  // namespace ombrisonic
