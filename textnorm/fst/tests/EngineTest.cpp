#include <gtest/gtest.h>

#include <limits>

#include "Engine.h"
#include "GrammarBytes.h"

namespace textnorm::fst {
namespace {

using testing::TestFst;

// a -> x and b -> nothing, any number of times.
std::unique_ptr<Grammar> aToXbDropped() {
    TestFst fst;
    fst.addState(0.0f);
    fst.arc(0, 'a', 'x', 0.0f, 0);
    fst.arc(0, 'b', 0, 0.0f, 0);
    return testing::load(fst);
}

TEST(Engine, AppliesBestPathAndMapsBytes) {
    auto grammar = aToXbDropped();
    EXPECT_EQ(engine::apply(*grammar, "abba"), "xx");
    auto aligned = engine::apply_aligned(*grammar, "ab");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "x");
    EXPECT_EQ(aligned->byte_map, (std::vector<std::size_t>{0, 2}));
}

TEST(Engine, ByteMapCountsInputReadBeforeFirstOutput) {
    // "ab" read first, then "xy" written: entry 0 already counts both bytes.
    auto grammar = testing::constant("ab", "xy");
    auto aligned = engine::apply_aligned(*grammar, "ab");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "xy");
    EXPECT_EQ(aligned->byte_map, (std::vector<std::size_t>{2, 2, 2}));
}

TEST(Engine, NoResultWithoutPathOrOutput) {
    auto grammar = aToXbDropped();
    EXPECT_FALSE(engine::apply(*grammar, "abc"));  // no path for "c"
    EXPECT_FALSE(engine::apply(*grammar, "bb"));   // a path that writes nothing
    EXPECT_FALSE(engine::apply_aligned(*grammar, "bb"));
    EXPECT_FALSE(engine::apply(*grammar, ""));
}

TEST(Engine, EmptyTextGivesTheGrammarsOutputForEmptyInput) {
    auto grammar = testing::constant("", "e");
    EXPECT_EQ(engine::apply(*grammar, ""), "e");
    EXPECT_FALSE(engine::apply(*grammar, "a"));
}

TEST(Engine, InvalidUtf8IsReplacedOrRejected) {
    TestFst fst;
    fst.addState();
    std::int32_t middle = fst.addState(), end = fst.addState(0.0f);
    fst.arc(0, 'a', 'o', 0.0f, middle);
    fst.arc(middle, 0, 0xFF, 0.0f, end);  // a byte that starts no UTF-8 character
    auto grammar = testing::load(fst);
    EXPECT_EQ(engine::apply(*grammar, "a"), "o\xEF\xBF\xBD");
    EXPECT_FALSE(engine::apply_aligned(*grammar, "a"));
}

TEST(Engine, LowerTotalWeightWinsAndNegativeWeightsCount) {
    struct Case {
        float weightX, weightY;
        const char* expected;
    };
    for (const Case& c : {Case{1.0f, 2.0f, "x"}, Case{2.0f, 1.0f, "y"}, Case{0.0f, -5.0f, "y"}, Case{-1.0f, 3.0f, "x"}}) {
        TestFst fst;
        fst.addState();
        std::int32_t x = fst.addState(0.0f), y = fst.addState(0.0f);
        fst.arc(0, 'a', 'x', c.weightX, x);
        fst.arc(0, 'a', 'y', c.weightY, y);
        EXPECT_EQ(engine::apply(*testing::load(fst), "a"), c.expected) << c.weightX << " " << c.weightY;
    }
}

// A hand-numbered machine for the search itself, whose tie-breaks depend on state numbers.
struct Graph {
    struct Arc {
        std::int32_t ilabel, olabel;
        float weight;
        int next;
    };
    int first = 0;
    std::vector<float> finals;
    std::vector<std::vector<Arc>> arcs;

    std::size_t numStates() const { return finals.size(); }
    int start() const { return first; }
    float finalWeight(int s) const { return finals[static_cast<std::size_t>(s)]; }
    template <class F>
    void forEachArc(int s, F f) const {
        for (const Arc& a : arcs[static_cast<std::size_t>(s)]) f(a.ilabel, a.olabel, a.weight, a.next);
    }
};

constexpr float kNotFinal = std::numeric_limits<float>::infinity();

TEST(BestPathSearch, EqualPathsIntoOneStateKeepTheFirstRelaxed) {
    // 0 -> 1 -> 3 and 0 -> 2 -> 3 weigh the same. The search explores 2 first (last
    // arc), so the processing order is 0, 1, 2, 3 and the route through 1 keeps state 3.
    Graph g{0, {kNotFinal, kNotFinal, kNotFinal, 0.0f}, {{{'a', 'x', 0.5f, 1}, {'a', 'y', 0.5f, 2}}, {{'b', 'z', 0.0f, 3}}, {{'b', 'w', 0.0f, 3}}, {}}};
    EXPECT_EQ(engine::searchBestPath(g), (engine::LabelPath{{'a', 'x'}, {'b', 'z'}}));
    // A strictly better later route does replace it.
    g.arcs[2][0].weight = -0.1f;
    EXPECT_EQ(engine::searchBestPath(g), (engine::LabelPath{{'a', 'y'}, {'b', 'w'}}));
}

TEST(BestPathSearch, EqualFinalTotalsGoToTheLowestNumberedState) {
    Graph g{0, {kNotFinal, 1.0f, 0.0f}, {{{'a', 'x', 0.0f, 2}, {'a', 'y', 1.0f, 1}}, {}, {}}};
    // State 2 totals 0 and state 1 totals 2.
    EXPECT_EQ(engine::searchBestPath(g), (engine::LabelPath{{'a', 'x'}}));
    g.finals[2] = 2.0f;  // now both total 2: state 1 wins
    EXPECT_EQ(engine::searchBestPath(g), (engine::LabelPath{{'a', 'y'}}));
}

TEST(BestPathSearch, StartThatIsFinalGivesAnEmptyPath) {
    Graph g{0, {0.0f, 5.0f}, {{{'a', 'x', 0.0f, 1}}, {}}};
    EXPECT_EQ(engine::searchBestPath(g), engine::LabelPath{});
    Graph none{0, {kNotFinal}, {{}}};
    EXPECT_FALSE(engine::searchBestPath(none));
}

TEST(BestPathSearch, CyclesTakeOnePassInProcessingOrder) {
    // 0 <-> 1 with an exit from 1: a single relaxation pass still finds 0 -> 1 -> 2.
    Graph g{0, {kNotFinal, kNotFinal, 0.0f}, {{{'a', 'a', 1.0f, 1}}, {{0, 0, 0.0f, 0}, {'b', 'b', 0.0f, 2}}, {}}};
    EXPECT_EQ(engine::searchBestPath(g), (engine::LabelPath{{'a', 'a'}, {'b', 'b'}}));
}

TEST(Engine, TextLongerThanTheBoundGivesNoResult) {
    auto grammar = aToXbDropped();
    std::string longest(engine::kMaxTextBytes, 'a');
    EXPECT_TRUE(engine::apply(*grammar, longest));
    EXPECT_FALSE(engine::apply(*grammar, longest + "a"));
}

TEST(Engine, ReturnsTheLabelPath) {
    auto path = engine::best_path(*aToXbDropped(), "ab");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (engine::LabelPath{{'a', 'x'}, {'b', 0}}));
    auto empty = engine::best_path(*testing::constant("", ""), "");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace textnorm::fst
