/*
 * Wraps OpenSSL's SHA-256: update() may be called repeatedly to feed data, then finish() once for
 * the 32-byte result, while digest() does both for a single buffer.
 */
#include "Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace ombrisonic::detail {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here;
        // freeing null is harmless.
        EVP_MD_CTX_free(context_);
        throw std::runtime_error("SHA-256 is unavailable");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

void Sha256::update(std::string_view bytes) {
    if (!bytes.empty()) EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> out{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_, out.data(), &length);
    return out;
}

std::array<std::uint8_t, 32> Sha256::digest(std::span<const std::uint8_t> bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hash.finish();
}

}  // namespace ombrisonic::detail
