#include "textnorm/tn/de/whitelist.h"

namespace textnorm::tn::de::whitelist {

namespace {

constexpr WordRow kRows[] = {
    {"Dr.", "doktor"},
    {"Dr", "doktor"},
    {"Hr.", "herr"},
    {"Hr", "herr"},
    {"Fr.", "frau"},
    {"Fr", "frau"},
    {"Prof.", "professor"},
    {"Prof", "professor"},
    {"St.", "sankt"},
    {"St", "sankt"},
    {"Jr.", "junior"},
    {"Sr.", "senior"},
    {"z.B.", "zum beispiel"},
    {"d.h.", "das heisst"},
    {"usw.", "und so weiter"},
    {"etc.", "et cetera"},
    {"bzw.", "beziehungsweise"},
    {"evtl.", "eventuell"},
    {"ca.", "circa"},
    {"Nr.", "nummer"},
    {"Str.", "strasse"},
    {"GmbH", "gesellschaft mit beschraenkter haftung"},
    {"AG", "aktiengesellschaft"},
    {"Abt.", "abteilung"},
    {"Tel.", "telefon"},
};
static_assert(std::size(kRows) == 25);

}  // namespace

const WordTable WHITELIST{kRows};

std::optional<std::string> parse(std::string_view span) {
    return lookup_trimmed(WHITELIST, span);
}

}  // namespace textnorm::tn::de::whitelist
