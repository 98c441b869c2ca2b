#pragma once
// The recognizer model set whose encoder does real work (about 20 ms per
// second of audio), written once per process by tools/make_bench_asr_set.py
// into a scratch folder; never committed. Empty when the generator fails
// (it needs /usr/bin/python3 with onnx and numpy). Benchmarks that use it
// define TV_TOOLS_DIR (bench/CMakeLists.txt).

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport.h"

namespace benchsets {

inline const std::optional<std::filesystem::path>& workingEncoderSet() {
    static const tvtest::ScratchDir folder;
    static const std::optional<std::filesystem::path> set = []() -> std::optional<std::filesystem::path> {
        const std::string command = std::string("/usr/bin/python3 ") + TV_TOOLS_DIR + "/make_bench_asr_set.py " +
                                    (folder / "set").string() + " 12 >/dev/null";
        if (std::system(command.c_str()) != 0) return std::nullopt;
        return folder / "set";
    }();
    return set;
}

}  // namespace benchsets
