#pragma once
// A place that refuses removals while the guard lives: a folder made
// read-only, or files made immutable. Modes apply to this thread as to any
// user (ModesApply).

#include "ImmutableFlag.h"
#include "ModesApply.h"

#include <filesystem>
#include <vector>

#include <sys/stat.h>

namespace tvtest {

enum class Refusal { none, readOnlyFolder, immutableFiles };

class RefusedRemovals {
public:
    RefusedRemovals(Refusal refusal, std::filesystem::path folder, std::vector<std::filesystem::path> files)
        : refusal_(refusal), folder_(std::move(folder)), files_(std::move(files)) {
        if (refusal_ == Refusal::readOnlyFolder) ::chmod(folder_.c_str(), 0500);
        if (refusal_ == Refusal::immutableFiles) {
            for (const auto& file : files_) setImmutable(file, true);
        }
    }
    ~RefusedRemovals() {
        if (refusal_ == Refusal::readOnlyFolder) ::chmod(folder_.c_str(), 0700);
        if (refusal_ == Refusal::immutableFiles) {
            for (const auto& file : files_) setImmutable(file, false);
        }
    }
    RefusedRemovals(const RefusedRemovals&) = delete;
    RefusedRemovals& operator=(const RefusedRemovals&) = delete;

private:
    Refusal refusal_;
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> files_;
    ModesApply modes_;
};

}  // namespace tvtest
