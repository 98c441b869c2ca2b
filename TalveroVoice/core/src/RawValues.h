#pragma once
// Lookup of an enumeration's rows (case, raw value, texts) shared by the value
// types: one table per enumeration, in the order of its case list.

#include "talvero/DecodingError.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace talvero::detail {

template <typename E>
struct EnumRow {
    E value;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;  // empty where the type has none
};

template <typename E, std::size_t N>
const EnumRow<E>& rowOf(const std::array<EnumRow<E>, N>& table, E value) {
    for (const auto& row : table) {
        if (row.value == value) return row;
    }
    return table.front();  // unreachable for a complete table
}

// Exact, case-sensitive match of the raw value.
template <typename E, std::size_t N>
std::optional<E> caseOfRaw(const std::array<EnumRow<E>, N>& table, std::string_view raw) {
    for (const auto& row : table) {
        if (row.raw == raw) return row.value;
    }
    return std::nullopt;
}

template <typename E, std::size_t N>
std::array<E, N> casesOf(const std::array<EnumRow<E>, N>& table) {
    std::array<E, N> cases{};
    for (std::size_t i = 0; i < N; ++i) cases[i] = table[i].value;
    return cases;
}

// A JSON string holding one of the raw values; anything else is a DecodingError.
template <typename Json, typename E, std::size_t N>
E decodeRaw(const std::array<EnumRow<E>, N>& table, const Json& json, std::string_view typeName) {
    if (!json.is_string()) throw DecodingError(std::string(typeName) + ": expected a string");
    const auto& text = json.template get_ref<const std::string&>();
    if (auto value = caseOfRaw(table, text)) return *value;
    throw DecodingError(std::string(typeName) + ": unknown raw value \"" + text + "\"");
}

template <typename Json, typename E, std::size_t N>
void encodeRaw(const std::array<EnumRow<E>, N>& table, Json& json, E value) {
    json = std::string(rowOf(table, value).raw);
}

}  // namespace talvero::detail
