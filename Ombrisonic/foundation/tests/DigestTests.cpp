/*
 * Checks the incremental Digest class and the one-shot helpers against published hash values. A
 * Digest is fed through update, from text or from bytes, and then closed by finish or
 * finishSha256. The helpers have to agree with that path for the same input.
 */
#include "ombrisonic/foundation/Digest.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrisonic {
namespace {

// The span only borrows the characters, so the text must outlive it.
std::span<const std::uint8_t> digestTestBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct KnownDigest {
    Digest::Algorithm algorithm;
    std::string_view input;
    const char* hex;
};

TEST(Digest, KnownAnswers) {
    const KnownDigest cases[] = {
        {Digest::Algorithm::sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {Digest::Algorithm::sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Digest::Algorithm::sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {Digest::Algorithm::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    };
    for (const auto& c : cases) {
        Digest digest(c.algorithm);
        digest.update(c.input);
        EXPECT_EQ(lowerHex(digest.finish()), c.hex) << c.input;
    }
}

TEST(Digest, PiecesHashLikeTheWhole) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    Digest pieces(Digest::Algorithm::sha256);
    pieces.update(std::string_view(text).substr(0, 10));
    // An empty span, whose data pointer is null, must leave the running state unchanged between
    // the first 10 and the last 33 characters.
    pieces.update(std::span<const std::uint8_t>());
    pieces.update(digestTestBytes(std::string_view(text).substr(10)));
    const Sha256Bytes whole = sha256(digestTestBytes(text));
    EXPECT_EQ(finishSha256(pieces), whole);
    EXPECT_EQ(lowerHex(whole), "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592");
}

TEST(Digest, HexForms) {
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // As git names the blobs of an empty file and of "hello".
    EXPECT_EQ(gitBlobSha1Hex(""), "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
    // Git hashes a prefix before the content, here "blob 5" and a zero byte, so these values
    // differ from the plain SHA-1 of the same text.
    EXPECT_EQ(gitBlobSha1Hex("hello"), "b6fc4c620b67d95f953a5c1c1230aaab5db5a1b0");
}

TEST(Digest, FinishSha256RefusesAnotherAlgorithm) {
    Digest sha1(Digest::Algorithm::sha1);
    // A SHA-1 digest has 20 bytes and cannot fill the 32 of a Sha256Bytes, so the mismatch throws.
    EXPECT_THROW(finishSha256(sha1), std::logic_error);
}

}  // namespace
}  // namespace ombrisonic
