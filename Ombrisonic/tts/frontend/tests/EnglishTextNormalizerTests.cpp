/*
 * Exercises the way English text becomes speakable words. Roman numerals are replaced first, then
 * the grammar is asked, and the front end's own rules read what the grammar left or, if it gave no
 * answer, the input itself. Most tests pass in a stand-alone grammar function to fix what that
 * step returns, so that one stage can be seen by itself. Calls without that argument use the real
 * grammar.
 */
#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrisonic {
namespace {

// Answers nothing, which leaves the whole reading to the front end's own rules.
const GrammarCall kNoGrammar = [](std::string_view, std::string_view) -> std::optional<std::string> {
    return std::nullopt;
};
// Hands the text back unchanged, as a grammar does that found nothing to read.
const GrammarCall kEchoGrammar = [](std::string_view text, std::string_view) -> std::optional<std::string> {
    return std::string(text);
};

// What the grammar was handed, answering null.
struct RecordingGrammar {
    std::string handed;
    std::string language;
    // The returned function writes into this object through a captured pointer, so the object must
    // outlive it and stay in place.
    GrammarCall call() {
        return [this](std::string_view text, std::string_view code) -> std::optional<std::string> {
            handed = text;
            language = code;
            return std::nullopt;
        };
    }
};

// Without a grammar reading them, addresses are said by the front end's own words.
TEST(EnglishTextNormalizerTest, ElectronicAddressesAreSaidWithoutTheGrammar) {
    // Digits in an address are said one by one, so "user12" ends in "one two" and not "twelve".
    // The slash at the end of "/docs/" is dropped, but the full stop after "/docs." stays as the
    // end of the sentence. A lone "@" and "a.b" do not count as addresses. The time in the second
    // row shows that the other rules still run on the same text.
    const std::pair<const char*, const char*> rows[] = {
        {"jane@example.com", "jane at example dot com"},
        {"write to j.doe_2@my-site.org by 10:30 PM", "write to j dot doe underscore two at my dash site dot org by ten thirty p m"},
        {"mail user12@example.com", "mail user one two at example dot com"},
        {"https://example.com", "HTTPS colon slash slash example dot com"},
        {"see http://www.example.com/docs/ now", "see HTTP colon slash slash WWW dot example dot com slash docs now"},
        {"read https://example.com/docs.", "read HTTPS colon slash slash example dot com slash docs."},
        {"www.example.com", "WWW dot example dot com"},
        {"an @ sign and a.b", "an @ sign and a.b"},
    };
    for (const auto& [text, spoken] : rows) EXPECT_EQ(EnglishTextNormalizer::normalize(text, kNoGrammar), spoken) << text;
}

// The grammar reads addresses itself, so it gets them as written; one it leaves
// whole is said afterwards, and what it said is not read again.
TEST(EnglishTextNormalizerTest, TheGrammarReadsAddressesFirst) {
    RecordingGrammar recording;
    EnglishTextNormalizer::normalize("mail jane@example.com", recording.call());
    // The address must arrive untouched, with its "@" and its point still in place.
    EXPECT_EQ(recording.handed, "mail jane@example.com");

    const GrammarCall readsNumbersOnly = [](std::string_view, std::string_view) -> std::optional<std::string> {
        return std::string("three for jane@example.com");
    };
    // The "3" is read by the grammar and the address by the front end, so one sentence needs both.
    EXPECT_EQ(EnglishTextNormalizer::normalize("3 for jane@example.com", readsNumbersOnly),
              "three for jane at example dot com");
    const GrammarCall readsAll = [](std::string_view, std::string_view) -> std::optional<std::string> {
        return std::string("HTTPS colon slash slash WWW dot example dot com");
    };
    // The answer holds no address any more and has to come through word for word.
    EXPECT_EQ(EnglishTextNormalizer::normalize("https://www.example.com", readsAll),
              "HTTPS colon slash slash WWW dot example dot com");
}

TEST(EnglishTextNormalizerTest, FallbackRules) {
    // The edges matter most here. "13:00 pm" stays as written, since 13 is no hour on a
    // twelve-hour clock, and "1,000" stays too. "007" is said digit by digit because of its
    // leading zeros. "1905" is read as a year, but "2100" as a plain number. "10:05 a.m." loses
    // the points of "a.m.", the last one included.
    const std::pair<const char*, const char*> rows[] = {
        {"It is 3:30 PM now", "It is three thirty p m now"},
        {"10:05 a.m.", "ten oh five a m"},
        {"at 12:00am", "at twelve o'clock a m"},
        {"13:00 pm", "13:00 pm"},
        {"the 1990s", "the nineteen nineties"},
        {"2000s", "two thousands"},
        {"the '80s", "the eighties"},
        {"1995s", "one thousand nine hundred ninety five s"},  // no decade; its digits said apart
        {"pi is 3.14", "pi is three point one four"},
        {"21st", "twenty first"},
        {"the 2nd and 13th", "the second and thirteenth"},
        {"2st", "two st"},  // no ordinal
        {"Use A4 or mp3, x86b", "Use A four or mp three, x eighty six b"},
        {"007", "zero zero seven"},
        {"in 1905", "in nineteen oh five"},
        {"2100", "two thousand one hundred"},
        {"1,000", "1,000"},
        {"42 apples", "forty two apples"},
        {"no digits here", "no digits here"},
        {"v1.2.3", "version one point two point three"},
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(EnglishTextNormalizer::normalize(input, kNoGrammar), expected) << input;
        // The same text back counts as no answer.
        EXPECT_EQ(EnglishTextNormalizer::normalize(input, kEchoGrammar), expected) << input;
    }
}

TEST(EnglishTextNormalizerTest, RomanNumeralsBeforeTheGrammar) {
    // Numerals are read up to 39: "(xxxix)" changes, "(xl)" does not, and "(IIII)" is no valid
    // numeral. A lone "(I)", "(v)" or "(xx)" could be something else and stays, while "(XX) and
    // (V)" support each other and are both read. Without an opening bracket, "ii." is read at the
    // start and "iii)" after a semicolon, but "x)" is left. "word(iv)" stays because it is joined
    // to a word.
    const std::pair<const char*, const char*> rows[] = {
        {"Chapter (iv) begins", "Chapter (four) begins"},
        {"(I) alone", "(I) alone"},
        {"(v) alone", "(v) alone"},
        {"(xx) alone", "(xx) alone"},
        {"(XX) and (V)", "(twenty) and (five)"},
        {"(xxxix)", "(thirty nine)"},
        {"(IIII) and (xl)", "(IIII) and (xl)"},
        {"ii. Second point", "two. Second point"},
        {"intro; iii) third", "intro; three) third"},
        {"x) item", "x) item"},
        {"word(iv)", "word(iv)"},
    };
    for (const auto& [input, expected] : rows) {
        // A fresh recorder for each row, so text left from the row before cannot pass the check.
        RecordingGrammar grammar;
        // The result is ignored on purpose; the test is about the text handed over, before the
        // later rules change it.
        EnglishTextNormalizer::normalize(input, grammar.call());
        EXPECT_EQ(grammar.handed, expected) << input;
        EXPECT_EQ(grammar.language, "en");
    }
}

// What the grammar leaves as written still goes through the front end's own
// rules: no digit reaches the phonemizer because the grammar read something else.
TEST(EnglishTextNormalizerTest, WhatTheGrammarLeavesGoesThroughTheRules) {
    // Ignores its input and returns a mix of words and unread digits, so anything expected below
    // can only come from this answer.
    const GrammarCall partly = [](std::string_view, std::string_view) -> std::optional<std::string> {
        return std::string("grammar says 42, the 1990s, 3.5 and 7th at 9:30 pm");
    };
    // Number, decade, decimal, ordinal and time each go through a different rule, all within one
    // answer.
    EXPECT_EQ(EnglishTextNormalizer::normalize("it is 42", partly),
              "grammar says forty two, the nineteen nineties, three point five and seventh at nine thirty p m");
    const GrammarCall allRead = [](std::string_view, std::string_view) -> std::optional<std::string> {
        return std::string("grammar says forty two");
    };
    EXPECT_EQ(EnglishTextNormalizer::normalize("it is 42", allRead), "grammar says forty two");
    // Canonically equal text is no change: the fallback runs.
    const GrammarCall decomposed = [](std::string_view, std::string_view) -> std::optional<std::string> {
        return std::string("cafe\u0301 7");
    };
    // The answer spells the accent as a separate character, but the expected text has the
    // single-character form. The rules must therefore have worked on the input and not on the
    // answer.
    EXPECT_EQ(EnglishTextNormalizer::normalize("caf\u00E9 7", decomposed), "caf\u00E9 seven");
}

TEST(EnglishTextNormalizerTest, RealGrammar) {
    const auto spoken = EnglishTextNormalizer::normalize("Chapter (iv) begins");
    // "iv" is turned into "four" before the grammar runs, so this checks that the real grammar
    // keeps the word.
    EXPECT_NE(spoken.find("four"), std::string::npos) << spoken;
    EXPECT_EQ(spoken.find("iv"), std::string::npos) << spoken;
    EXPECT_EQ(EnglishTextNormalizer::normalize("plain words only"), "plain words only");
    const auto number = EnglishTextNormalizer::normalize("I have 3 apples");
    EXPECT_NE(number.find("three"), std::string::npos) << number;
}

// What every English voice gets: the grammar reads these itself, so the fallback
// rules never see them.
TEST(EnglishTextNormalizerTest, RealGrammarReadsDecadesTimesAndAddresses) {
    // Some wordings tell which side did the reading: the grammar says "PM" where the fallback
    // rules say "p m". "30s" is a duration, while "'80s" with its apostrophe is a decade.
    const std::pair<const char*, const char*> rows[] = {
        {"the 1990s", "the nineteen nineties"},
        {"in the '80s", "in the eighties"},
        {"the 2010s", "the twenty tens"},
        {"wait 30s", "wait thirty seconds"},
        {"at 10:30:15", "at ten hours thirty minutes and fifteen seconds"},
        {"at 5:30 pm EST", "at five thirty PM EST"},
        {"mail jane@example.com", "mail jane at example dot com"},
        // One reading per address, whichever side reads it: the grammar's, or the
        // front end's for what the grammar leaves whole (the query here).
        {"https://www.example.com/path", "HTTPS colon slash slash WWW dot example dot com slash path"},
        {"mail j.doe_2@my-site.org now", "mail j dot doe underscore two at my dash site dot org now"},
        {"write to jane@example.co.uk or 3 friends", "write to jane at example dot co dot UK or three friends"},
        {"go to http://example.com/find?q=1 now",
         "go to HTTP colon slash slash example dot com slash find question mark q equals one now"},
    };
    for (const auto& [input, expected] : rows) EXPECT_EQ(EnglishTextNormalizer::normalize(input), expected) << input;
}


// Symbols the phonemizer would read out or drop are words before it, whether
// the grammar left them or nothing read the text at all: hosts with ports, IP
// addresses, "ftp://" addresses, version numbers, vulgar fractions, hashtags.
TEST(EnglishTextNormalizerTest, SymbolsBecomeWords) {
    const std::pair<const char*, const char*> rows[] = {
        {"Open localhost:5000 now.", "Open localhost colon five zero zero zero now."},
        {"Ping 10.0.0.1:8080 now.", "Ping one zero dot zero dot zero dot one colon eight zero eight zero now."},
        {"Ask db.example.org:5432 first.", "Ask db dot example dot org colon five four three two first."},
        {"Ping 192.168.1.10 now.", "Ping one nine two dot one six eight dot one dot one zero now."},
        {"Log in at https://example.com:8443/login today.",
         "Log in at HTTPS colon slash slash example dot com colon eight four four three slash login today."},
        {"Get ftp://files.example.com/pub/readme.txt now.",
         "Get FTP colon slash slash files dot example dot com slash pub slash readme dot txt now."},
        {"Version 4.2.1 is out.", "Version four point two point one is out."},
        {"Update to v10.15.7 today.", "Update to version ten point fifteen point seven today."},
        {"Build 2.0.13 fixed it.", "Build two point zero point thirteen fixed it."},
        {"Add \u00BD cup and 1\u00BD spoons.", "Add one half cup and one and a half spoons."},
        {"Use \u2154 of it.", "Use two thirds of it."},
        {"Follow #TalveroVoice and #speech_tools.", "Follow hashtag Talvero Voice and hashtag speech tools."},
        {"We are #1 again.", "We are number one again."},
    };
    // Both calls must give the same words, so the reading does not depend on whether the grammar
    // answered.
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(EnglishTextNormalizer::normalize(input), expected) << "grammar: " << input;
        EXPECT_EQ(EnglishTextNormalizer::normalize(input, kNoGrammar), expected) << "no grammar: " << input;
    }
}

}  // namespace
}  // namespace ombrisonic
