#pragma once
// The pairing key: raw key bytes (32 when made by pairing), wiped from memory
// when the value goes. Never logged. A plain value; not synchronised.

#include "sembrel/Bytes.h"

#include <cstddef>

namespace sembrel {

class SymmetricKey {
public:
    explicit SymmetricKey(Bytes bytes) : bytes_(std::move(bytes)) {}
    SymmetricKey(const SymmetricKey&) = default;
    SymmetricKey(SymmetricKey&& other) noexcept;
    SymmetricKey& operator=(const SymmetricKey& other);
    SymmetricKey& operator=(SymmetricKey&& other) noexcept;
    ~SymmetricKey();

    const Bytes& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

    // Constant-time comparison.
    bool operator==(const SymmetricKey& other) const;

private:
    void wipe() noexcept;
    Bytes bytes_;
};

}  // namespace sembrel
