/*
 * Decides when 儿 is a suffix that colours the syllable before it, folds such syllables away, and
 * works out which words of a list begin a new spoken unit. isSuffix gives the verdict and its
 * caller marks the syllable; merging acts only on marked ones, so it has to come afterwards.
 * wordStarts is separate: it wraps each word in a unit, passes the units through a chain of
 * joining steps, and marks the first word of each unit that is left.
 */
#include "ombrisonic/g2p/mandarin/MandarinErhua.h"

#include "G2PText.h"

#include <algorithm>

namespace ombrisonic {

namespace {

std::string joinErhuaCharacters(const std::vector<std::string>& characters, std::size_t from) {
    std::string text;
    // 兒 is written as 儿 so that both forms can match the word lists.
    for (std::size_t i = from; i < characters.size(); ++i) text += characters[i] == "兒" ? "儿" : characters[i];
    return text;
}

}  // namespace

const std::unordered_set<std::string>& MandarinErhua::mustErhua() {
    static const std::unordered_set<std::string> words = {
        "小院儿", "胡同儿", "范儿", "老汉儿", "撒欢儿", "寻老礼儿", "妥妥儿", "媳妇儿",
    };
    return words;
}

const std::unordered_set<std::string>& MandarinErhua::notErhua() {
    static const std::unordered_set<std::string> words = {
        "虐儿", "为儿",   "护儿",   "瞒儿",   "救儿",   "替儿",   "有儿",   "一儿",   "我儿",
        "俺儿", "妻儿",   "拐儿",   "聋儿",   "乞儿",   "患儿",   "幼儿",   "孤儿",   "婴儿",
        "婴幼儿", "连体儿", "脑瘫儿", "流浪儿", "体弱儿", "混血儿", "蜜雪儿", "舫儿",   "祖儿",
        "美儿", "应采儿", "可儿",   "侄儿",   "孙儿",   "侄孙儿", "女儿",   "男儿",   "红孩儿",
        "花儿", "虫儿",   "马儿",   "鸟儿",   "猪儿",   "猫儿",   "狗儿",   "少儿",
    };
    return words;
}

// A longer word is judged by itself, a lone 儿 together with the characters before it. With nothing
// before it, a lone 儿 is no suffix.
bool MandarinErhua::isSuffix(const std::vector<std::string>& word, const std::vector<std::string>& preceding) {
    if (word.empty() || (word.back() != "儿" && word.back() != "兒")) return false;
    std::vector<std::string> examined;
    if (word.size() == 1) {
        if (preceding.empty()) return false;
        examined = preceding;
        examined.push_back(word.back());
    } else {
        examined = word;
    }
    const auto text = joinErhuaCharacters(examined, 0);
    if (mustErhua().contains(text)) return true;
    const auto& never = notErhua();
    const std::size_t n = examined.size();
    if (never.contains(text)) return false;
    // Endings are tested too: 小女儿 ends in the listed 女儿 and 小混血儿 in the listed 混血儿, so neither
    // counts as a suffix. min keeps the start index from going below zero when the text has two
    // characters.
    if (never.contains(joinErhuaCharacters(examined, n - std::min<std::size_t>(2, n)))) return false;
    if (never.contains(joinErhuaCharacters(examined, n - std::min<std::size_t>(3, n)))) return false;
    return true;
}

void MandarinErhua::merge(std::vector<MandarinPinyinNormalizer::Syllable>& syllables) {
    mergeCollectingRemoved(syllables);
}

// Walks from the end, so the returned indexes descend and a caller can erase them one by one from
// a parallel list. With hua, er, wan, er and both er marked, the syllables shrink to hua, wan and
// the result is 3, 1.
std::vector<std::size_t> MandarinErhua::mergeCollectingRemoved(
    std::vector<MandarinPinyinNormalizer::Syllable>& syllables) {
    std::vector<std::size_t> removed;
    if (syllables.size() < 2) return removed;
    std::size_t i = syllables.size() - 1;
    while (i >= 1) {
        const auto& current = syllables[i];
        auto& previous = syllables[i - 1];
        if (current.base == "er" && current.isErhuaSuffix && !previous.base.empty() && previous.base != "er") {
            previous.erhua = true;
            syllables.erase(syllables.begin() + static_cast<std::ptrdiff_t>(i));
            removed.push_back(i);
            if (i < 2) break;
            // The syllable at i - 1 has just taken the suffix and its base is not er, so it is
            // passed over. The check above keeps the unsigned i from wrapping.
            i -= 2;
        } else {
            --i;
        }
    }
    return removed;
}

namespace {

struct BoundaryUnit {
    std::vector<std::string> text;
    std::vector<std::int64_t> tones;
    // Index of the word the unit began with. Joining leaves it alone, so it still fits the
    // caller's list at the end.
    std::size_t first = 0;
};

using BoundaryUnits = std::vector<BoundaryUnit>;

// Joins b into a.
void joinBoundaryUnit(BoundaryUnit& a, const BoundaryUnit& b) {
    a.text.insert(a.text.end(), b.text.begin(), b.text.end());
    a.tones.insert(a.tones.end(), b.tones.begin(), b.tones.end());
}

bool boundaryTextIs(const BoundaryUnit& unit, const char* character) {
    return unit.text.size() == 1 && unit.text[0] == character;
}

BoundaryUnits boundaryMergeBu(const BoundaryUnits& in) {
    BoundaryUnits out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        BoundaryUnit unit = in[i];
        // Looks in the input, because a waiting 不 was never put in out. 不 and 好 give one unit that
        // keeps the first index of 不.
        if (i > 0 && boundaryTextIs(in[i - 1], "不")) {
            BoundaryUnit joined = in[i - 1];
            joinBoundaryUnit(joined, unit);
            unit = std::move(joined);
        }
        // A lone 不 waits to be joined into the next unit, unless it is the last.
        if (boundaryTextIs(unit, "不") && i + 1 < in.size()) continue;
        out.push_back(std::move(unit));
    }
    return out;
}

BoundaryUnits boundaryMergeYi(const BoundaryUnits& in) {
    BoundaryUnits firstPass;
    for (std::size_t i = 0; i < in.size();) {
        // 一 between two equal one-character units, as in 看 一 看, makes one unit of all three.
        const bool between = i > 0 && i + 1 < in.size() && boundaryTextIs(in[i], "一") &&
                             in[i - 1].text.size() == 1 && in[i + 1].text.size() == 1 &&
                             in[i - 1].text == in[i + 1].text && !firstPass.empty();
        if (between) {
            joinBoundaryUnit(firstPass.back(), in[i]);
            joinBoundaryUnit(firstPass.back(), in[i + 1]);
            i += 2;
        } else {
            firstPass.push_back(in[i]);
            i += 1;
        }
    }
    BoundaryUnits out;
    for (const auto& unit : firstPass) {
        // A lone 一 takes the unit after it, and stops once it holds more than one character.
        if (!out.empty() && boundaryTextIs(out.back(), "一")) joinBoundaryUnit(out.back(), unit);
        else out.push_back(unit);
    }
    return out;
}

BoundaryUnits boundaryMergeReduplication(const BoundaryUnits& in) {
    BoundaryUnits out;
    for (const auto& unit : in) {
        // After a join the last unit holds both copies, so 看 看 看 gives 看看 and 看, not one unit of
        // three.
        if (!out.empty() && out.back().text == unit.text) joinBoundaryUnit(out.back(), unit);
        else out.push_back(unit);
    }
    return out;
}

template <typename ToneTest>
BoundaryUnits boundaryMergeThird(const BoundaryUnits& in, ToneTest tonesJoin) {
    BoundaryUnits out;
    std::vector<bool> joined(in.size(), false);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto& unit = in[i];
        // A unit already joined to the one before it cannot take the next in the same pass. Three
        // different one-character words of tone 3 give units of 2 and 1 in the first pass; the
        // second pass can join those, as 2 + 1 is within the limit of 3.
        if (i > 0 && !joined[i - 1] && !out.empty()) {
            const auto& previous = in[i - 1];
            const bool pairedSame = previous.text.size() == 2 && previous.text[0] == previous.text[1];
            if (tonesJoin(previous.tones, unit.tones) && !pairedSame &&
                previous.text.size() + unit.text.size() <= 3) {
                joinBoundaryUnit(out.back(), unit);
                joined[i] = true;
                continue;
            }
        }
        out.push_back(unit);
    }
    return out;
}

