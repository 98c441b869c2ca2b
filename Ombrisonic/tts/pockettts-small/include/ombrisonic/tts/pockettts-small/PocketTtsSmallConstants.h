#pragma once
// Everything of a small pack except its compiled models: the two
// descriptors, the float constants under "constants_bin", the tokenizer and
// the pack's voices (KV snapshots in "constants_bin", conditioning rows in
// "voices"). Immutable once loaded; share it freely between threads. The
// voice operations read the pack folder, which must stay in place.

#include "ombrisonic/tts/frontend/SentencePieceTokenizer.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallArch.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

// A voice from a KV snapshot: per layer the keys and values of the voice
// prompt, promptLength x numKvHeads x headDim floats each (position, then
// head, then head width).
struct PocketTtsSmallVoice {
    std::string name;  // the file stem
    std::vector<std::vector<float>> kLayers;
    std::vector<std::vector<float>> vLayers;
    std::int64_t promptLength = 0;  // 0 when the model has no layers
};

// A voice's conditioning rows: count rows of dModel floats.
struct PocketTtsSmallVoiceConditioning {
    std::vector<float> rows;
    std::int64_t count = 0;
};

struct PocketTtsSmallConstants {
    PocketTtsSmallArch arch;
    PocketTtsSmallStateInfo state;
    std::vector<float> bosEmbedding;    // ldim values
    std::vector<float> textEmbedTable;  // textVocab rows of dModel
    std::shared_ptr<const SentencePieceTokenizer> tokenizer;
    std::vector<float> bosBeforeVoice;     // dModel values, or empty
    std::vector<float> speakerProjWeight;  // whole rows of dModel, or empty
    std::filesystem::path constantsBinDirectory;
    std::filesystem::path voicesDirectory;  // whether it exists or not

    // Throws as the descriptors do, LoadError (fileNotFound, invalidSize:
    // float files are sized before they are read) and the tokenizer's error.
    static PocketTtsSmallConstants load(const std::filesystem::path& packFolder);

    // One dModel row per id, ids clamped to the table.
    std::vector<float> embed(std::span<const int> ids) const;

    // The stems of the ".safetensors" files of both folders, sorted, once each.
    std::vector<std::string> voiceNames() const;
    // "constants_bin/<name without '/'>.safetensors" exists.
    bool hasKVSnapshot(const std::string& name) const;
    // Throws LoadError or the safetensors parser's error.
    PocketTtsSmallVoice loadVoice(const std::string& name) const;
    PocketTtsSmallVoiceConditioning loadVoiceConditioning(const std::string& name) const;
};

}  // namespace ombrisonic
