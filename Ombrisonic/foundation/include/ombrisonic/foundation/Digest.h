#pragma once
// Message digests through OpenSSL, fed in pieces: file and cache checksums.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;

namespace ombrisonic {

class Digest {
public:
    enum class Algorithm { sha1, sha256 };

    explicit Digest(Algorithm algorithm);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    // 20 bytes for SHA-1, 32 for SHA-256. The digest is spent afterwards.
    std::vector<std::uint8_t> finish();

private:
    evp_md_ctx_st* context_;
};

using Sha256Bytes = std::array<std::uint8_t, 32>;

Sha256Bytes sha256(std::span<const std::uint8_t> bytes);
Sha256Bytes finishSha256(Digest& digest);  // of a SHA-256 digest fed in pieces
std::string lowerHex(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::string_view bytes);
// A git blob's object id: SHA-1 over "blob <size>", a NUL and the bytes.
std::string gitBlobSha1Hex(std::string_view bytes);

}  // namespace ombrisonic
