/*
 * Loads the tables and the tokenizer of a pack and turns token ids into embedding rows. The two
 * JSON descriptions are read first because their sizes set how long the tables must be; load then
 * fills one struct, which embed merely reads. Voices are not loaded here, just the folder path is
 * recorded.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallConstants.h"

#include "ombrisonic/tts/frontend/SafetensorsContainer.h"
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include <algorithm>

namespace ombrisonic {

namespace Loader = PocketTtsConstantsLoader;

PocketTtsSmallConstants PocketTtsSmallConstants::load(const std::filesystem::path& packFolder) {
    PocketTtsSmallConstants c;
    c.arch = PocketTtsSmallArch::load(packFolder);
    c.state = PocketTtsSmallStateInfo::load(packFolder);
    const auto folder = packFolder / "constants_bin";
    c.bosEmbedding = Loader::loadFloatArray(folder / "bos_emb.bin", c.arch.ldim, "bos_emb.bin");
    std::int64_t tableCount = 0;
    // The table holds one row of d_model floats per vocabulary entry. Two large values could
    // overflow the product, which is reported as an invalid size instead of passing on a wrapped
    // count.
    if (__builtin_mul_overflow(c.arch.dModel, c.arch.textVocab, &tableCount)) {
        throw Loader::LoadError::invalidSize("text_embed_table.bin", INT64_MAX, 0);
    }
    c.textEmbedTable = Loader::loadFloatArray(folder / "text_embed_table.bin", tableCount, "text_embed_table.bin");
    // This table and the speaker projection are optional: without the file the field keeps its
    // default.
    if (std::filesystem::exists(folder / "bos_before_voice.bin")) {
        c.bosBeforeVoice = Loader::loadFloatArray(folder / "bos_before_voice.bin", c.arch.dModel, "bos_before_voice.bin");
    }
    if (std::filesystem::exists(folder / "speaker_proj_weight.bin")) {
        c.speakerProjWeight =
            Loader::loadFloatTable(folder / "speaker_proj_weight.bin", c.arch.dModel, "speaker_proj_weight.bin");
    }
    const auto tokenizerFile = folder / "tokenizer.model";
    if (!std::filesystem::exists(tokenizerFile)) throw Loader::LoadError::fileNotFound("tokenizer.model");
    const auto tokenizerBytes = safetensors::readWholeFile(tokenizerFile.string());
    c.tokenizer = std::make_shared<const SentencePieceTokenizer>(tokenizerBytes);
    c.constantsBinDirectory = folder;
    c.voicesDirectory = packFolder / "voices";
    return c;
}

std::vector<float> PocketTtsSmallConstants::embed(std::span<const int> ids) const {
    const auto width = static_cast<std::size_t>(arch.dModel);
    const auto rows = static_cast<std::int64_t>(textEmbedTable.size() / std::max<std::size_t>(width, 1));
    std::vector<float> out;
    // A table shorter than one row gives an empty result; going on would make the upper clamp
    // bound negative.
    if (rows < 1) return out;
    out.reserve(ids.size() * width);
    for (const int id : ids) {
        // Ids outside the table take the nearest row: with 4000 rows, -1 uses row 0 and 5000 uses
        // row 3999.
        const auto row = std::clamp<std::int64_t>(id, 0, rows - 1);
        const auto begin = textEmbedTable.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * width);
        out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(width));
    }
    return out;
}

}  // namespace ombrisonic
