/*
 * Defines the chunking presets for the Nemotron 3 model and the blank history a stream starts
 * from. A preset passes its values in constructor order: core frames, left context, look-ahead,
 * FIFO length, speaker-cache length, cache update period, model file and split-graph flag.
 * preset() turns a text name into one of these configs, and it is the only place here where the
 * split-graph variants are built. The streaming state takes its buffer sizes from a config, so the
 * two must keep matching lengths.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3Config.h"

#include <array>
#include <utility>

namespace ombrisonic {

Nemotron3Config::Nemotron3Config(std::int64_t chunk, std::int64_t left, std::int64_t right, std::int64_t fifo,
                                 std::int64_t cache, std::int64_t period, std::string fileName, bool split)
    : chunkLen(chunk),
      chunkLeftContext(left),
      chunkRightContext(right),
      fifoLen(fifo),
      spkcacheLen(cache),
      spkcacheUpdatePeriod(period),
      modelFileName(std::move(fileName)),
      splitGraph(split) {}

// A stream using this preset must hold 340 + 40 = 380 encoder frames before its first chunk is
// ready, against 3 + 1 = 4 for ultraLow.
Nemotron3Config Nemotron3Config::offline() { return {340, 0, 40, 40, 264, 300, "Nemotron3Diarizer_offline.mlmodelc", false}; }
Nemotron3Config Nemotron3Config::low() { return {9, 0, 4, 264, 264, 222, "Nemotron3Diarizer_low.mlmodelc", false}; }
Nemotron3Config Nemotron3Config::veryLow() {
    return {6, 0, 2, 264, 264, 222, "Nemotron3Diarizer_verylow.mlmodelc", false};
}
Nemotron3Config Nemotron3Config::ultraLow() { return {3, 0, 1, 264, 264, 222, "Nemotron3Diarizer_ultra.mlmodelc", false}; }
Nemotron3Config Nemotron3Config::fast() { return {9, 0, 4, 40, 264, 40, "Nemotron3Diarizer_fast.mlmodelc", false}; }
Nemotron3Config Nemotron3Config::efficient() {
    return {48, 0, 4, 264, 264, 222, "Nemotron3Diarizer_efficient.mlmodelc", false};
}
Nemotron3Config Nemotron3Config::fast24() { return {24, 0, 4, 40, 264, 40, "Nemotron3Diarizer_fast24.mlmodelc", false}; }
Nemotron3Config Nemotron3Config::fast32() { return {32, 0, 4, 40, 264, 40, "Nemotron3Diarizer_fast32.mlmodelc", false}; }
Nemotron3Config Nemotron3Config::fast128() {
    return {128, 0, 4, 40, 264, 40, "Nemotron3Diarizer_fast128.mlmodelc", false};
}

std::optional<Nemotron3Config> Nemotron3Config::preset(const std::string& name) {
    static const std::string suffix = "-int8";
    // The suffix is stripped and the rest looked up recursively, so "fast-int8" resolves "fast"
    // and then changes only the file name. An unknown base falls through to the list below, where
    // no name carries the suffix, and gives nullopt.
    if (name.size() >= suffix.size() && name.ends_with(suffix)) {
        if (auto base = preset(name.substr(0, name.size() - suffix.size()))) {
            std::string& file = base->modelFileName;
            static const std::string compiled = ".mlmodelc";
            // The search resumes 14 characters on, the length of "_int8.mlmodelc"; resuming at the
            // same place would find the extension just written and never end.
            for (auto at = file.find(compiled); at != std::string::npos; at = file.find(compiled, at + 14)) {
                file.replace(at, compiled.size(), "_int8.mlmodelc");
            }
            return base;
        }
    }
    const auto split = [](std::int64_t chunk, const char* file) {
        return Nemotron3Config(chunk, 0, 4, 40, 264, 40, file, true);
    };
    if (name == "offline") return offline();
    if (name == "low") return low();
    if (name == "verylow") return veryLow();
    if (name == "ultra") return ultraLow();
    if (name == "fast") return fast();
    if (name == "fast24") return fast24();
    if (name == "fast32") return fast32();
    if (name == "fast128") return fast128();
    if (name == "efficient") return efficient();
    if (name == "fast32-split") return split(32, "Nemotron3Diarizer_s32_split.mlmodelc");
    if (name == "fast32-split-w8a8") return split(32, "Nemotron3Diarizer_s32_split_w8a8.mlmodelc");
    if (name == "c128-split") return split(128, "Nemotron3Diarizer_c128_split.mlmodelc");
    if (name == "c128-split-w8a8") return split(128, "Nemotron3Diarizer_c128_split_w8a8.mlmodelc");
    if (name == "c192-split") return split(192, "Nemotron3Diarizer_c192_split.mlmodelc");
    if (name == "c256-split") return split(256, "Nemotron3Diarizer_c256_split.mlmodelc");
    return std::nullopt;
}

// The embedding buffers hold preEncoderDims values per row and the prediction buffers numSpeakers
// per row, allocated at full length and zeroed.
Nemotron3StreamingState::Nemotron3StreamingState(const Nemotron3Config& config)
    : spkcache(static_cast<std::size_t>(config.spkcacheLen * config.preEncoderDims), 0.0F),
      spkcachePreds(static_cast<std::size_t>(config.spkcacheLen * config.numSpeakers), 0.0F),
      fifo(static_cast<std::size_t>(config.fifoLen * config.preEncoderDims), 0.0F),
      fifoPreds(static_cast<std::size_t>(config.fifoLen * config.numSpeakers), 0.0F) {}

}  // namespace ombrisonic
