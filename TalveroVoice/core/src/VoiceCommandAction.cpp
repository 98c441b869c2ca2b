/*
 * Ties each voice command to its raw string and its label through one table, which the lookups in
 * both directions and the list of cases read, so they cannot drift apart.
 */
#include "talvero/VoiceCommandAction.h"

#include "RawValues.h"

namespace talvero {
namespace {

using CommandRow = detail::EnumRow<VoiceCommandAction>;
// A new action needs a row here, and the 9 must grow both here and in the return type of
// allVoiceCommandActions.
constexpr std::array<CommandRow, 9> kVoiceCommandRows{{
    {VoiceCommandAction::pressReturn, "pressReturn", "Press Return", ""},
    {VoiceCommandAction::newLine, "newLine", "New line", ""},
    {VoiceCommandAction::newParagraph, "newParagraph", "New paragraph", ""},
    {VoiceCommandAction::copy, "copy", "Copy last text", ""},
    {VoiceCommandAction::paste, "paste", "Paste", ""},
    {VoiceCommandAction::undo, "undo", "Undo", ""},
    {VoiceCommandAction::selectAll, "selectAll", "Select all", ""},
    {VoiceCommandAction::save, "save", "Save", ""},
    {VoiceCommandAction::stopLive, "stopLive", "Stop live listening", ""},
}};

}  // namespace

// The list is built on the first call and kept, so the returned reference stays valid after the
// call.
const std::array<VoiceCommandAction, 9>& allVoiceCommandActions() {
    static const auto cases = detail::casesOf(kVoiceCommandRows);
    return cases;
}

std::string_view rawValue(VoiceCommandAction action) { return detail::rowOf(kVoiceCommandRows, action).raw; }

std::optional<VoiceCommandAction> voiceCommandActionFromRawValue(std::string_view raw) {
    return detail::caseOfRaw(kVoiceCommandRows, raw);
}

std::string_view label(VoiceCommandAction action) { return detail::rowOf(kVoiceCommandRows, action).title; }

}  // namespace talvero
