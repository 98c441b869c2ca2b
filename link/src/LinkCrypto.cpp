/*
 * Supplies the cryptography for pairing: random bytes, six-digit codes, a key derived from a code,
 * proofs of holding that key, and sealing of data with it. A code, a salt and a macID go through
 * deriveKey to give a SymmetricKey, which proof and verify use for HMAC-SHA256 and encrypt and
 * decrypt use for AES-256-GCM. Both ends must pass the same three inputs, or their keys differ and
 * neither proofs nor sealed data match. Failures are thrown as LinkCryptoError, while malformed
 * text given to verify or base64Decode comes back as false or an empty optional. The functions
 * share no mutable state.
 */
#include "sembrel/LinkCrypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <limits>
#include <memory>

namespace sembrel {

const char* LinkCryptoError::message(Code code) noexcept {
    switch (code) {
        case Code::encryptionFailed: return "The audio could not be encrypted for this pairing.";
        case Code::incorrectParameterSize: return "The sealed data or the key has the wrong size.";
        case Code::authenticationFailure: return "The sealed data did not authenticate with this key.";
        case Code::randomFailed: return "The secure random generator failed.";
        case Code::primitiveFailed: return "A cryptographic operation failed.";
    }
    // Reached only by a value outside the cases above, so the function still returns a usable
    // string.
    return "A cryptographic operation failed.";
}

LinkCryptoError::LinkCryptoError(Code code) : std::runtime_error(message(code)), code_(code) {}

// The source is cleared so that it ends up as an empty key and its destructor has nothing to wipe.
SymmetricKey::SymmetricKey(SymmetricKey&& other) noexcept : bytes_(std::move(other.bytes_)) {
    other.bytes_.clear();
}

SymmetricKey& SymmetricKey::operator=(const SymmetricKey& other) {
    // Without this test, assigning a key to itself would wipe the bytes it is about to copy.
    if (this != &other) {
        // The old key is overwritten before the assignment, because the vector may free its buffer
        // or reuse only part of it.
        wipe();
        bytes_ = other.bytes_;
    }
    return *this;
}

SymmetricKey& SymmetricKey::operator=(SymmetricKey&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

SymmetricKey::~SymmetricKey() { wipe(); }

// Zeroes the bytes in place and leaves the size alone. OPENSSL_cleanse is used since a plain
// memset just before the memory is freed may be optimised away.
void SymmetricKey::wipe() noexcept {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

// The sizes are compared first, since the byte comparison reads the same count from both sides.
// CRYPTO_memcmp takes a time that doesn't depend on where the bytes differ.
bool SymmetricKey::operator==(const SymmetricKey& other) const {
    return bytes_.size() == other.bytes_.size() &&
           CRYPTO_memcmp(bytes_.data(), other.bytes_.data(), bytes_.size()) == 0;
}

namespace {

// One deleter with an overload for each OpenSSL type, so that CryptoPtr frees its object on every
// exit, including when cryptoCheck throws.
struct CryptoFreeKdf {
    void operator()(EVP_KDF* p) const { EVP_KDF_free(p); }
    void operator()(EVP_KDF_CTX* p) const { EVP_KDF_CTX_free(p); }
    void operator()(EVP_MAC* p) const { EVP_MAC_free(p); }
    void operator()(EVP_MAC_CTX* p) const { EVP_MAC_CTX_free(p); }
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
template <typename T>
using CryptoPtr = std::unique_ptr<T, CryptoFreeKdf>;

void cryptoCheck(bool ok) {
    if (!ok) throw LinkCryptoError(LinkCryptoError::Code::primitiveFailed);
}

// Computes the 32-byte code shared by proof and verify. Any step that fails throws
// primitiveFailed, so a partly filled digest is never returned.
std::array<unsigned char, 32> hmacSha256(const SymmetricKey& key, std::string_view message) {
    CryptoPtr<EVP_MAC> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    cryptoCheck(mac != nullptr);
    CryptoPtr<EVP_MAC_CTX> ctx(EVP_MAC_CTX_new(mac.get()));
    cryptoCheck(ctx != nullptr);
    // The parameter holds a pointer to this array and doesn't copy it, so the array must live
    // until EVP_MAC_init has read it. The length 0 asks OpenSSL to measure the string itself.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    // HMAC accepts an empty key; OpenSSL wants a non-null pointer for it.
    static const unsigned char noKey = 0;
    const unsigned char* keyData = key.bytes().empty() ? &noKey : key.bytes().data();
    cryptoCheck(EVP_MAC_init(ctx.get(), keyData, key.size(), params) == 1);
    cryptoCheck(EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(message.data()),
                               message.size()) == 1);
    std::array<unsigned char, 32> out{};
    std::size_t length = 0;
    cryptoCheck(EVP_MAC_final(ctx.get(), out.data(), &length, out.size()) == 1 && length == out.size());
    return out;
}

bool base64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

namespace LinkCrypto {

// Returns count random bytes or throws randomFailed, so a caller never receives the zero-filled
// buffer as if it were random. RAND_bytes takes an int, hence the upper limit; a count of zero
// returns empty without touching the generator.
Bytes randomData(std::size_t count) {
    Bytes data(count, 0);
    if (count == 0) return data;
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        RAND_bytes(data.data(), static_cast<int>(count)) != 1) {
        throw LinkCryptoError(LinkCryptoError::Code::randomFailed);
    }
    return data;
}

// Maps a 64-bit draw evenly onto 000000 to 999999, or returns nullopt when the caller must draw
// again. The upper half of draw * 1,000,000 is the code and the lower half decides on rejection. A
// draw of 1 gives upper 0 and lower 1,000,000, hence "000000"; the largest draw gives "999999"; a
// draw of 0 has lower half 0 and is rejected.
std::optional<std::string> pairingCodeFromDraw(std::uint64_t draw) {
    constexpr std::uint64_t range = 1'000'000;
    __extension__ typedef unsigned __int128 Wide;  // GCC's 128-bit integer, for the exact product
    const Wide product = static_cast<Wide>(draw) * range;
    const auto low = static_cast<std::uint64_t>(product);
    // Lemire's rejection: the low values that would favour some codes.
    constexpr std::uint64_t threshold = (0 - range) % range;
    if (low < threshold) return std::nullopt;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(product >> 64));
    return std::string(digits);
}

// Draws until one is accepted; a rejection is rare, about 3 in 10^14. A generator failure leaves
// the loop as an exception from randomData.
std::string makePairingCode() {
    for (;;) {
        const Bytes draw = randomData(sizeof(std::uint64_t));
        std::uint64_t value = 0;
        for (const auto byte : draw) value = (value << 8) | byte;
        if (auto code = pairingCodeFromDraw(value)) return *code;
    }
}

SymmetricKey deriveKey(std::string_view code, const Bytes& salt, std::string_view macID) {
    Bytes material;
    // Reserving the full size keeps the inserts from reallocating, which would leave a copy of the
    // code in freed memory.
    material.reserve(code.size() + salt.size() + macID.size());
    material.insert(material.end(), code.begin(), code.end());
    material.insert(material.end(), salt.begin(), salt.end());
    material.insert(material.end(), macID.begin(), macID.end());

    CryptoPtr<EVP_KDF> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    cryptoCheck(kdf != nullptr);
    CryptoPtr<EVP_KDF_CTX> ctx(EVP_KDF_CTX_new(kdf.get()));
    cryptoCheck(ctx != nullptr);
    char digest[] = "SHA256";
    // These entries point into digest, material, salt and pairingLabel, so all of them must stay
    // alive and unchanged until EVP_KDF_derive returns.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, material.data(), material.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()),
                                          salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(pairingLabel.data()),
                                          pairingLabel.size()),
        OSSL_PARAM_construct_end()};
    Bytes key(keyBytes, 0);
    const bool ok = EVP_KDF_derive(ctx.get(), key.data(), key.size(), params) == 1;
    // The input is wiped before the result is checked, so a failed derivation doesn't throw with
    // the code still in the buffer.
    OPENSSL_cleanse(material.data(), material.size());
    cryptoCheck(ok);
    return SymmetricKey(std::move(key));
}

std::string proof(const SymmetricKey& key, std::string_view challenge) {
    auto mac = hmacSha256(key, challenge);
    std::string text = base64Encode(Bytes(mac.begin(), mac.end()));
    OPENSSL_cleanse(mac.data(), mac.size());
    return text;
}

// Recomputes the HMAC and compares in constant time. Text that isn't base64, a decoded length
// other than 32 and a failing HMAC all give false, so callers need not tell a bad proof from an
// internal error.
bool verify(std::string_view proofText, const SymmetricKey& key, std::string_view challenge) {
    const auto decoded = base64Decode(proofText);
    if (!decoded) return false;
    std::array<unsigned char, 32> expected{};
    try {
        expected = hmacSha256(key, challenge);
    } catch (const LinkCryptoError&) {
        return false;
    }
    if (decoded->size() != expected.size()) return false;
    return CRYPTO_memcmp(decoded->data(), expected.data(), expected.size()) == 0;
}

// Returns nonce, ciphertext and tag in one buffer, the layout decrypt expects. GCM ciphertext is
// as long as its plaintext, so empty data still yields a nonce and a tag that can be
// authenticated. A failure to draw the nonce surfaces as randomFailed, not encryptionFailed.
Bytes encrypt(const Bytes& data, const SymmetricKey& key) {
    if (key.size() != keyBytes) throw LinkCryptoError(LinkCryptoError::Code::incorrectParameterSize);
    // Keeps the whole box within an int, the length type of the EVP calls and the same limit
    // decrypt applies.
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - sealOverhead) {
        throw LinkCryptoError(LinkCryptoError::Code::encryptionFailed);
    }
    // Each call needs a fresh nonce, because reusing one with the same key breaks GCM. The resize
    // keeps these first bytes and adds room behind them.
    Bytes box = randomData(nonceBytes);
    box.resize(nonceBytes + data.size() + tagBytes);
    CryptoPtr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.bytes().data(), box.data(), nullptr) != 1) {
        throw LinkCryptoError(LinkCryptoError::Code::encryptionFailed);
    }
    int written = 0;
    if (!data.empty() && EVP_EncryptUpdate(ctx.get(), box.data() + nonceBytes, &written, data.data(),
                                           static_cast<int>(data.size())) != 1) {
        throw LinkCryptoError(LinkCryptoError::Code::encryptionFailed);
    }
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), box.data() + nonceBytes + written, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagBytes),
                            box.data() + nonceBytes + data.size()) != 1) {
        throw LinkCryptoError(LinkCryptoError::Code::encryptionFailed);
    }
    return box;
}

