// The server's own state: start, stop, codes, the stored key, random failure.
#include "ServerHarness.h"
#include "TerminalCapture.h"
#include "TestPhone.h"
#include "sembrel/LinkCrypto.h"

#include "platform/log/SystemLog.h"

namespace linktest {
namespace {

using namespace std::chrono_literals;
using ServerState = ServerHarness;

TEST_F(ServerState, StartWhileRunningKeepsTheCode) {
    const std::string before = code();
    const int changes = main.call([&] {
        server->start();
        return stateChanges;
    });
    EXPECT_EQ(code(), before);
    EXPECT_EQ(changes, main.call([&] { return stateChanges; }));
    EXPECT_TRUE(main.call([&] { return server->isRunning().get(); }));
    EXPECT_TRUE(main.call([&] { return server->codeIsValid(); }));
    EXPECT_EQ(main.call([&] { return server->codeExpiresAt().get(); }), clock->now() + 300s);
}

TEST_F(ServerState, ObserversHearChangesOnly) {
    std::vector<std::string> codes;
    auto subscription = main.call([&] {
        return std::make_shared<platform::Subscription>(
            server->pairingCode().observe([&](const std::string& c) { codes.push_back(c); }));
    });
    main.call([&] { server->refreshCode(); server->refreshCode(); return 0; });
    EXPECT_EQ(main.call([&] { return codes.size(); }), 2u);
    EXPECT_EQ(main.call([&] { return codes.back() == server->pairingCode().get(); }), true);
    main.call([&] { subscription.reset(); return 0; });
}

TEST_F(ServerState, AnExpiredCodeIsMarkedUntilANewOneIsMade) {
    sweepsAfter(1);
    clock->advance(299s);
    sweepsAfter(2);
    EXPECT_FALSE(main.call([&] { return server->codeExpired().get(); }));
    const int before = main.call([&] { return stateChanges; });
    clock->advance(5s);  // the watchdog's next wake, past the code's 300 s
    ASSERT_TRUE(main.waitUntil([&] { return server->codeExpired().get(); }));
    EXPECT_GT(main.call([&] { return stateChanges; }), before);
    main.call([&] { server->refreshCode(); return 0; });
    EXPECT_FALSE(main.call([&] { return server->codeExpired().get(); }));
    EXPECT_TRUE(main.call([&] { return server->codeIsValid(); }));
}

TEST_F(ServerState, OnlyAuthenticatedConnectionsCountAsPhones) {
    TestPhone stranger(port, "127.0.0.40");
    stranger.hello();
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 1; }));
    EXPECT_EQ(main.call([&] { return server->authenticatedClients().get(); }), 0);
    auto phone = pairedPhone();
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 2);
    EXPECT_EQ(main.call([&] { return server->authenticatedClients().get(); }), 1);
    phone.reset();
    ASSERT_TRUE(main.waitUntil([&] { return server->authenticatedClients().get() == 0; }));
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 1);
}

TEST_F(ServerState, ForgetPairingWhileAPhoneStaysConnected) {
    auto phone = pairedPhone();
    const std::string before = code();
    main.call([&] { server->forgetPairing(); return 0; });
    EXPECT_FALSE(main.call([&] { return server->hasPairedDevice().get(); }));
    EXPECT_FALSE(main.call([&] { return server->pairedDeviceName().get().has_value(); }));
    EXPECT_NE(code(), before);
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 1);
    EXPECT_FALSE(keychain->load("mac"));
}

TEST(LinkServerNames, FormattedCodeAndAdvertisedName) {
    EXPECT_EQ(sembrel::LinkServer::formatCode("042917"), "042 917");
    EXPECT_EQ(sembrel::LinkServer::formatCode("12345"), "12345");
    EXPECT_EQ(sembrel::LinkServer::macNameFor(std::nullopt, "desk.local"), "desk");
    EXPECT_EQ(sembrel::LinkServer::macNameFor(std::nullopt, "a.local.b.local"), "a.b");
    EXPECT_EQ(sembrel::LinkServer::macNameFor(std::string("Studio.local"), "desk"), "Studio.local");
    EXPECT_FALSE(sembrel::LinkServer::localHostName().empty());
}

class StoredKeyServer : public ServerHarness {
protected:
    void SetUp() override {
        keychain->save(sembrel::Bytes(32, 0x42), "mac");
        ServerHarness::SetUp();
    }
};

