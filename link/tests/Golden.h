/*
 * Gives tests one shared, read-only JSON document and a decoder from hex text to bytes.
 */
#pragma once
// The reference values written by tools/make_link_golden.py.

#include <nlohmann/json.hpp>

#include <fstream>

#include "sembrel/Bytes.h"

namespace linktest {

inline const nlohmann::json& golden() {
    // A missing or malformed file makes parse throw; the next call then tries again.
    static const nlohmann::json values = [] {
        std::ifstream in(SEMBREL_GOLDEN_FILE);
        return nlohmann::json::parse(in);
    }();
    return values;
}

inline sembrel::Bytes fromHex(const std::string& hex) {
    sembrel::Bytes out;
    // An odd last digit is dropped: "0aff1" gives 0x0A, 0xFF.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

}  // namespace linktest
