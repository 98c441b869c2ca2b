/*
 * Computes SHA-1 and SHA-256 digests through OpenSSL and renders bytes as hex. A Digest owns one
 * context: construct it, call update() for each piece in order, then finish() once. The free
 * functions run that sequence for a single input.
 */
#include "ombrisonic/foundation/Digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

namespace ombrisonic {

Digest::Digest(Algorithm algorithm) : context_(EVP_MD_CTX_new()) {
    const EVP_MD* md = algorithm == Algorithm::sha1 ? EVP_sha1() : EVP_sha256();
    if (context_ == nullptr || EVP_DigestInit_ex(context_, md, nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here;
        // freeing null does nothing.
        EVP_MD_CTX_free(context_);
        throw std::runtime_error("Cannot start a digest");
    }
}

Digest::~Digest() { EVP_MD_CTX_free(context_); }

void Digest::update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

void Digest::update(std::string_view bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> Digest::finish() {
    // Sized for the longest digest, then cut to the real length: 20 bytes for SHA-1, 32 for
    // SHA-256.
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, out.data(), &length) != 1) throw std::runtime_error("Cannot finish a digest");
    out.resize(length);
    return out;
}

Sha256Bytes sha256(std::span<const std::uint8_t> bytes) {
    Digest digest(Digest::Algorithm::sha256);
    digest.update(bytes);
    return finishSha256(digest);
}

Sha256Bytes finishSha256(Digest& digest) {
    const auto bytes = digest.finish();
    Sha256Bytes out{};
    // A SHA-1 Digest passed in yields 20 bytes and is refused here.
    if (bytes.size() != out.size()) throw std::logic_error("Not a SHA-256 digest");
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

std::string lowerHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigestHexDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // The high half goes first, so 0xAF becomes "af".
        hex.push_back(kDigestHexDigits[byte >> 4]);
        hex.push_back(kDigestHexDigits[byte & 0x0F]);
    }
    return hex;
}

std::string sha256Hex(std::string_view bytes) {
    Digest digest(Digest::Algorithm::sha256);
    digest.update(bytes);
    return lowerHex(digest.finish());
}

std::string gitBlobSha1Hex(std::string_view bytes) {
    Digest digest(Digest::Algorithm::sha1);
    std::string header = "blob " + std::to_string(bytes.size());
    // Git hashes a header before the content, so "hello" is digested as "blob 5", a zero byte,
    // then the text. The zero is pushed separately because a C string literal would end at it.
    header.push_back('\0');
    digest.update(header);
    digest.update(bytes);
    return lowerHex(digest.finish());
}

}  // namespace ombrisonic
