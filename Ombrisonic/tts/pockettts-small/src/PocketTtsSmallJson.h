#pragma once
// Reading the small pack's JSON descriptors field by field: keys exact,
// integers integral, any number for floating fields, null for an absent
// optional. Every failure is LoadError::malformed naming the file and key.

#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic::pocketsmalljson {

class Reader {
public:
    // Throws malformed for text that is not a JSON object.
    Reader(const std::string& text, std::string file);

    std::int64_t integer(const char* key) const;
    std::optional<std::int64_t> optionalInteger(const char* key) const;
    double number(const char* key) const;
    std::optional<double> optionalNumber(const char* key) const;
    std::string string(const char* key) const;
    std::optional<std::string> optionalString(const char* key) const;
    bool boolean(const char* key) const;
    std::optional<bool> optionalBoolean(const char* key) const;
    std::vector<std::string> strings(const char* key) const;
    std::map<std::string, std::vector<std::int64_t>> shapes(const char* key) const;

    [[noreturn]] void fail(const std::string& key, const std::string& problem) const;

private:
    const nlohmann::json& required(const char* key) const;
    const nlohmann::json* present(const char* key) const;  // null when missing or null
    std::int64_t integerValue(const nlohmann::json& value, const std::string& key) const;

    nlohmann::json object_;
    std::string file_;
};

}  // namespace ombrisonic::pocketsmalljson
