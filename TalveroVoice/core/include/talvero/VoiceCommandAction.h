#pragma once
// A spoken keyboard command. Raw values equal the case names.
// A plain value; every function is pure and thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvero {

enum class VoiceCommandAction : std::uint8_t {
    pressReturn,
    newLine,
    newParagraph,
    copy,
    paste,
    undo,
    selectAll,
    save,
    stopLive,
};

const std::array<VoiceCommandAction, 9>& allVoiceCommandActions();
// The case name ("pressReturn", ...).
std::string_view rawValue(VoiceCommandAction action);
std::optional<VoiceCommandAction> voiceCommandActionFromRawValue(std::string_view raw);
// What interpretation reports: "Press Return", "New line", ..., "Stop live listening".
std::string_view label(VoiceCommandAction action);

}  // namespace talvero
