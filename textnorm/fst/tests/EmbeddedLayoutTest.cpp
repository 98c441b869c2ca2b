// Every embedded grammar keeps the layout the engine relies on: labels are
// bytes (0 to 255) and each state's arcs are sorted by input label. Read from
// the members' own bytes, so the check covers exactly what ships.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "EmbeddedGrammars.h"

namespace textnorm::fst {
namespace {

// Unpacks one gzip member completely into memory. A failed check here is recorded but does not
// stop the test, so the caller still gets whatever was unpacked.
std::string gunzipMember(std::span<const unsigned char> member) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer; plain MAX_WBITS
    // would accept only a zlib stream.
    EXPECT_EQ(inflateInit2(&zs, 16 + MAX_WBITS), Z_OK);
    zs.next_in = const_cast<Bytef*>(member.data());
    zs.avail_in = static_cast<uInt>(member.size());
    std::string out;
    char buffer[1 << 16];
    int rc = Z_OK;
    // Z_OK means there is more to do. A complete member ends with Z_STREAM_END, while one that is
    // cut short ends with an error code once inflate can make no progress, so the loop stops
    // either way.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        // avail_out is what inflate left unused, so only the filled part is appended: 65536 minus
        // 65000 left gives 536 bytes.
        out.append(buffer, sizeof buffer - zs.avail_out);
    }
    inflateEnd(&zs);
    EXPECT_EQ(rc, Z_STREAM_END);
    return out;
}

class LayoutReader {
public:
    explicit LayoutReader(const std::string& bytes) : bytes_(bytes) {}
    template <class T>
    T read() {
        T value{};
        if (pos_ + sizeof(T) > bytes_.size()) throw std::out_of_range("layout cut short");
        // Copied rather than cast because fields are not aligned: after the 4-byte magic, a 4-byte
        // length and "vector", the next field starts at offset 14.
        std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return value;
    }
    // read has already moved pos_ past the length when the sum is made, since the right side is
    // evaluated first. From offset 4, "vector" takes it to 8 and then to 14.
    void skipString() { pos_ += static_cast<std::size_t>(read<std::int32_t>()); }

private:
    // Only a reference, so the string must outlive the reader.
    const std::string& bytes_;
    std::size_t pos_ = 0;
};

struct LayoutFaults {
    std::int64_t states = 0;
    std::int64_t arcs = 0;
    std::int64_t badLabels = 0;
    std::int64_t unsorted = 0;
};

// The generator writes no symbol tables, so the states follow the header directly.
LayoutFaults inspect(const std::string& bytes) {
    LayoutReader reader(bytes);
    LayoutFaults faults;
    (void)reader.read<std::int32_t>();  // magic
    reader.skipString();                // "vector"
    reader.skipString();                // "standard"
    (void)reader.read<std::int32_t>();  // version
    EXPECT_EQ(reader.read<std::int32_t>() & 0x3, 0) << "symbol tables written";
    (void)reader.read<std::uint64_t>();  // properties
    (void)reader.read<std::int64_t>();   // start
    faults.states = reader.read<std::int64_t>();
    (void)reader.read<std::int64_t>();  // arc count
    for (std::int64_t s = 0; s < faults.states; ++s) {
        (void)reader.read<float>();
        const auto numArcs = reader.read<std::int64_t>();
        // Reset for each state, because the order matters only among arcs leaving the same state.
        // Equal labels pass: 97, 97, 98 is sorted, while 98, 97 counts one fault.
        std::int32_t previous = 0;
        for (std::int64_t a = 0; a < numArcs; ++a) {
            const auto ilabel = reader.read<std::int32_t>();
            const auto olabel = reader.read<std::int32_t>();
            (void)reader.read<float>();
            (void)reader.read<std::int32_t>();
            if (ilabel < 0 || ilabel > 255 || olabel < 0 || olabel > 255) ++faults.badLabels;
            if (ilabel < previous) ++faults.unsorted;
            previous = ilabel;
            ++faults.arcs;
        }
    }
    return faults;
}

TEST(EmbeddedLayout, EveryGrammarHasByteLabelsSortedByInput) {
    const std::pair<const char*, const LazyGrammar*> grammars[] = {
        {"de classify", &de::CLASSIFY}, {"de verbalize", &de::VERBALIZE}, {"en classify", &en::CLASSIFY},
        {"en verbalize", &en::VERBALIZE}, {"en post", &en::POST},        {"es classify", &es::CLASSIFY},
        {"es verbalize", &es::VERBALIZE}, {"fr classify", &fr::CLASSIFY}, {"fr verbalize", &fr::VERBALIZE},
        {"hi classify", &hi::CLASSIFY},   {"hi verbalize", &hi::VERBALIZE}, {"hi post", &hi::POST},
        {"it classify", &it::CLASSIFY},   {"it verbalize", &it::VERBALIZE}, {"ja classify", &ja::CLASSIFY},
        {"ja verbalize", &ja::VERBALIZE}, {"zh classify", &zh::CLASSIFY}, {"zh verbalize", &zh::VERBALIZE},
    };
    for (const auto& [name, grammar] : grammars) {
        const LayoutFaults faults = inspect(gunzipMember(grammar->bytes()));
        // Without this, a grammar with no arcs would pass the two checks below with nothing
        // examined.
        EXPECT_GT(faults.arcs, 0) << name;
        EXPECT_EQ(faults.badLabels, 0) << name;
        EXPECT_EQ(faults.unsorted, 0) << name;
    }
}

}  // namespace
}  // namespace textnorm::fst
