/*
 * Turns a hand-written state machine into a loaded Grammar: serialize lays a TestFst out as bytes,
 * gzip packs them and load_grammar reads them back. A test adds states first, joins them with arc
 * or path, and then calls load; constant does all of this for one fixed input and output. The
 * header values are plain members, so a test can change them before serializing, and loadBytes
 * accepts packed bytes from elsewhere.
 */
#pragma once
// Builds small grammars for tests: written in the OpenFst "vector" binary layout
// byte by byte and gzipped, so tests go through the real loader.

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Grammar.h"
#include "Gzip.h"

namespace textnorm::fst::testing {

struct TestArc {
    std::int32_t ilabel;
    std::int32_t olabel;
    float weight;
    std::int32_t next;
};

struct TestState {
    // Infinity marks a state that is not final; 0 makes it final at no extra cost.
    float final = std::numeric_limits<float>::infinity();
    std::vector<TestArc> arcs;
};

struct TestFst {
    std::int32_t magic = 2125659606;
    std::string type = "vector";
    std::string arcType = "standard";
    std::int32_t version = 2;
    // serialize writes this as it stands, so a test that fills symbolTables must also set the
    // matching bits here.
    std::int32_t flags = 0;
    std::int64_t start = 0;
    std::string symbolTables;  // raw bytes written after the header
    std::vector<TestState> states;

    // Returns the new state's number. The first call gives 0, which is also the default start.
    std::int32_t addState(std::optional<float> finalWeight = std::nullopt) {
        states.push_back({finalWeight.value_or(std::numeric_limits<float>::infinity()), {}});
        return static_cast<std::int32_t>(states.size() - 1);
    }
    // `from` must already exist, since it is used as an index. `to` is only stored, so it may name
    // a state added later.
    void arc(std::int32_t from, std::int32_t in, std::int32_t out, float weight, std::int32_t to) {
        states[static_cast<std::size_t>(from)].arcs.push_back({in, out, weight, to});
    }
    // A chain from `from` reading `in` then writing `out`; returns its last state.
    std::int32_t path(std::int32_t from, std::string_view in, std::string_view out, float weight = 0.0f) {
        std::int32_t state = from;
        bool first = true;
        auto step = [&](std::int32_t i, std::int32_t o) {
            std::int32_t next = addState();
            // Only the first arc carries the weight, so the chain's total equals it: "ab" to "xy"
            // at 0.5 makes four arcs weighing 0.5, 0, 0 and 0. With both texts empty there is no
            // arc, and the weight is dropped.
            arc(state, i, o, first ? weight : 0.0f, next);
            first = false;
            state = next;
        };
        // unsigned char keeps labels within 0 to 255: byte 0xC3 becomes 195, not a negative
        // number.
        for (unsigned char c : in) step(c, 0);
        for (unsigned char c : out) step(0, c);
        return state;
    }
};

inline void put(std::string& out, const void* data, std::size_t size) {
    out.append(static_cast<const char*>(data), size);
}
template <class T>
void put(std::string& out, T value) {
    // The type of the value sets how many bytes are written, so the casts at the callers are part
    // of the layout.
    put(out, &value, sizeof value);
}
inline void putString(std::string& out, std::string_view s) {
    put(out, static_cast<std::int32_t>(s.size()));
    out.append(s);
}

inline std::string serialize(const TestFst& fst) {
    std::string out;
    put(out, fst.magic);
    putString(out, fst.type);
    putString(out, fst.arcType);
    put(out, fst.version);
    put(out, fst.flags);
    put(out, std::uint64_t{0});
    put(out, fst.start);
    put(out, static_cast<std::int64_t>(fst.states.size()));
    // The header's arc count stays 0 whatever the states hold; the real counts stand before each
    // state's arcs.
    put(out, std::int64_t{0});
    out += fst.symbolTables;
    for (const auto& state : fst.states) {
        put(out, state.final);
        put(out, static_cast<std::int64_t>(state.arcs.size()));
        for (const auto& a : state.arcs) {
            put(out, a.ilabel);
            put(out, a.olabel);
            put(out, a.weight);
            put(out, a.next);
        }
    }
    return out;
}

// A symbol table in OpenFst's binary layout.
inline std::string symbolTable(const std::vector<std::pair<std::string, std::int64_t>>& symbols) {
    std::string out;
    put(out, std::int32_t{2125658996});
    putString(out, "test");
    put(out, static_cast<std::int64_t>(symbols.size()));  // next free key
    put(out, static_cast<std::int64_t>(symbols.size()));
    for (const auto& [symbol, key] : symbols) {
        putString(out, symbol);
        put(out, key);
    }
    return out;
}

// The generator's gzip, so tests load members shaped like the embedded ones.
inline std::string gzip(std::string_view data) { return grammargen::gzip(data, {}); }

inline std::unique_ptr<Grammar> loadBytes(std::string_view gz) {
    return load_grammar(reinterpret_cast<const unsigned char*>(gz.data()), gz.size());
}

inline std::unique_ptr<Grammar> load(const TestFst& fst) { return loadBytes(gzip(serialize(fst))); }

// Reads exactly `input` and writes `output` after it.
inline std::unique_ptr<Grammar> constant(std::string_view input, std::string_view output) {
    TestFst fst;
    fst.addState();
    std::int32_t end = fst.path(0, input, output);
    // Set after path, which adds only states that are not final. If both texts are empty, `end` is
    // state 0, so the start itself becomes final.
    fst.states[static_cast<std::size_t>(end)].final = 0.0f;
    return load(fst);
}

}  // namespace textnorm::fst::testing