TEST_F(StoredKeyServer, KeyLoadedAtLaunchAuthenticatesAsIPhone) {
    EXPECT_TRUE(main.call([&] { return server->hasPairedDevice().get(); }));
    EXPECT_FALSE(main.call([&] { return server->pairedDeviceName().get().has_value(); }));
    TestPhone phone(port);
    const auto ack = phone.read();
    EXPECT_EQ(ack.value("ok", false), true);
    const auto reply = phone.auth(Raw(32, 0x42), ack.value("challenge", ""));
    EXPECT_EQ(reply.value("type", ""), "authenticated");
    EXPECT_EQ(main.call([&] { return server->pairedDeviceName().get(); }), "iPhone");
}

TEST(LinkServerRandom, AFailingGeneratorStartsNothingAndMakesNoCode) {
    tvtest::MainThread main;
    tvtest::ScratchDir dir;
    bool failing = false;
    std::vector<std::string> logged;
    auto server = main.call([&] {
        sembrel::LinkServerOptions options;
        options.executor = main.executor();
        options.keychain = sembrel::LinkKeychain::file(dir.path());
        options.clock = std::make_shared<platform::ManualSleeper>();
        options.listenAddress = "127.0.0.1";
        options.advertise = nullptr;
        options.log = [&](const std::string& line) { logged.push_back(line); };
        options.random = [&](std::size_t count) {
            if (failing) throw sembrel::LinkCryptoError(sembrel::LinkCryptoError::Code::randomFailed);
            return sembrel::LinkCrypto::randomData(count);
        };
        return sembrel::LinkServer::make("mac", std::string("Desk"), options);
    });
    main.call([&] {
        failing = true;
        server->start();
        EXPECT_FALSE(server->isRunning().get());
        EXPECT_FALSE(server->port().has_value());
        EXPECT_FALSE(server->codeIsValid());
        const std::string before = server->pairingCode().get();
        server->refreshCode();
        EXPECT_EQ(server->pairingCode().get(), before);
        EXPECT_FALSE(server->codeIsValid());
        failing = false;
        server->start();
        EXPECT_TRUE(server->isRunning().get());
        EXPECT_TRUE(server->codeIsValid());
        server->stop();
        server.reset();
        return 0;
    });
    ASSERT_FALSE(logged.empty());
    for (const auto& line : logged) EXPECT_EQ(line.find_first_of("0123456789"), std::string::npos) << line;
}

TEST(LinkServerRandom, ItsLinesReachATerminalOnStandardErrorWithoutTheCode) {
    platform::log::forgetRepeatedRecords();  // floods of the tests before are not this one's lines
    tvtest::MainThread main;
    tvtest::ScratchDir dir;
    tvtest::TerminalCapture terminal;
    const tvtest::StandardErrorOn onTerminal(terminal.terminal());
    bool failing = true;
    std::string code;
    main.call([&] {
        sembrel::LinkServerOptions options;  // the default log: the journal, and this terminal
        options.executor = main.executor();
        options.keychain = sembrel::LinkKeychain::file(dir.path());
        options.clock = std::make_shared<platform::ManualSleeper>();
        options.listenAddress = "127.0.0.1";
        options.advertise = nullptr;
        options.random = [&](std::size_t count) {
            if (failing) throw sembrel::LinkCryptoError(sembrel::LinkCryptoError::Code::randomFailed);
            return sembrel::LinkCrypto::randomData(count);
        };
        auto server = sembrel::LinkServer::make("mac", std::string("Desk"), options);
        server->start();
        failing = false;
        server->start();
        code = server->pairingCode().get();
        failing = true;
        server->refreshCode();
        server->stop();
        return 0;
    });
    const std::string shown = terminal.drain();
    EXPECT_NE(shown.find("phone link: the secure random generator failed; the link cannot start\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("phone link: the secure random generator failed; no new pairing code\n"), std::string::npos)
        << shown;
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(shown.find(code), std::string::npos);
    EXPECT_EQ(shown.find_first_of("0123456789"), std::string::npos) << shown;
}

TEST(LinkServerStop, NeverStartedStillNotifies) {
    tvtest::MainThread main;
    tvtest::ScratchDir dir;
    main.call([&] {
        sembrel::LinkServerOptions options;
        options.executor = main.executor();
        options.keychain = sembrel::LinkKeychain::file(dir.path());
        options.clock = std::make_shared<platform::ManualSleeper>();
        options.hostName = "desk";
        auto server = sembrel::LinkServer::make("mac", std::nullopt, options);
        int changes = 0;
        server->onStateChange = [&] { ++changes; };
        server->stop();
        EXPECT_EQ(changes, 1);
        EXPECT_FALSE(server->isRunning().get());
        EXPECT_EQ(server->connectedClients().get(), 0);
        EXPECT_EQ(server->macName(), "desk");
        return 0;
    });
}

}  // namespace
}  // namespace linktest
