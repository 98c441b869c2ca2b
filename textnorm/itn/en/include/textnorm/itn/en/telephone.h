#pragma once
// English utterances spoken as digit sequences: dotted digit groups
// (192.168.0.1), identity numbers after the word "ssn" (123-45-6789),
// letter-and-number codes ("g p u forty ninety" -> GPU 4090) and telephone
// numbers (555-1234, +44 207-946-0123). Pure functions; safe on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::telephone {

// The written form of the whole text, or nothing when it is none of the forms.
std::optional<std::string> parse(std::string_view text);

// Digits and numbers read from lower-case words, in order, without spaces
// ("double five" 55, "triple one" 111, "forty two" 42); nothing when none.
std::optional<std::string> words_to_digits(std::string_view text);

// A lower-case telephone number laid out by its digit count, with an optional
// "plus" country code; nothing when it is not one.
std::optional<std::string> format_phone(std::string_view text);

// "zero", "oh", "o" -> '0', "one".."nine" -> '1'..'9' (lower-case words).
std::optional<char> digit_of(std::string_view word);

// "ten".."nineteen".
bool is_teen(std::string_view word);

// "twenty".."ninety".
bool is_tens(std::string_view word);

// Some white-space separated word is a scale word ("hundred", "lakh", ...).
bool has_scale_word(std::string_view text);

// Letters written in capitals ("gpu", "usb", ...).
bool is_known_acronym(std::string_view letters);

}  // namespace textnorm::itn::en::telephone
