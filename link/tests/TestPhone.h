#pragma once
// An independent phone for the tests: a blocking socket, JSON written by
// hand and OpenSSL called directly (none of the link's own code), so the
// server is checked against the protocol rather than against itself.

#include "LoopbackSocket.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace linktest {

using Raw = std::vector<unsigned char>;

inline std::string phoneBase64(const Raw& data) {
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                  static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

inline Raw phoneUnbase64(const std::string& text) {
    Raw out(text.size() / 4 * 3 + 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(n));
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
    out.resize(out.size() - padding);
    return out;
}

// HKDF-SHA256 through the EVP_PKEY interface (the link uses EVP_KDF).
inline Raw phoneDeriveKey(const std::string& code, const Raw& salt, const std::string& macID) {
    Raw material(code.begin(), code.end());
    material.insert(material.end(), salt.begin(), salt.end());
    material.insert(material.end(), macID.begin(), macID.end());
    const std::string info = "talvero-link-pairing-v1";
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    Raw key(32);
    std::size_t length = key.size();
    const bool ok = ctx && EVP_PKEY_derive_init(ctx) > 0 && EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256()) > 0 &&
                    EVP_PKEY_CTX_set1_hkdf_salt(ctx, salt.data(), static_cast<int>(salt.size())) > 0 &&
                    EVP_PKEY_CTX_set1_hkdf_key(ctx, material.data(), static_cast<int>(material.size())) > 0 &&
                    EVP_PKEY_CTX_add1_hkdf_info(ctx, reinterpret_cast<const unsigned char*>(info.data()),
                                                static_cast<int>(info.size())) > 0 &&
                    EVP_PKEY_derive(ctx, key.data(), &length) > 0;
    EVP_PKEY_CTX_free(ctx);
    EXPECT_TRUE(ok);
    return key;
}

inline std::string phoneProof(const Raw& key, const std::string& text) {
    unsigned char mac[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &length);
    return phoneBase64(Raw(mac, mac + length));
}

inline Raw phoneSeal(const Raw& key, const Raw& plain, unsigned char nonceByte = 7) {
    Raw box(12, nonceByte);
    box.resize(12 + plain.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), box.data());
    if (!plain.empty()) EVP_EncryptUpdate(ctx, box.data() + 12, &n, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, box.data() + 12 + n, &n);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, box.data() + 12 + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return box;
}

class TestPhone {
public:
    // Connects from `localAddress` (any 127.x address, or an IPv6 address of
    // this host) to the server on loopback.
    explicit TestPhone(std::uint16_t port, const std::string& localAddress = "127.0.0.1")
        : socket_(LoopbackSocket::connectTo(port, localAddress)) {}

    void sendRaw(const std::string& bytes) { send(bytes.data(), bytes.size()); }
    void sendRaw(const Raw& bytes) { send(bytes.data(), bytes.size()); }
    // A phone the server may push out before it speaks: a send to a closed
    // connection is not a failure of the test, and the next read finds it closed.
    bool mayBeClosed = false;
    void sendLine(const std::string& json) { sendRaw(json + "\n"); }

    void send(const void* data, std::size_t size) {
        if (mayBeClosed) {
            socket_.trySendAll(data, size);
        } else {
            socket_.sendAll(data, size);
        }
    }

    // The next line as JSON; null when the connection ended instead.
    nlohmann::json read() {
        std::string line;
        if (!socket_.readLine(line)) return nullptr;
        lines.push_back(line);
        return nlohmann::json::parse(line);
    }

    // True when a reply waits to be read now.
    bool hasUnread() { return socket_.hasUnread(); }

    // True when the server closed the connection (the next read sees its end).
    bool closedByServer() { return read().is_null(); }
    // Without blocking for long: the server has closed it and sent nothing unread.
    bool closedByServerWithin(std::chrono::milliseconds guard) {
        return socket_.endsWithin(static_cast<int>(guard.count()));
    }

    // Reads helloAck and keeps its fields.
    nlohmann::json hello(const std::string& name = "Test phone") {
        sendLine(R"({"deviceName":")" + name + R"(","type":"hello","version":1})");
        return takeHelloAck();
    }

    // Reads the next line, a helloAck (the first, or one a new code sends), and keeps its fields.
    nlohmann::json takeHelloAck() {
        auto ack = read();
        if (!ack.is_object()) {
            ADD_FAILURE() << "no helloAck: the server closed the connection, or said nothing for 20 s";
            return ack;
        }
        EXPECT_EQ(ack.value("type", ""), "helloAck");
        macID = ack.value("macID", "");
        challenge = ack.value("challenge", "");
        salt = phoneUnbase64(ack.value("salt", ""));
        return ack;
    }

    nlohmann::json pair(const std::string& code, const std::string& name = "Test phone") {
        key = phoneDeriveKey(code, salt, macID);
        return pairWithProof(phoneProof(key, "PAIR"), name);
    }

    nlohmann::json pairWithProof(const std::string& proof, const std::string& name = "Test phone") {
        sendLine(R"({"deviceName":")" + name + R"(","proof":")" + escaped(proof) + R"(","type":"pair","version":1})");
        return read();
    }

    nlohmann::json auth(const Raw& withKey, const std::string& overChallenge) {
        sendLine(R"({"proof":")" + escaped(phoneProof(withKey, overChallenge)) + R"(","type":"auth","version":1})");
        return read();
    }

    void sendAudio(const Raw& payload, double duration = 1.0) {
        std::string header = R"({"byteCount":)" + std::to_string(payload.size()) + R"(,"duration":)" +
                             std::to_string(duration) + R"(,"type":"audio","version":1})" + "\n";
        Raw content(header.begin(), header.end());
        content.insert(content.end(), payload.begin(), payload.end());
        sendRaw(content);
    }

    static std::string escaped(const std::string& base64) {
        std::string out;
        for (char c : base64) {
            if (c == '/') out += '\\';
            out += c;
        }
        return out;
    }

    std::string macID;
    std::string challenge;
    Raw salt;
    Raw key;
    std::vector<std::string> lines;

private:
    LoopbackSocket socket_;
};

}  // namespace linktest
