#pragma once
// Telephone and address tables of the languages whose rule path reads both the
// same way (digit groups joined by a comma, addresses spelled with one word set).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "textnorm/tn/announced_number.h"
#include "textnorm/tn/spelled_electronic.h"

namespace textnorm::tables {

using TelephoneReader = std::optional<std::string> (*)(std::string_view span);
using DigitSpeller = std::string (*)(std::string_view digits);

// "telephone_words.tsv" (the "+" word, the group joiner) and "electronic.tsv"
// (each character and prefix of an address in words).
void writeAddressTables(const std::filesystem::path& dir, TelephoneReader telephone, DigitSpeller spellDigits,
                        const tn::SpelledElectronicWords& spelled);

// "telephone_words.tsv" alone: the "+" word and the group joiner.
void writeTelephoneWords(const std::filesystem::path& dir, TelephoneReader telephone, DigitSpeller spellDigits);

// "phone_word.tsv": the words that announce a telephone number and those that
// may stand between it and the number, each with its kind.
void writePhoneWordTable(const std::filesystem::path& dir, const tn::AnnouncingWords& words);

// The same rows for any number a word announces, in `file`.
void writeAnnouncingWordTable(const std::filesystem::path& dir, const std::string& file,
                              const tn::AnnouncingWords& words);

}  // namespace textnorm::tables
