/*
 * Pins how a spoken transcript becomes text or a command, through tables of inputs and exact
 * results. The long table drives interpretTranscript with both switches, commands and a required
 * wake phrase, and compares text, action and label at once. Smaller tests cover the command
 * labels, raw values and phrases, and the whitespace clean-up alone.
 */
#include "talvero/TranscriptInterpretation.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvero {
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// InterpretationResult; in the unnamed one below, failures would lose this readable form.
void PrintTo(const InterpretationResult& result, std::ostream* out) {
    *out << "{\"" << result.text << "\", " << (result.action ? rawValue(*result.action) : "none") << ", "
         << result.label.value_or("none") << "}";
}
}  // namespace talvero

namespace {

using talvero::InterpretationResult;
using talvero::VoiceCommandAction;

InterpretationResult textResult(const std::string& text) {
    return InterpretationResult{text, std::nullopt, std::nullopt};
}
// A command carries no text. Its label comes from the code under test, so the exact wording is
// pinned in EveryCommandLabel instead.
InterpretationResult command(VoiceCommandAction action) {
    return InterpretationResult{"", action, std::string(talvero::label(action))};
}
// A missing wake phrase shows in the label alone: there is no action, and the text is kept.
InterpretationResult wakeMissing(const std::string& text) {
    return InterpretationResult{text, std::nullopt, std::string(talvero::kWakeWordRequiredLabel)};
}

TEST(InterpretationTest, Golden) {
    struct Row {
        const char* name;
        std::string transcript;
        bool commands;
        bool wakeRequired;
        InterpretationResult expected;
    };
    const std::vector<Row> rows{
        {"empty", "", true, true, {}},
        {"blank with the wake phrase required", "  \n ", false, true, {}},
        {"wake phrase with comma", "Talvero, write this down", false, true, textResult("write this down")},
        {"wake phrase with space", "hey talvero  hello there", false, true, textResult("hello there")},
        {"okay and ok", "OK talvero, hi", false, true, textResult("hi")},
        {"two spaces inside the phrase", "okay  talvero hello", false, true, wakeMissing("okay  talvero hello")},
        {"wake word then a period", "talvero. hello", false, true, wakeMissing("talvero. hello")},
        {"wake word alone", "  talvero  ", false, true, wakeMissing("talvero")},
        {"missing wake phrase keeps the text", " hello there ", true, true, wakeMissing("hello there")},
        {"optional wake phrase removed with commands on", "hey talvero hello", true, false, textResult("hello")},
        {"wake phrase kept with commands off", "hey talvero hello", false, false, textResult("hey talvero hello")},
        {"command after the wake phrase", "Hey talvero, copy that.", true, false, command(VoiceCommandAction::copy)},
        {"command only as a whole utterance", "please copy that", true, false, textResult("please copy that")},
        {"new line as a command", "New line", true, false, command(VoiceCommandAction::newLine)},
        {"new line as text", "new line", false, false, textResult("")},
        {"new line between words", "first new line second", false, false, textResult("first\nsecond")},
        {"spoken punctuation", "hello comma world period", false, false, textResult("hello, world.")},
        {"a dictated break survives the next mark", "end period new paragraph next question mark new line ok", false,
         false, textResult("end.\n\nnext?\nok")},
        {"inside a word", "periodic table", false, false, textResult("periodic table")},
        {"any case, and letters that fold to ASCII", "one COMMA two \u212Aomma three Exclamation Point", false, false,
         textResult("one, two, three!")},
        {"Stop is no command", "Stop", true, false, textResult("Stop")},
        {"stopp is", "stopp", true, false, command(VoiceCommandAction::stopLive)},
        {"German command", "Alles auswählen!", true, false, command(VoiceCommandAction::selectAll)},
        {"German punctuation", "hallo komma welt punkt neuer absatz weiter", false, false,
         textResult("hallo, welt.\n\nweiter")},
        {"German quotes", "er sagte anführungszeichen ja close quote", false, false, textResult("er sagte „ja“")},
        {"symbols", "a backslash b dollar sign c at sign d", false, false, textResult("a\\b$c@d")},
        {"dash and parentheses", "a dash b open parenthesis c close parenthesis", false, false,
         textResult("a – b (c)")},
        {"commands off keep command words as text", "copy that", false, false, textResult("copy that")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(talvero::interpretTranscript(row.transcript, row.commands, row.wakeRequired), row.expected)
            << row.name;
    }
}

TEST(InterpretationTest, EveryCommandLabel) {
    // The loop compares by index, so the rows must keep the order of allVoiceCommandActions(); a
    // new action needs its row at the same place.
    const std::vector<std::pair<VoiceCommandAction, std::string>> labels{
        {VoiceCommandAction::pressReturn, "Press Return"},
        {VoiceCommandAction::newLine, "New line"},
        {VoiceCommandAction::newParagraph, "New paragraph"},
        {VoiceCommandAction::copy, "Copy last text"},
        {VoiceCommandAction::paste, "Paste"},
        {VoiceCommandAction::undo, "Undo"},
        {VoiceCommandAction::selectAll, "Select all"},
        {VoiceCommandAction::save, "Save"},
        {VoiceCommandAction::stopLive, "Stop live listening"}};
    // ASSERT ends the test here, since with fewer actions than rows the loop would read past the
    // end of the actions.
    ASSERT_EQ(talvero::allVoiceCommandActions().size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(talvero::allVoiceCommandActions()[i], labels[i].first);
        EXPECT_EQ(talvero::label(labels[i].first), labels[i].second);
        EXPECT_EQ(talvero::voiceCommandActionFromRawValue(talvero::rawValue(labels[i].first)), labels[i].first);
    }
    // An unknown raw value gives nothing rather than some default action.
    EXPECT_FALSE(talvero::voiceCommandActionFromRawValue("PressReturn"));
    const std::vector<std::pair<std::string, VoiceCommandAction>> phrases{
        {"press enter", VoiceCommandAction::pressReturn},
        {"hit return", VoiceCommandAction::pressReturn},
        {"Eingabe", VoiceCommandAction::pressReturn},
        {"neue Zeile", VoiceCommandAction::newLine},
        {"neuer Absatz", VoiceCommandAction::newParagraph},
        {"kopieren", VoiceCommandAction::copy},
        {"einfügen", VoiceCommandAction::paste},
        {"Rückgängig.", VoiceCommandAction::undo},
        {"undo that", VoiceCommandAction::undo},
        {"save that", VoiceCommandAction::save},
        {"speichern", VoiceCommandAction::save},
        {"stop dictation", VoiceCommandAction::stopLive},
        {"aufhören", VoiceCommandAction::stopLive},
        {"paste this", VoiceCommandAction::paste}};
    // Letter case and a closing period do not count, as "neue Zeile" and "Rückgängig." show, and
    // several phrases may lead to one action.
    for (const auto& [phrase, action] : phrases) {
        EXPECT_EQ(talvero::interpretTranscript(phrase, true, false).action, action) << phrase;
    }
}

TEST(InterpretationTest, NormalizeWhitespaceGolden) {
    // Runs of spaces and tabs shrink to one space, and the space before a mark goes. Line breaks
    // stay but lose the spaces beside them, and four in a row become two, which leaves one blank
    // line. The ellipsis takes several bytes in UTF-8 and still counts as a mark.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"a \t b", "a b"},  {"a , b .", "a, b."},     {"x\n  y", "x\ny"},
        {"x  \ny", "x\ny"}, {"a\n\n\n\nb", "a\n\nb"}, {"  wait … ", "wait…"},
    };
    for (const auto& [input, expected] : rows) EXPECT_EQ(talvero::normalizeWhitespace(input), expected) << input;
}

}  // namespace
