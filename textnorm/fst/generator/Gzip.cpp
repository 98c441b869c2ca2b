/*
 * Compresses the whole input with a single deflate call into an output string sized beforehand,
 * then trims it to the bytes written.
 */
#include "Gzip.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace textnorm::grammargen {

std::string gzip(std::string_view data, const std::string& storedName) {
    z_stream zs{};
    // 16 + MAX_WBITS: gzip wrapper. Level 6: level 9 took a sixth of the
    // generator's time for members about 5% smaller.
    if (deflateInit2(&zs, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // Zeroed fields leave the modification time at 0, so the clock never affects the output bytes.
    gz_header header{};
    // zlib keeps only a pointer to the name and reads it during deflate, so this zero-terminated
    // copy must outlive that call.
    std::vector<Bytef> name(storedName.begin(), storedName.end());
    name.push_back(0);
    header.name = storedName.empty() ? Z_NULL : name.data();
    header.os = 3;  // Unix
    if (deflateSetHeader(&zs, &header) != Z_OK) {
        deflateEnd(&zs);
        throw std::runtime_error("deflateSetHeader failed");
    }
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + storedName.size() + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH must complete in this one call; running out of output space returns something other
    // than Z_STREAM_END and throws below.
    int rc = deflate(&zs, Z_FINISH);
    // Freed before the check so the throw doesn't leak; total_out sits in zs itself and stays
    // readable.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    out.resize(zs.total_out);
    return out;
}

}  // namespace textnorm::grammargen
