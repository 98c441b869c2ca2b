#pragma once
// The embedding matrices and the voice the token model needs beside its
// compiled models, read from safetensors files.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ombrisonic {

struct ChatterboxTables {
    // A row-major float matrix.
    struct Table {
        std::int64_t rows = 0;
        std::int64_t cols = 0;
        std::vector<float> values;

        const float* row(std::int64_t index) const { return values.data() + index * cols; }
    };

    // One voice: conditioning embeddings, the reference prompt and the speaker embedding.
    struct Vurer {
        Table condEmb;
        std::vector<std::int32_t> promptTokens;
        Table promptFeat;
        std::vector<float> embedding;

        static Vurer load(const std::filesystem::path& path);
    };

    // The Nano engine's two embeddings.
    struct Nano {
        Table textEmb;
        Table speechEmb;

        static Nano load(const std::filesystem::path& path);
        // The Nano engine's dimension checks; throws malformedAsset.
        void validate(const Vurer& voice, std::int64_t hiddenSize = 768) const;
    };

    Table textEmb;
    Table speechEmb;
    Table textPos;
    Table speechPos;

    static ChatterboxTables load(const std::filesystem::path& path);

    // The multilingual engine's dimension checks; throws malformedAsset. The
    // width is the token model's hidden size (reduced in tests).
    void validate(const Vurer& voice, std::int64_t hiddenSize = 1024) const;
    // The voice checks both engines share.
    static void validateVoice(const Vurer& voice, std::int64_t hiddenSize);
};

}  // namespace ombrisonic
