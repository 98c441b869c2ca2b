/*
 * Replaces fixed Chinese terms with their short written forms. It sorts a copy of the constant
 * pair table, then runs one replacement over the whole text per pair, each on the result of the
 * one before. A later pair therefore sees what earlier pairs wrote.
 */
#include "textnorm/itn/zh/whitelist.h"

#include "zh_text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace textnorm::itn::zh::whitelist {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

constexpr std::array<Pair, 20> kPairs = {{
    {"人力资源", "HR"},
    {"自动取款机", "ATM"},
    {"首席执行官", "CEO"},
    {"美国研究生入学考试", "GRE"},
    {"研究生管理专业入学考试", "GMAT"},
    {"全球定位系统", "GPS"},
    {"刷卡机", "POS机"},
    {"数位多功能光碟", "DVD"},
    {"镭射唱片", "CD"},
    {"通用串行总线", "USB"},
    {"统一资源定位符", "URL"},
    {"虚拟专用网络", "VPN"},
    {"网络互联协议", "IP"},
    {"脱氧核糖核酸", "DNA"},
    {"核糖核酸", "RNA"},
    {"平均学分绩点", "GPA"},
    {"发光二极管", "LED"},
    {"可移植文档格式", "PDF"},
    {"社会性网络服务", "SNS"},
    {"博士", "PhD"},
}};

}  // namespace

std::string process(std::string_view text) {
    // Longest spoken form first, so "脱氧核糖核酸" wins over "核糖核酸".
    std::array<Pair, kPairs.size()> ordered = kPairs;
    // Lengths are in UTF-8 bytes; the stable sort leaves terms of equal length in table order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Pair& a, const Pair& b) {
        return a.first.size() > b.first.size();
    });
    std::string out(text);
    for (const auto& [spoken, written] : ordered) out = detail::replace_all(out, spoken, written);
    return out;
}

}  // namespace textnorm::itn::zh::whitelist
