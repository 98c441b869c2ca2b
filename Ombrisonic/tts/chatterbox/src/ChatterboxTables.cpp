/*
 * Reads embedding tables and voice data from safetensors files and checks their shapes against the
 * model's width and the fixed limits of synthesis. Loading and checking are separate steps: load
 * accepts whatever dimensions the file has, and validate must pass before rows are indexed, since
 * the synthesis code copies rows assuming the checked sizes.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxTables.h"

#include "SafetensorsFile.h"

#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"
#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

namespace ombrisonic {

ChatterboxTables ChatterboxTables::load(const std::filesystem::path& path) {
    const auto file = SafetensorsFile::open(path);
    ChatterboxTables tables;
    tables.textEmb = file.table("text_emb");
    tables.speechEmb = file.table("speech_emb");
    tables.textPos = file.table("text_pos_emb");
    tables.speechPos = file.table("speech_pos_emb");
    return tables;
}

// Here embedding keeps just the flat values of its table, so validateVoice can check their number
// but not their original shape.
ChatterboxTables::Vurer ChatterboxTables::Vurer::load(const std::filesystem::path& path) {
    const auto file = SafetensorsFile::open(path);
    Vurer voice;
    voice.condEmb = file.table("t3_cond_emb");
    voice.promptFeat = file.table("prompt_feat");
    voice.promptTokens = file.int32s("prompt_token");
    voice.embedding = file.table("embedding").values;
    return voice;
}

ChatterboxTables::Nano ChatterboxTables::Nano::load(const std::filesystem::path& path) {
    const auto file = SafetensorsFile::open(path);
    Nano tables;
    tables.textEmb = file.table("text_emb");
    tables.speechEmb = file.table("speech_emb");
    return tables;
}

// Widths must match exactly, while row counts are minimums, so larger tables pass. The minimums
// cover what synthesis indexes: speechEmb needs a row for any id the output logits can yield, not
// just real speech tokens, and speechPos one for any step within the context.
void ChatterboxTables::validate(const Vurer& voice, std::int64_t hiddenSize) const {
    namespace C = ChatterboxConstants;
    const bool tablesFit = textEmb.cols == hiddenSize && speechEmb.cols == hiddenSize &&
                           textPos.cols == hiddenSize && speechPos.cols == hiddenSize &&
                           textEmb.rows >= C::textVocabSize && speechEmb.rows >= C::outputVocabSize &&
                           textPos.rows >= C::prefillLength && speechPos.rows >= C::maxContext;
    if (!tablesFit) throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    validateVoice(voice, hiddenSize);
}

// Shared by both table sets, as it touches nothing but the voice. The prompt needs two mel frames
// per token, so 150 tokens require exactly 300 rows; runFlow and runVocoder rely on that ratio
// when they place and skip the prompt. The row limit keeps promptFeat inside the flow's input
// array.
void ChatterboxTables::validateVoice(const Vurer& voice, std::int64_t hiddenSize) {
    const bool voiceFits = voice.condEmb.cols == hiddenSize && voice.promptFeat.cols == 80 &&
                           voice.promptFeat.rows <= ChatterboxConstants::melFrameBucket &&
                           voice.promptFeat.rows == 2 * static_cast<std::int64_t>(voice.promptTokens.size()) &&
                           voice.embedding.size() == 192;
    if (!voiceFits) throw ChatterboxError::malformedAsset("voice dimensions mismatch");
}

// This set has no position tables, so just the two embeddings are measured, against the Nano
// vocabulary sizes. The voice is still held to the shared rules, including the frame bucket from
// ChatterboxConstants.
void ChatterboxTables::Nano::validate(const Vurer& voice, std::int64_t hiddenSize) const {
    namespace N = ChatterboxNanoConstants;
    const bool tablesFit = textEmb.cols == hiddenSize && speechEmb.cols == hiddenSize &&
                           textEmb.rows >= N::textVocabSize && speechEmb.rows >= N::outputVocabSize;
    if (!tablesFit) throw ChatterboxError::malformedAsset("tables dimensions mismatch");
    validateVoice(voice, hiddenSize);
}

}  // namespace ombrisonic
