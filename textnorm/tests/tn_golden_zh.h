#pragma once
// The Chinese written-to-spoken sentence table of the rule-based normalizer,
// one span per class of the Chinese chain. Words stand apart by spaces, as the
// tokenizer splits at white space only. The grammar path runs it too
// (tn_fst_agreement_test.cpp).

#include "tn_sentence_table.h"

namespace textnorm::test_support {

inline constexpr SentenceCase kChineseSentenceGolden[] = {
    // money: yuan with jiao and fen; other currencies say the cents as digits
    {"他付了 ¥12.34 现金", "他付了 shi er yuan san jiao si fen 现金"},
    {"门票 100元 一张", "门票 yi bai yuan 一张"},
    {"花了 $1.5 和 €3", "花了 yi dian wu ling meiyuan 和 san ouyuan"},
    // measure: the two-token span wins over the bare number
    {"跑了 5 km 路", "跑了 wu gongli 路"},
    {"增长 50% 左右", "增长 bai fen zhi wu shi 左右"},
    // date and time: the words around them stay
    {"会议在 2024年1月5日 开始", "会议在 er ling er si nian yi yue wu ri 开始"},
    {"会议 2024年1月5日 14:30 开始", "会议 er ling er si nian yi yue wu ri shi si dian san shi fen 开始"},
    {"January 5, 2024 见", "er ling er si nian yi yue wu ri 见"},
    // telephone: a full stop before the number stays with its word
    {"电话 010-8888-6666 。", "电话 ling yi ling, ba ba ba ba, liu liu liu liu 。"},
    {"Tel. 010-8888-6666", "Tel. ling yi ling, ba ba ba ba, liu liu liu liu"},
    {"他是 第3 名", "他是 di san 名"},
    {"约 0.25 吨", "约 ling dian er wu 吨"},
    {"有 1,234,567 人", "有 yi bai er shi san wan si qian wu bai liu shi qi 人"},
    {"Dr. 王 来了", "boshi 王 来了"},
    // electronic: the address alone, the words around it kept
    {"邮箱 user@example.cn 谢谢", "邮箱 u s e r at e x a m p l e dian c n 谢谢"},
};

}  // namespace textnorm::test_support
