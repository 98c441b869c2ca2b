#pragma once
// How the "," and "." of a written amount are read: which one, if any, is the
// decimal mark and which only group digits, and the cents after the mark.
// Two readings exist: the balanced one of the French and Hindi amounts and
// the comma-first one of the German and Spanish money class. Pure,
// thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

struct AmountParts {
    std::string units;                         // ASCII digits before the decimal mark; may be empty
    std::optional<std::string_view> fraction;  // text after the decimal mark, when there is one
};

// Both "," and ".": the last one is the decimal mark (and must occur once),
// the other groups digits. One kind occurring several times only groups. A
// single mark between one to three digits (no leading 0) and exactly three
// digits groups thousands ("1,000"). Any other single mark is the decimal
// mark. Nothing when the last mark occurs more than once alongside the other.
// The fraction refers into `number`.
std::optional<AmountParts> split_amount(std::string_view number);

// Cents of the text after a decimal mark (trimmed): "" 0, "5" 50, "05" 5;
// ASCII digits only, and digits after the second must be zeros ("1.999" is
// not 1.99).
std::optional<std::int64_t> read_cents(std::string_view fraction);

// Full stops that only split groups of three digits after one to three
// leading digits ("1.000", "12.345.678"): thousands separators, never a
// decimal mark.
bool is_point_grouped(std::string_view number);

// Comma-first reading: "," when the number has one, else "." unless the
// full stops only group thousands; 0 when there is no decimal mark.
char comma_first_decimal_mark(std::string_view number);

// Point-first reading: "." when the number has one, else ","; 0 when it has
// neither.
char point_first_decimal_mark(std::string_view number);

// A number before a scale word ("2,5" of "2,5 millionen"), comma-first: the
// whole part, and the text after the decimal mark when there is one.
struct ScaledNumber {
    std::int64_t whole = 0;
    std::optional<std::string_view> fraction;  // refers into the number
};

// Without a mark all ASCII digits are the value; with one, the text before
// it must be ASCII digits only. Nothing when the value does not fit.
std::optional<ScaledNumber> read_scaled_number(std::string_view number);

// An amount read comma-first into whole units and cents: the digits before
// the mark are the units (none is 0); after it one digit gives tens of
// cents, otherwise the first two digits are the cents and the rest is not
// said. Nothing for an empty text, a value that does not fit or a non-digit
// where a cent digit is read.
struct WholeAndCents {
    std::int64_t whole = 0;
    std::int64_t cents = 0;
};
std::optional<WholeAndCents> read_whole_and_cents(std::string_view number);

// The whole part before a decimal mark: an optional "-", then ASCII digits
// or nothing (0), read with its sign so the smallest 64-bit value fits.
// `negative` tells "-0" from "0". Nothing for other text or overflow.
struct SignedWhole {
    bool negative = false;
    std::int64_t value = 0;
};
std::optional<SignedWhole> read_signed_whole(std::string_view whole);

}  // namespace textnorm::tn
