#pragma once
// The two vocabulary file layouts: a JSON array of token strings (id =
// position) or a JSON object of token strings keyed by decimal ids.
#include "ombrisonic/asr/AsrVocabulary.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace ombrisonic::vocabularyjson {

// Digits with an optional leading "+" or "-", within the range of int.
std::optional<int> tokenId(std::string_view key);

// The vocabulary of either layout; nothing for any other JSON value. Object
// keys that are not ids are skipped.
std::optional<AsrVocabulary> fromJson(const nlohmann::json& json);

}  // namespace ombrisonic::vocabularyjson
