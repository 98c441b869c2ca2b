#pragma once
// Fixed limits of the Kokoro model as the engine runs it, its default voices,
// voice lists and the names of the phonemizer assets fetched beside the models.
// Immutable; read from any thread.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ombrisonic::KokoroAneConstants {

inline constexpr int sampleRate = 24000;
// Input ids one text pass accepts, the two boundary ids included.
inline constexpr int maxInputTokens = 512;
// Phoneme symbols (Unicode scalars) one pass accepts.
inline constexpr int maxPhonemeLength = 510;
inline constexpr std::int32_t bosTokenId = 0;
inline constexpr std::int32_t eosTokenId = 0;
// Acoustic frames (600 samples each) one pass may produce.
inline constexpr int maxAcousticFrames = 2000;
inline constexpr int samplesPerFrame = 600;
inline constexpr int voicePackRows = 510;
inline constexpr int voicePackCols = 256;
inline constexpr float defaultSpeed = 1.0f;

inline constexpr std::string_view defaultVoice = "af_heart";
inline constexpr std::string_view defaultVoiceMandarin = "zf_001";
inline constexpr std::string_view defaultVoiceJapanese = "jf_alpha";
inline constexpr std::string_view defaultVoiceSpanish = "ef_dora";
inline constexpr std::string_view defaultVoiceFrench = "ff_siwis";

// Voice ids in their fixed order.
const std::vector<std::string_view>& englishVoices();
const std::vector<std::string_view>& mandarinVoices();
const std::vector<std::string_view>& japaneseVoices();
const std::vector<std::string_view>& spanishVoices();
const std::vector<std::string_view>& frenchVoices();

// Phonemizer assets; a remote name equals its local name.
inline constexpr std::string_view g2pSubdir = "g2p";
inline constexpr std::string_view g2pRemoteRepo = "Glimmerstrands/kokoro-82m-coreml";
inline constexpr std::string_view g2pRemoteSubdir = "ANE-zh/assets";
inline constexpr std::string_view g2pPinyinSingleFile = "pinyin_single.bin";
inline constexpr std::string_view g2pPinyinSingleRemoteFile = g2pPinyinSingleFile;
inline constexpr std::string_view g2pPinyinPhrasesFile = "pinyin_phrases.bin";
inline constexpr std::string_view g2pPinyinPhrasesRemoteFile = g2pPinyinPhrasesFile;
inline constexpr std::string_view jiebaHmmStartFile = "jieba_hmm_start.bin";
inline constexpr std::string_view jiebaHmmStartRemoteFile = jiebaHmmStartFile;
inline constexpr std::string_view jiebaHmmTransFile = "jieba_hmm_trans.bin";
inline constexpr std::string_view jiebaHmmTransRemoteFile = jiebaHmmTransFile;
inline constexpr std::string_view jiebaHmmEmitFile = "jieba_hmm_emit.bin";
inline constexpr std::string_view jiebaHmmEmitRemoteFile = jiebaHmmEmitFile;
inline constexpr std::string_view g2pwSubdir = "g2pw";
inline constexpr std::string_view g2pwRemoteSubdir = "ANE-zh/g2pw";
// The polyphone model package, a single ONNX file on this platform.
inline constexpr std::string_view g2pwModelBundle = "g2pw.onnx";
inline constexpr std::string_view g2pwVocabFile = "vocab.txt";
inline constexpr std::string_view g2pwVocabRemoteFile = g2pwVocabFile;
inline constexpr std::string_view g2pwPolyphonicCharsFile = "POLYPHONIC_CHARS.txt";
inline constexpr std::string_view g2pwPolyphonicCharsRemoteFile = g2pwPolyphonicCharsFile;
inline constexpr std::string_view japaneseG2PRemoteSubdir = "ANE-ja/assets";
inline constexpr std::string_view japaneseSystemDictionaryFile = "sys.dic";
inline constexpr std::string_view japaneseUnknownDictionaryFile = "unk.dic";
inline constexpr std::string_view japaneseCharCategoryFile = "char.bin";
inline constexpr std::string_view japaneseConnectionMatrixFile = "matrix.bin";
inline constexpr std::string_view japaneseWordListFile = "ja_words.txt";
inline constexpr std::array<std::string_view, 5> japaneseG2PFiles{
    japaneseSystemDictionaryFile, japaneseUnknownDictionaryFile, japaneseCharCategoryFile,
    japaneseConnectionMatrixFile, japaneseWordListFile};
inline constexpr std::string_view frenchLexiconCacheFile = "fr_lexicon_cache.json";
inline constexpr std::string_view spanishLexiconCacheFile = "es_lexicon_cache.json";

}  // namespace ombrisonic::KokoroAneConstants
