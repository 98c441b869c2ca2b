// Loads an embedded grammar: one gzip member holding an OpenFst "vector"
// transducer with "standard" (tropical) arcs.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "GrammarImpl.h"

namespace textnorm::fst {
namespace {

constexpr std::int32_t kFstMagic = 2125659606;
constexpr std::int32_t kMinVersion = 2;
constexpr std::int32_t kHasInputSymbols = 1;
constexpr std::int32_t kHasOutputSymbols = 2;
constexpr std::int32_t kFlagLimit = 8;
constexpr std::size_t kStateRecordMin = 4 + 8;  // final weight + arc count
constexpr std::size_t kArcRecord = 16;
// An arc record is the library's arc as it lies in memory: input label,
// output label, weight, target state.
static_assert(sizeof(::fst::StdArc) == kArcRecord && std::is_trivially_copyable_v<::fst::StdArc>);
constexpr std::int32_t kSymbolTableMagic = 2125658996;
constexpr std::size_t kSymbolRecordMin = 4 + 8;  // empty symbol + key

// A built-in grammar is part of the program image: a bad one is a broken build.
[[noreturn]] void stop(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    std::abort();
}

[[noreturn]] void badGzip() { stop("bundled grammar is valid gzip"); }
[[noreturn]] void badFst() { stop("bundled grammar is valid OpenFST binary"); }

// Inflated bytes, not zeroed first: every one is written by inflate.
struct Bytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
};

Bytes gunzip(const unsigned char* member, std::size_t size) {
    // The gzip trailer's last four bytes hold the inflated size (mod 2^32; the
    // grammars are far smaller), so the output is allocated once.
    if (size < 18) badGzip();
    const std::size_t expected = static_cast<std::size_t>(member[size - 4]) | static_cast<std::size_t>(member[size - 3]) << 8 |
                                 static_cast<std::size_t>(member[size - 2]) << 16 | static_cast<std::size_t>(member[size - 1]) << 24;
    // Deflate inflates at most 1,032 bytes from one: a larger size is a damaged trailer.
    if (expected / 1032 > size) badGzip();
    z_stream zs{};
    // 16 + MAX_WBITS: gzip wrapper only; zlib checks the trailing CRC-32 and length.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) badGzip();
    // One byte more than the trailer says: a member that inflates to more is damaged.
    Bytes out{std::unique_ptr<unsigned char[]>(new unsigned char[expected + 1]), 0};
    zs.next_in = const_cast<Bytef*>(member);
    std::size_t inLeft = size;
    std::size_t outLeft = expected + 1;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            if (inLeft == 0) {
                inflateEnd(&zs);
                badGzip();  // truncated member
            }
            auto take = static_cast<uInt>(std::min<std::size_t>(inLeft, std::numeric_limits<uInt>::max()));
            zs.avail_in = take;
            inLeft -= take;
        }
        if (zs.avail_out == 0) {
            if (outLeft == 0) {
                inflateEnd(&zs);
                badGzip();  // more than the trailer says
            }
            auto give = static_cast<uInt>(std::min<std::size_t>(outLeft, std::numeric_limits<uInt>::max()));
            zs.next_out = out.data.get() + (expected + 1 - outLeft);
            zs.avail_out = give;
            outLeft -= give;
        }
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            badGzip();
        }
    }
    out.size = expected + 1 - outLeft - zs.avail_out;
    inflateEnd(&zs);
    if (out.size != expected) badGzip();
    return out;
}

// Reads the OpenFst layout field by field; every read is bounds-checked.
class Reader {
public:
    explicit Reader(const Bytes& data) : data_(data) {}

    std::size_t remaining() const { return data_.size - pos_; }
    std::size_t position() const { return pos_; }
    void skip(std::size_t n) {
        if (n > remaining()) badFst();
        pos_ += n;
    }

    template <class T>
    T read() {
        if (remaining() < sizeof(T)) badFst();
        T value;
        std::memcpy(&value, data_.data.get() + pos_, sizeof(T));  // the layout is little-endian, as is the host
        pos_ += sizeof(T);
        return value;
    }

    // The bytes not read yet.
    const unsigned char* here() const { return data_.data.get() + pos_; }

    std::string readString() {
        auto length = read<std::int32_t>();
        if (length < 0 || static_cast<std::size_t>(length) > remaining()) badFst();
        std::string s(reinterpret_cast<const char*>(data_.data.get() + pos_), static_cast<std::size_t>(length));
        pos_ += static_cast<std::size_t>(length);
        return s;
    }

private:
    const Bytes& data_;
    std::size_t pos_ = 0;
};

// Passes over one symbol table in OpenFst's layout: magic, name, next free key,
// count, then (symbol, key) pairs. Lengths are checked against what is left, so a
// damaged table cannot make the loader allocate more than the member holds.
void skipSymbolTable(Reader& reader) {
    if (reader.read<std::int32_t>() != kSymbolTableMagic) badFst();
    (void)reader.readString();
    (void)reader.read<std::int64_t>();
    auto count = reader.read<std::int64_t>();
    if (count < 0 || static_cast<std::uint64_t>(count) > reader.remaining() / kSymbolRecordMin) badFst();
    for (std::int64_t k = 0; k < count; ++k) {
        (void)reader.readString();
        (void)reader.read<std::int64_t>();
    }
}

