/*
 * Golden tables fix two Chinese passes: ordinal::process writes the number after 第 in digits, and
 * whitelist::process swaps fixed names for their abbreviations. Both run over whole texts, so
 * several matches and the text between them are covered.
 */
#include "textnorm/itn/zh/ordinal.h"
#include "textnorm/itn/zh/whitelist.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace ordinal = textnorm::itn::zh::ordinal;
namespace whitelist = textnorm::itn::zh::whitelist;

namespace {

// 万 stays as a unit, and a bare 第万 reads as 第1万. Digit runs such as 一二 are refused.
TEST(ZhOrdinal, NumbersAfterDiInPlainDigits) {
    const textnorm::test_support::Golden table[] = {
        {"第一", "第1"},
        {"第二十 第三", "第20 第3"},
        {"他是第一百二十三个", "他是第123个"},
        {"第一千二百名", "第1200名"},
        {"第三万名", "第3万名"},
        {"第万", "第1万"},
        {"第", "第"},
        {"第第二", "第第2"},
        {"第一二", "第一二"},
        {"第一万亿", "第一万亿"},
        {"没有序数", "没有序数"},
        {"", ""},
    };
    textnorm::test_support::expect_table(ordinal::process, table);
}

// 脱氧核糖核酸 contains 核糖核酸, so trying the shorter name first would leave 脱氧RNA instead of DNA.
TEST(ZhWhitelist, ReplacesNamesLongestFirst) {
    const textnorm::test_support::Golden table[] = {
        {"我有一个博士学位", "我有一个PhD学位"},
        {"人力资源部", "HR部"},
        {"刷卡机", "POS机"},
        {"脱氧核糖核酸和核糖核酸", "DNA和RNA"},
        {"研究生管理专业入学考试", "GMAT"},
        {"美国研究生入学考试", "GRE"},
        {"自动取款机和全球定位系统", "ATM和GPS"},
        {"首席执行官", "CEO"},
        {"数位多功能光碟镭射唱片", "DVDCD"},
        {"通用串行总线统一资源定位符虚拟专用网络网络互联协议", "USBURLVPNIP"},
        {"平均学分绩点发光二极管可移植文档格式社会性网络服务", "GPALEDPDFSNS"},
        {"没有", "没有"},
        {"", ""},
    };
    textnorm::test_support::expect_table(whitelist::process, table);
}

}  // namespace
