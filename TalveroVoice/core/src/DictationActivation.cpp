/*
 * Ties the two activations to their raw strings through one table, which serves the list of cases
 * and the lookups in both directions, so the names cannot differ between reading and writing.
 */
#include "talvero/DictationActivation.h"

#include "RawValues.h"

namespace talvero {
namespace {

constexpr std::array<detail::EnumRow<DictationActivation>, 2> kActivationRows{{
    {DictationActivation::tap, "tap", "", ""},
    {DictationActivation::hold, "hold", "", ""},
}};

}  // namespace

const std::array<DictationActivation, 2>& allDictationActivations() {
    static const auto cases = detail::casesOf(kActivationRows);
    return cases;
}

std::string_view rawValue(DictationActivation activation) { return detail::rowOf(kActivationRows, activation).raw; }

std::optional<DictationActivation> dictationActivationFromRawValue(std::string_view raw) {
    return detail::caseOfRaw(kActivationRows, raw);
}

}  // namespace talvero
