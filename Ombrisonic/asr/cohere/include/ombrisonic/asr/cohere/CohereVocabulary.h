#pragma once
// The decoder's token vocabulary ("vocab.json") and token ids back to text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic::CohereVocabulary {

using Vocabulary = std::unordered_map<int64_t, std::string>;

// Reads directory/"vocab.json". File and JSON errors pass through; a top level
// that is not an object of strings is CohereAsrError modelNotFound. Keys that
// are not decimal integers are skipped; of two keys naming one id the later wins.
Vocabulary loadVocabulary(const std::filesystem::path& directory);
// "<0xHH>" gives the byte; anything else none.
std::optional<uint8_t> byteValue(std::string_view piece);
// Drops ids below 5, unknown ids and "<|" pieces; byte pieces form UTF-8 runs
// (invalid sequences become U+FFFD); "▁" becomes a space; spaces and tabs trimmed.
std::string detokenize(const std::vector<int64_t>& tokens, const Vocabulary& vocabulary);

}  // namespace ombrisonic::CohereVocabulary
