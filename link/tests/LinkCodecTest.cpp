/*
 * Holds LinkCodec to an exact wire form in both directions. Reference lines from golden() are
 * compared byte for byte with what the encoder writes and then decoded back, while a table of
 * handwritten lines fixes what the decoder accepts. A line is one JSON object with its keys in
 * alphabetical order, unset fields left out and a newline at the end. Neither direction reports
 * bad input by throwing: encode returns no bytes, decode an empty optional.
 */
#include "Golden.h"
#include "sembrel/LinkCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sembrel {
namespace {

std::string encoded(const LinkMessage& message) {
    const Bytes bytes = LinkCodec::encode(message);
    return std::string(bytes.begin(), bytes.end());
}

// A key missing from the JSON leaves its field unset, which is how the reference lines show that
// unset fields are not written. A field newly added to the messages needs a line here too, or
// reference entries that carry it will not match.
LinkMessage messageFromGolden(const nlohmann::json& json) {
    // Built field by field, as a sender does, not through the decoder.
    LinkMessage m;
    m.type = json.at("type").get<std::string>();
    auto text = [&](const char* key, std::optional<std::string>& field) {
        if (json.contains(key)) field = json.at(key).get<std::string>();
    };
    if (json.contains("version")) m.version = json.at("version").get<std::int64_t>();
    text("deviceName", m.deviceName);
    text("macName", m.macName);
    text("macID", m.macID);
    text("salt", m.salt);
    text("challenge", m.challenge);
    text("proof", m.proof);
    text("reason", m.reason);
    text("text", m.text);
    if (json.contains("ok")) m.ok = json.at("ok").get<bool>();
    if (json.contains("duration")) m.duration = json.at("duration").get<double>();
    if (json.contains("byteCount")) m.byteCount = json.at("byteCount").get<std::int64_t>();
    return m;
}

TEST(LinkCodec, EncodesTheReferenceLinesByteForByte) {
    for (const auto& entry : linktest::golden().at("lines")) {
        const auto message = messageFromGolden(entry.at("message"));
        const std::string line = entry.at("line").get<std::string>();
        EXPECT_EQ(encoded(message), line);
        // Decoding is given the line without its closing newline, hence one byte less.
        const auto back = LinkCodec::decode(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(back.has_value()) << line;
        EXPECT_EQ(*back, message);
    }
}

TEST(LinkCodec, HelloExampleAndBareMessage) {
    auto hello = LinkMessage::make("hello");
    hello.deviceName = "Study phone";
    EXPECT_EQ(encoded(hello), "{\"deviceName\":\"Study phone\",\"type\":\"hello\",\"version\":1}\n");
    EXPECT_EQ(encoded(LinkMessage::make("paired")), "{\"type\":\"paired\",\"version\":1}\n");
}

TEST(LinkCodec, NonFiniteDurationEncodesToNothing) {
    // JSON cannot write infinity or NaN, so the whole message is given up rather than sent with an
    // altered duration. A name that is not UTF-8 ends the same way.
    for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        auto audio = LinkMessage::make("audio");
        audio.duration = bad;
        EXPECT_TRUE(LinkCodec::encode(audio).empty());
    }
    auto notText = LinkMessage::make("hello");
    notText.deviceName = std::string("\xff\xfe", 2);
    EXPECT_TRUE(LinkCodec::encode(notText).empty());
}

TEST(LinkCodec, DecodingTable) {
    struct Row {
        const char* line;
        bool valid;
    };
    // Types are matched strictly: a number in quotes is refused, and so are 1.5 and even 12.0 for
    // an integer field. 18446744073709551615 is 2^64 - 1, above the signed 64-bit maximum of
    // 9223372036854775807, and is refused rather than wrapped to -1.
    const Row rows[] = {
        {R"({"type":"hello"})", true},
        {R"({"type":"hello","extra":[1,2],"version":1})", true},  // unknown keys ignored
        {R"(  { "version" : 1 , "type" : "hello" }  )", true},
        {R"({"type":"hello","version":null,"ok":null})", true},  // null is absent
        {R"({"version":1})", false},
        {R"({"type":null})", false},
        {R"({"type":5})", false},
        {R"({"type":"x","ok":"true"})", false},
        {R"({"type":"x","version":"1"})", false},
        {R"({"type":"x","version":1.5})", false},
        {R"({"type":"x","byteCount":12.0})", false},
        {R"({"type":"x","byteCount":18446744073709551615})", false},
        {R"({"type":"x","duration":"1"})", false},
        {R"({"type":"x","text":7})", false},
        {R"(["type","x"])", false},
        {"", false},
        {"{\"type\":\"x\"} trailing", false},
        {"{\"type\":\"\xff\"}", false},
    };
    for (const auto& row : rows) EXPECT_EQ(LinkCodec::decode(row.line).has_value(), row.valid) << row.line;
}

TEST(LinkCodec, DecodedFieldsAndSlashForms) {
    const auto noVersion = LinkCodec::decode(R"({"type":"hello"})");
    ASSERT_TRUE(noVersion);
    // A missing version stays missing; the decoder does not fill in 1 as LinkMessage::make does.
    EXPECT_FALSE(noVersion->version.has_value());

    // JSON allows a slash to be written with or without a backslash, and base64 proofs can contain
    // slashes, so both spellings must give the same proof.
    const auto escaped = LinkCodec::decode(R"({"type":"pair","proof":"ab\/cd=="})");
    const auto plain = LinkCodec::decode(R"({"type":"pair","proof":"ab/cd=="})");
    ASSERT_TRUE(escaped && plain);
    EXPECT_EQ(escaped->proof, "ab/cd==");
    EXPECT_EQ(plain->proof, "ab/cd==");

    // A whole number is accepted for duration, which is a double, though 12.0 is not accepted for
    // the integer byteCount.
    const auto audio = LinkCodec::decode(R"({"type":"audio","byteCount":41943040,"duration":2})");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->byteCount, 41943040);
    EXPECT_EQ(audio->duration, 2.0);
}

}  // namespace
}  // namespace sembrel
