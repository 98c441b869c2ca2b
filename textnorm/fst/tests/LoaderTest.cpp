#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "EmbeddedGrammars.h"
#include "Engine.h"
#include "GrammarBytes.h"

namespace textnorm::fst {
namespace {

using testing::TestFst;

constexpr const char* kBadGzip = "bundled grammar is valid gzip";
constexpr const char* kBadFst = "bundled grammar is valid OpenFST binary";

TestFst echoA() {
    TestFst fst;
    fst.addState();
    std::int32_t end = fst.addState(0.0f);
    fst.arc(0, 'a', 'a', 0.0f, end);
    return fst;
}

class LoaderDeath : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(Loader, AcceptsHeaderVariants) {
    struct Case {
        const char* what;
        void (*edit)(TestFst&);
    };
    const Case cases[] = {
        {"version 2", [](TestFst&) {}},
        {"version 3", [](TestFst& f) { f.version = 3; }},
        {"aligned flag", [](TestFst& f) { f.flags = 4; }},
        {"input symbols", [](TestFst& f) {
             f.flags = 1;
             f.symbolTables = testing::symbolTable({{"<eps>", 0}, {"a", 97}});
         }},
        {"both symbol tables, aligned", [](TestFst& f) {
             f.flags = 7;
             f.symbolTables = testing::symbolTable({{"<eps>", 0}}) + testing::symbolTable({{"<eps>", 0}, {"b", 98}});
         }},
    };
    for (const auto& c : cases) {
        TestFst fst = echoA();
        c.edit(fst);
        auto grammar = testing::load(fst);
        EXPECT_EQ(engine::apply(*grammar, "a"), "a") << c.what;
    }
}

TEST(Loader, InfiniteFinalWeightIsNotFinal) {
    TestFst fst = echoA();
    fst.states[1].final = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(engine::apply(*testing::load(fst), "a"));
    fst.states[1].final = 0.0f;
    EXPECT_EQ(engine::apply(*testing::load(fst), "a"), "a");
}

TEST(Loader, MissingStartStateGivesNoResult) {
    TestFst fst = echoA();
    fst.start = -1;
    EXPECT_FALSE(engine::apply(*testing::load(fst), "a"));
}

TEST_F(LoaderDeath, RejectsBadLayouts) {
    struct Case {
        const char* what;
        void (*edit)(TestFst&);
    };
    const Case cases[] = {
        {"magic bit", [](TestFst& f) { f.magic ^= 1 << 20; }},
        {"const type", [](TestFst& f) { f.type = "const"; }},
        {"log arcs", [](TestFst& f) { f.arcType = "log"; }},
        {"version 1", [](TestFst& f) { f.version = 1; }},
        {"flags 8", [](TestFst& f) { f.flags = 8; }},
        {"negative flags", [](TestFst& f) { f.flags = -1; }},
        {"arc to a missing state", [](TestFst& f) { f.states[0].arcs[0].next = 7; }},
        {"start out of range", [](TestFst& f) { f.start = 2; }},
        {"garbage symbol table", [](TestFst& f) {
             f.flags = 1;
             f.symbolTables = "junk";
         }},
    };
    for (const auto& c : cases) {
        TestFst fst = echoA();
        c.edit(fst);
        const std::string gz = testing::gzip(testing::serialize(fst));
        EXPECT_DEATH(testing::loadBytes(gz), kBadFst) << c.what;
    }
}

TEST_F(LoaderDeath, RejectsTransducerCutShortInsideACompleteMember) {
    std::string bytes = testing::serialize(echoA());
    bytes.resize(bytes.size() - 3);
    const std::string gz = testing::gzip(bytes);
    EXPECT_DEATH(testing::loadBytes(gz), kBadFst);
}

TEST_F(LoaderDeath, RejectsDamagedMembers) {
    // The embedded English verbalizer, flipped in one bit, cut short, or not gzip at all.
    auto member = en::VERBALIZE.bytes();
    const std::string original(reinterpret_cast<const char*>(member.data()), member.size());
    std::string flipped = original;
    flipped[flipped.size() / 2] ^= 0x10;
    std::string crc = original;
    crc[crc.size() - 6] ^= 0x01;  // inside the CRC-32 of the trailer
    const std::string truncated = original.substr(0, original.size() - 4);
    EXPECT_DEATH(testing::loadBytes(flipped), kBadGzip);
    EXPECT_DEATH(testing::loadBytes(crc), kBadGzip);
    EXPECT_DEATH(testing::loadBytes(truncated), kBadGzip);
    EXPECT_DEATH(testing::loadBytes("plain text"), kBadGzip);
    EXPECT_DEATH(testing::loadBytes(""), kBadGzip);
}

TEST(Loader, EmbeddedMembersCarryTheirStoredNames) {
    // FNAME flag and the name field of the gzip header; the Italian pair stores none.
    auto name = [](const LazyGrammar& g) {
        auto b = g.bytes();
        if (b.size() < 10 || !(b[3] & 0x08)) return std::string();
        return std::string(reinterpret_cast<const char*>(b.data() + 10));
    };
    EXPECT_EQ(name(en::CLASSIFY), "en_classify.fst");
    EXPECT_EQ(name(hi::POST), "hi_postprocess.fst");
    EXPECT_EQ(name(it::CLASSIFY), "");
    EXPECT_EQ(name(it::VERBALIZE), "");
}

TEST(Loader, ConcurrentFirstReadsLoadOnce) {
    constexpr int kThreads = 16;
    std::latch ready(kThreads);
    std::vector<const Grammar*> seen(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ready.arrive_and_wait();
                seen[static_cast<std::size_t>(t)] = &de::CLASSIFY.get();
            });
        }
    }
    for (const Grammar* g : seen) EXPECT_EQ(g, seen[0]);
    EXPECT_EQ(&de::CLASSIFY.get(), seen[0]);
}

}  // namespace
}  // namespace textnorm::fst
