/*
 * Wraps an OpenSSL digest context held by raw pointer, so bytes given to update in several calls
 * become one 32-byte hash at finish.
 */
#pragma once
// SHA-256 through OpenSSL, fed in pieces.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

struct evp_md_ctx_st;

namespace ombrisonic::detail {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    // Two copies would hold the same context pointer.
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    std::array<std::uint8_t, 32> finish();

    static std::array<std::uint8_t, 32> digest(std::span<const std::uint8_t> bytes);

private:
    evp_md_ctx_st* context_;
};

}  // namespace ombrisonic::detail