bool boundaryAllThird(const std::vector<std::int64_t>& tones) {
    // all_of holds for an empty list, so a unit without tones is ruled out first.
    return !tones.empty() && std::all_of(tones.begin(), tones.end(), [](std::int64_t t) { return t == 3; });
}

BoundaryUnits boundaryMergeEr(const BoundaryUnits& in) {
    BoundaryUnits out;
    for (const auto& unit : in) {
        if (!out.empty() && (boundaryTextIs(unit, "儿") || boundaryTextIs(unit, "兒"))) joinBoundaryUnit(out.back(), unit);
        else out.push_back(unit);
    }
    return out;
}

}  // namespace

std::vector<bool> MandarinWordBoundaries::wordStarts(const std::vector<Word>& words) {
    if (words.empty()) return {};
    // A lone word needs no mark, since separators are written only between words.
    if (words.size() == 1) return {false};
    BoundaryUnits units;
    units.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) units.push_back({words[i].text, words[i].tones, i});
    // The order matters, as each step tests the text and length the earlier ones left. The tone
    // steps, for one, refuse to extend a doubled pair such as the reduplication step makes.
    units = boundaryMergeBu(units);
    units = boundaryMergeYi(units);
    units = boundaryMergeReduplication(units);
    units = boundaryMergeThird(units, [](const auto& a, const auto& b) {
        return boundaryAllThird(a) && boundaryAllThird(b);
    });
    units = boundaryMergeThird(units, [](const auto& a, const auto& b) {
        return !a.empty() && !b.empty() && a.back() == 3 && b.front() == 3;
    });
    units = boundaryMergeEr(units);
    std::vector<bool> starts(words.size(), false);
    for (const auto& unit : units) starts[unit.first] = true;
    return starts;
}

}  // namespace ombrisonic
