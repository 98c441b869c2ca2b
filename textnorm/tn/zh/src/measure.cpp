#include "textnorm/tn/zh/measure.h"

#include "textnorm/tn/unit_candidates.h"

#include <iterator>

namespace textnorm::tn::zh::measure {

namespace {

constexpr UnitRow kUnits[] = {
    {"mm", {"haomi"}},
    {"cm", {"limi"}},
    {"m", {"mi"}},
    {"km", {"gongli"}},
    {"in", {"yingcun"}},
    {"ft", {"yingchi"}},
    {"mi", {"yingli"}},
    {"mg", {"haoke"}},
    {"g", {"ke"}},
    {"kg", {"gongjin"}},
    {"lb", {"bang"}},
    {"oz", {"angsi"}},
    {"t", {"dun"}},
    {"ml", {"haosheng"}},
    {"l", {"sheng"}},
    {"L", {"sheng"}},
    {"km/h", {"gongli mei xiaoshi"}},
    {"mph", {"yingli mei xiaoshi"}},
    {"m/s", {"mi mei miao"}},
    {"s", {"miao"}},
    {"sec", {"miao"}},
    {"min", {"fenzhong"}},
    {"h", {"xiaoshi"}},
    {"hr", {"xiaoshi"}},
    {"°C", {"sheshidu"}},
    {"°F", {"huashidu"}},
    {"KB", {"qianzi jie"}},
    {"MB", {"zhaozi jie"}},
    {"GB", {"jizi jie"}},
    {"TB", {"taizi jie"}},
    {"Hz", {"hezi"}},
    {"kHz", {"qianhezi"}},
    {"MHz", {"zhaohezi"}},
    {"GHz", {"jihezi"}},
};
static_assert(std::size(kUnits) == 34);

}  // namespace

const std::span<const UnitRow> UNITS{kUnits};

std::optional<UnitInfo> lookup_unit(std::string_view symbol) {
    return detail::lookup_unit(UNITS, symbol);
}

std::vector<const UnitRow*> unit_candidates(std::string_view span) {
    return detail::unit_candidates(UNITS, span);
}

}  // namespace textnorm::tn::zh::measure
