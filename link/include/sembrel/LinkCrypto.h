#pragma once
// The pairing cryptography: code, key derivation, proofs, sealing.
// Stateless; every function may be called from any thread.

#include "sembrel/Bytes.h"
#include "sembrel/LinkCryptoError.h"
#include "sembrel/SymmetricKey.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sembrel::LinkCrypto {

// HKDF info input; the same on phone and desktop (23 bytes).
inline constexpr std::string_view pairingLabel = "talvero-link-pairing-v1";
// The message of a pairing proof, in place of a challenge (4 bytes).
inline constexpr std::string_view pairingPurpose = "PAIR";
inline constexpr std::size_t keyBytes = 32;
inline constexpr std::size_t nonceBytes = 12;
inline constexpr std::size_t tagBytes = 16;
inline constexpr std::size_t sealOverhead = nonceBytes + tagBytes;

// `count` bytes from OpenSSL's secure generator. Throws randomFailed rather
// than return a buffer it could not fill.
Bytes randomData(std::size_t count);

// Six decimal digits, uniformly drawn ("000000" to "999999"). Throws randomFailed.
std::string makePairingCode();
// The digits of a 64-bit draw already made (x * 10^6 >> 64), or nothing when
// the draw falls in the biased low range and must be redrawn.
std::optional<std::string> pairingCodeFromDraw(std::uint64_t draw);

// HKDF-SHA256: key material code || salt || macID, salt `salt`, info the label;
// 32 bytes out.
SymmetricKey deriveKey(std::string_view code, const Bytes& salt, std::string_view macID);

// Base64 of HMAC-SHA256(key, the challenge's own bytes): 44 characters.
std::string proof(const SymmetricKey& key, std::string_view challenge);

// True only for the exact proof; every other input (not base64, wrong length,
// wrong value) gives false. Compares in constant time.
bool verify(std::string_view proof, const SymmetricKey& key, std::string_view challenge);

// AES-256-GCM with a fresh 12-byte nonce: nonce || ciphertext || 16-byte tag.
Bytes encrypt(const Bytes& data, const SymmetricKey& key);
// Opens such a box. Throws incorrectParameterSize (box under 28 bytes, key not
// 32 bytes) or authenticationFailure.
Bytes decrypt(const Bytes& box, const SymmetricKey& key);

// Standard base64 with "=" padding and no line breaks.
std::string base64Encode(const Bytes& data);
// Strict: only the alphabet, padding only at the end, length a multiple of 4,
// no whitespace. Nothing for any other text.
std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace sembrel::LinkCrypto
