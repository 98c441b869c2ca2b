/*
 * Pins the link's cryptography to agreed bytes, since both ends must compute the same values. A
 * code, a salt and a macID give a key, and the key makes a proof over a challenge or seals data.
 * Derivations, proofs and the opening of boxes are checked against reference values from golden();
 * where randomness enters, as in nonces and pairing codes, sizes, ranges and round trips are
 * checked instead. On a mismatch verify returns false, while decrypt throws a LinkCryptoError
 * whose code tells the cause.
 */
#include "Golden.h"
#include "sembrel/LinkCrypto.h"

#include <gtest/gtest.h>

namespace sembrel {
namespace {

SymmetricKey keyFromHex(const std::string& hex) { return SymmetricKey(linktest::fromHex(hex)); }

TEST(LinkCrypto, LabelAndPurposeAreTheAgreedBytes) {
    // The sizes catch a terminating null counted in with the text, which would make them 24 and 5.
    EXPECT_EQ(LinkCrypto::pairingLabel.size(), 23u);
    EXPECT_EQ(LinkCrypto::pairingPurpose.size(), 4u);
    EXPECT_EQ(linktest::golden().at("label").get<std::string>(), LinkCrypto::pairingLabel);
    EXPECT_EQ(linktest::golden().at("purpose").get<std::string>(), LinkCrypto::pairingPurpose);
}

TEST(LinkCrypto, DerivationsMatchTheReference) {
    for (const auto& entry : linktest::golden().at("derivations")) {
        const auto salt = LinkCrypto::base64Decode(entry.at("salt").get<std::string>());
        ASSERT_TRUE(salt);
        const auto key = LinkCrypto::deriveKey(entry.at("code").get<std::string>(), *salt,
                                               entry.at("macID").get<std::string>());
        EXPECT_EQ(key, keyFromHex(entry.at("key").get<std::string>())) << entry.at("code");
    }
}

TEST(LinkCrypto, EveryInputByteChangesTheKey) {
    const Bytes salt(16, 3);
    const auto base = LinkCrypto::deriveKey("123456", salt, "MAC");
    // The same inputs must give the same key again: nothing random may enter, or the two ends
    // could not agree.
    EXPECT_EQ(base, LinkCrypto::deriveKey("123456", salt, "MAC"));
    Bytes otherSalt = salt;
    // Changes one bit of the last byte, 3 to 2, so a derivation that left out the end of the salt
    // would be caught. The code and the macID are also changed in their last character.
    otherSalt[15] ^= 1;
    EXPECT_FALSE(base == LinkCrypto::deriveKey("123457", salt, "MAC"));
    EXPECT_FALSE(base == LinkCrypto::deriveKey("123456", otherSalt, "MAC"));
    EXPECT_FALSE(base == LinkCrypto::deriveKey("123456", salt, "MAD"));
}

TEST(LinkCrypto, ProofsMatchTheReferenceAndVerify) {
    for (const auto& entry : linktest::golden().at("proofs")) {
        const auto key = keyFromHex(entry.at("key").get<std::string>());
        const auto challenge = entry.at("challenge").get<std::string>();
        const auto proof = LinkCrypto::proof(key, challenge);
        EXPECT_EQ(proof, entry.at("proof").get<std::string>());
        // A proof is 32 bytes in base64: ten groups of three bytes give 40 characters, and the two
        // bytes left over give three more and one '='.
        EXPECT_EQ(proof.size(), 44u);
        EXPECT_EQ(proof.back(), '=');
        EXPECT_TRUE(LinkCrypto::verify(proof, key, challenge));
    }
}

TEST(LinkCrypto, VerifyRefusesEveryMismatch) {
    const SymmetricKey key(Bytes(32, 1));
    const std::string challenge = "yMnKy8zNzs/Q0dLT1NXW1w==";
    const auto proof = LinkCrypto::proof(key, challenge);
    std::string changed = proof;
    // Picks a letter that differs from the one there, so the proof surely changes yet remains
    // well-formed base64 and has to be refused by comparison.
    changed[5] = changed[5] == 'A' ? 'B' : 'A';
    // Well-formed base64 but one byte short of a proof, so it must be refused for its length.
    const Bytes shortMac(31, 9);
    // The proof with a newline or a space added still contains the right characters, but is
    // refused because the decoding is strict.
    const std::string cases[] = {changed, LinkCrypto::base64Encode(shortMac), "not base64!", proof + "\n",
                                 " " + proof, ""};
    for (const auto& bad : cases) EXPECT_FALSE(LinkCrypto::verify(bad, key, challenge)) << bad;
    EXPECT_FALSE(LinkCrypto::verify(proof, SymmetricKey(Bytes(32, 2)), challenge));
    EXPECT_FALSE(LinkCrypto::verify(proof, key, "another challenge"));
    // The challenge is hashed as text, not as the bytes its base64 stands for.
    const auto decoded = LinkCrypto::base64Decode(challenge);
    ASSERT_TRUE(decoded);
    EXPECT_NE(proof, LinkCrypto::proof(key, std::string(decoded->begin(), decoded->end())));
}

TEST(LinkCrypto, OpensReferenceBoxes) {
    // Only opening is compared with the reference: encrypt draws a new nonce each time and so
    // cannot reproduce a given box.
    for (const auto& entry : linktest::golden().at("sealed")) {
        const auto key = keyFromHex(entry.at("key").get<std::string>());
        EXPECT_EQ(LinkCrypto::decrypt(linktest::fromHex(entry.at("box").get<std::string>()), key),
                  linktest::fromHex(entry.at("plain").get<std::string>()));
    }
}

TEST(LinkCrypto, SealsWithFreshNoncesAndRefusesDamage) {
    const SymmetricKey key(Bytes(32, 4));
    const Bytes plain(100, 0x5A);
    const auto first = LinkCrypto::encrypt(plain, key);
    const auto second = LinkCrypto::encrypt(plain, key);
    // A box is 28 bytes longer than its plain text, for the nonce and the tag: 100 becomes 128.
    // The same text sealed twice differs because of the nonce.
    EXPECT_EQ(first.size(), 128u);
    EXPECT_NE(first, second);
    EXPECT_EQ(LinkCrypto::decrypt(first, key), plain);
    EXPECT_EQ(LinkCrypto::decrypt(second, key), plain);
    EXPECT_TRUE(LinkCrypto::decrypt(LinkCrypto::encrypt({}, key), key).empty());

    // Returns the code decrypt throws. If the box opens after all, the test is marked as failed
    // and a code that no case below expects is returned.
    auto codeOf = [&](const Bytes& box, const SymmetricKey& with) {
        try {
            LinkCrypto::decrypt(box, with);
        } catch (const LinkCryptoError& error) {
            return error.code();
        }
        ADD_FAILURE() << "opened";
        return LinkCryptoError::Code::primitiveFailed;
    };
    // One byte less than the 28 that a box around an empty text takes, so it is refused for its
    // size and not as a failed authentication.
    EXPECT_EQ(codeOf(Bytes(27, 0), key), LinkCryptoError::Code::incorrectParameterSize);
    for (const std::size_t at : {std::size_t{20}, first.size() - 1}) {  // ciphertext, tag
        Bytes flipped = first;
        flipped[at] ^= 0x01;
        EXPECT_EQ(codeOf(flipped, key), LinkCryptoError::Code::authenticationFailure);
    }
    // A wrong key gives the same code as a damaged box; a caller cannot tell the two apart.
    EXPECT_EQ(codeOf(first, SymmetricKey(Bytes(32, 5))), LinkCryptoError::Code::authenticationFailure);
}

TEST(LinkCrypto, PairingCodesAndRandomBytes) {
    // The draw is scaled down to the range, not reduced by remainder: 2^46 * 1000000 / 2^64 is
    // about 3.8, which gives 3, padded to six digits. A remainder would give 177664. The largest
    // draw falls just short of 1000000.
    EXPECT_EQ(LinkCrypto::pairingCodeFromDraw(0x0000'4000'0000'0000ULL), "000003");
    EXPECT_EQ(LinkCrypto::pairingCodeFromDraw(~0ULL), "999999");
    EXPECT_EQ(LinkCrypto::pairingCodeFromDraw(0), std::nullopt);  // in the biased low range
    for (int i = 0; i < 50; ++i) {
        const auto code = LinkCrypto::makePairingCode();
        ASSERT_EQ(code.size(), 6u);
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    }
    EXPECT_TRUE(LinkCrypto::randomData(0).empty());
    EXPECT_EQ(LinkCrypto::randomData(16).size(), 16u);
    EXPECT_STREQ(LinkCryptoError(LinkCryptoError::Code::encryptionFailed).what(),
                 "The audio could not be encrypted for this pairing.");
}

TEST(LinkCrypto, StrictBase64) {
    EXPECT_EQ(LinkCrypto::base64Decode("QQ=="), Bytes{'A'});
    // Empty text is valid and gives zero bytes, unlike a failed decoding, which gives no value.
    EXPECT_EQ(LinkCrypto::base64Decode(""), Bytes{});
    // Refused in turn are wrong padding, data after the padding, white space, and the '-' and '_'
    // of the URL alphabet.
    for (const char* bad : {"QQ=", "Q===", "QQ==QQ==", "Q Q=", "QQ\n==", "QQ=A", "Q-Q_"}) {
        EXPECT_FALSE(LinkCrypto::base64Decode(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace sembrel
