/*
 * Turns the short written forms of street suffixes, compass directions and states into their
 * spoken names. Each lookup searches one fixed table and yields nothing when no key matches.
 * Suffixes are lowered before the search, while directions and states are matched as written, in
 * capitals. "NE" is a key for both Northeast and Nebraska, so the caller has to choose the lookup
 * by the word's place in the address.
 */
#include "textnorm/tn/en/address.h"

#include "textnorm/text_util.h"

#include <iterator>

namespace textnorm::tn::en::address {

namespace {

// Keys must stay lower case, because lookup_suffix lowers the word before it searches. "st." with
// its full stop and "street" written out are not keys, so neither counts as a suffix.
constexpr WordRow kSuffix[] = {
    {"st", "Street"},     {"ave", "Avenue"}, {"blvd", "Boulevard"}, {"rd", "Road"},
    {"dr", "Drive"},      {"ln", "Lane"},    {"ct", "Court"},       {"pl", "Place"},
    {"ter", "Terrace"},   {"cir", "Circle"}, {"way", "Way"},        {"pkwy", "Parkway"},
    {"hwy", "Highway"},   {"expy", "Expressway"}, {"sq", "Square"}, {"trl", "Trail"},
};
// Adding or dropping a row stops the build until this count is changed with it.
static_assert(std::size(kSuffix) == 16);

constexpr WordRow kDirectional[] = {
    {"N", "North"},      {"S", "South"},      {"E", "East"},       {"W", "West"},
    {"NE", "Northeast"}, {"NW", "Northwest"}, {"SE", "Southeast"}, {"SW", "Southwest"},
};
static_assert(std::size(kDirectional) == 8);

constexpr WordRow kState[] = {
    {"AL", "Alabama"},        {"AK", "Alaska"},        {"AZ", "Arizona"},
    {"AR", "Arkansas"},       {"CA", "California"},    {"CO", "Colorado"},
    {"CT", "Connecticut"},    {"DE", "Delaware"},      {"FL", "Florida"},
    {"GA", "Georgia"},        {"HI", "Hawaii"},        {"ID", "Idaho"},
    {"IL", "Illinois"},       {"IN", "Indiana"},       {"IA", "Iowa"},
    {"KS", "Kansas"},         {"KY", "Kentucky"},      {"LA", "Louisiana"},
    {"ME", "Maine"},          {"MD", "Maryland"},      {"MA", "Massachusetts"},
    {"MI", "Michigan"},       {"MN", "Minnesota"},     {"MS", "Mississippi"},
    {"MO", "Missouri"},       {"MT", "Montana"},       {"NE", "Nebraska"},
    {"NV", "Nevada"},         {"NH", "New Hampshire"}, {"NJ", "New Jersey"},
    {"NM", "New Mexico"},     {"NY", "New York"},      {"NC", "North Carolina"},
    {"ND", "North Dakota"},   {"OH", "Ohio"},          {"OK", "Oklahoma"},
    {"OR", "Oregon"},         {"PA", "Pennsylvania"},  {"RI", "Rhode Island"},
    {"SC", "South Carolina"}, {"SD", "South Dakota"},  {"TN", "Tennessee"},
    {"TX", "Texas"},          {"UT", "Utah"},          {"VT", "Vermont"},
    {"VA", "Virginia"},       {"WA", "Washington"},    {"WV", "West Virginia"},
    {"WI", "Wisconsin"},      {"WY", "Wyoming"},
};
static_assert(std::size(kState) == 50);

}  // namespace

const WordTable SUFFIX{kSuffix};
const WordTable DIRECTIONAL{kDirectional};
const WordTable STATE{kState};

std::optional<std::string_view> lookup_suffix(std::string_view word) {
    return lookup(SUFFIX, text::ascii_lower(word));
}

std::optional<std::string_view> lookup_directional(std::string_view word) {
    return lookup(DIRECTIONAL, word);
}

// The case is kept: "TX" gives "Texas", while "Tx" finds nothing.
std::optional<std::string_view> lookup_state(std::string_view word) {
    return lookup(STATE, word);
}

}  // namespace textnorm::tn::en::address