Bytes decrypt(const Bytes& box, const SymmetricKey& key) {
    // The minimum size must be checked before the subtraction below, which would otherwise wrap to
    // a huge length.
    if (box.size() < sealOverhead || key.size() != keyBytes ||
        box.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw LinkCryptoError(LinkCryptoError::Code::incorrectParameterSize);
    }
    const std::size_t length = box.size() - sealOverhead;
    Bytes plain(length, 0);
    CryptoPtr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    cryptoCheck(ctx && EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.bytes().data(), box.data(),
                                           nullptr) == 1);
    int written = 0;
    if (length > 0) {
        cryptoCheck(EVP_DecryptUpdate(ctx.get(), plain.data(), &written, box.data() + nonceBytes,
                                      static_cast<int>(length)) == 1);
    }
    auto* tag = const_cast<std::uint8_t*>(box.data() + nonceBytes + length);
    // The expected tag has to be set before EVP_DecryptFinal_ex, which is the step that compares
    // it.
    cryptoCheck(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagBytes), tag) == 1);
    int tail = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &tail) != 1) {
        // The buffer already holds decrypted but unauthenticated bytes, so they are wiped and
        // never reach the caller.
        OPENSSL_cleanse(plain.data(), plain.size());
        throw LinkCryptoError(LinkCryptoError::Code::authenticationFailure);
    }
    return plain;
}

std::string base64Encode(const Bytes& data) {
    // Every started group of three bytes takes four characters: 32 bytes give 4 * (34 / 3) = 44.
    std::string text(4 * ((data.size() + 2) / 3), '\0');
    if (data.empty()) return text;
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                                       static_cast<int>(data.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Accepts only whole groups of four with padding at the end, and returns empty bytes for empty
// text. The characters are checked here because EVP_DecodeBlock by itself skips surrounding
// whitespace.
std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return Bytes{};
    std::size_t padding = 0;
    // Reading the second last character is in range, since the text has at least four by now. For
    // "A===" padding is 2, so the loop still meets an '=' and rejects the text.
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!base64Character(text[i])) return std::nullopt;
    }
    Bytes data(text.size() / 4 * 3, 0);
    const int length = EVP_DecodeBlock(data.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0 || static_cast<std::size_t>(length) != data.size()) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes. A 44-character proof with one '=' decodes to
    // 33 bytes and is cut to 32 here.
    data.resize(data.size() - padding);
    return data;
}

}  // namespace LinkCrypto
}  // namespace sembrel