std::unique_ptr<Grammar::Impl> parse(const Bytes& data) {
    Reader reader(data);
    if (reader.read<std::int32_t>() != kFstMagic) badFst();
    if (reader.readString() != "vector") badFst();
    if (reader.readString() != "standard") badFst();
    if (reader.read<std::int32_t>() < kMinVersion) badFst();
    auto flags = reader.read<std::int32_t>();
    if (flags < 0 || flags >= kFlagLimit) badFst();
    (void)reader.read<std::uint64_t>();  // properties: recomputed where needed
    auto start = reader.read<std::int64_t>();
    auto numStates = reader.read<std::int64_t>();
    (void)reader.read<std::int64_t>();  // arc count: not used
    if (flags & kHasInputSymbols) skipSymbolTable(reader);
    if (flags & kHasOutputSymbols) skipSymbolTable(reader);

    // Counts come from the data: check them against what is left before reserving.
    if (numStates < 0 || numStates > std::numeric_limits<std::int32_t>::max() ||
        static_cast<std::uint64_t>(numStates) > reader.remaining() / kStateRecordMin) {
        badFst();
    }
    if (start < -1 || start >= numStates) badFst();

    auto impl = std::make_unique<Grammar::Impl>();
    auto stateCount = static_cast<int>(numStates);
    impl->start = static_cast<int>(start);
    // The records are read in place, a state at a time (reading them field by
    // field through the checked reader was a fifth of a large grammar's first
    // use); each is still checked against what is left.
    impl->finals.resize(static_cast<std::size_t>(stateCount));
    impl->firstArc.resize(static_cast<std::size_t>(stateCount) + 1);
    // Arc records are 16 bytes each, so what is left bounds the arc count.
    impl->arcs.reserve(reader.remaining() / kArcRecord);
    const unsigned char* in = reader.here();
    const unsigned char* const end = in + reader.remaining();
    float* finals = impl->finals.data();
    std::uint32_t* firstArc = impl->firstArc.data();
    auto& arcs = impl->arcs;
    // Arcs sorted by input label in every state, and none that reads and
    // writes nothing, is what the engine's own composition needs.
    bool fast = true;
    for (int s = 0; s < stateCount; ++s) {
        if (static_cast<std::size_t>(end - in) < kStateRecordMin) badFst();
        std::int64_t numArcs;
        std::memcpy(&finals[s], in, sizeof(float));  // the layout is little-endian, as is the host
        std::memcpy(&numArcs, in + sizeof(float), sizeof numArcs);
        in += kStateRecordMin;
        if (numArcs < 0 || static_cast<std::uint64_t>(numArcs) > static_cast<std::size_t>(end - in) / kArcRecord) badFst();
        firstArc[s] = static_cast<std::uint32_t>(arcs.size());
        std::int32_t previousLabel = std::numeric_limits<std::int32_t>::min();
        for (const unsigned char* stop = in + numArcs * kArcRecord; in != stop; in += kArcRecord) {
            ::fst::StdArc arc;
            std::memcpy(static_cast<void*>(&arc), in, kArcRecord);
            // An arc into a state that does not exist would corrupt every later search.
            if (static_cast<std::uint32_t>(arc.nextstate) >= static_cast<std::uint32_t>(stateCount)) badFst();
            fast &= (arc.ilabel >= previousLabel) & ((arc.ilabel | arc.olabel) != 0);
            previousLabel = arc.ilabel;
            arcs.push_back(arc);
        }
    }
    reader.skip(static_cast<std::size_t>(in - reader.here()));
    firstArc[stateCount] = static_cast<std::uint32_t>(arcs.size());
    impl->fastComposition = fast;
    return impl;
}

}  // namespace

Grammar::Grammar(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Grammar::~Grammar() = default;

const ::fst::StdVectorFst& Grammar::Impl::library() const {
    std::call_once(libraryBuilt, [this] {
        const auto states = finals.size();
        fst.ReserveStates(static_cast<int>(states));
        for (std::size_t s = 0; s < states; ++s) fst.AddState();
        if (start >= 0) fst.SetStart(start);
        for (std::size_t s = 0; s < states; ++s) {
            if (finals[s] != std::numeric_limits<float>::infinity()) {
                fst.SetFinal(static_cast<int>(s), ::fst::TropicalWeight(finals[s]));
            }
            fst.ReserveArcs(static_cast<int>(s), firstArc[s + 1] - firstArc[s]);
            for (auto a = firstArc[s]; a < firstArc[s + 1]; ++a) fst.AddArc(static_cast<int>(s), arcs[a]);
        }
        // Composition asks for these properties on every call; computing them
        // here, once, means concurrent calls only ever read stored bits.
        constexpr std::uint64_t kQueried = ::fst::kILabelSorted | ::fst::kNotILabelSorted | ::fst::kOLabelSorted |
                                           ::fst::kNotOLabelSorted | ::fst::kAcceptor | ::fst::kNotAcceptor |
                                           ::fst::kWeighted | ::fst::kUnweighted;
        (void)fst.Properties(kQueried, true);
    });
    return fst;
}

std::unique_ptr<Grammar> load_grammar(const unsigned char* gzip_member, std::size_t size) {
    auto impl = parse(gunzip(gzip_member, size));
    if (!impl->fastComposition) {
        // Only the library composes these: its machine now, the arrays not kept.
        (void)impl->library();
        impl->finals = {};
        impl->firstArc = {};
        impl->arcs = {};
    }
    return std::make_unique<Grammar>(std::move(impl));
}

}  // namespace textnorm::fst
