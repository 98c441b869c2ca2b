// The pages' view of the phone link against a real server and a real phone
// over 127.0.0.1: it follows the link without anyone asking it to re-read.
#include "talvero/pages/PhoneLinkModel.h"

#include "MainThread.h"
#include "TestSupport.h"
#include "platform/concurrency/ManualSleeper.h"
#include "sembrel/LinkClient.h"
#include "sembrel/LinkServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace pages = talvero::pages;
using pages::HomePhoneCard;
using pages::PhoneLinkState;
using Dot = HomePhoneCard::Dot;

TEST(PhoneLinkModelTest, TheHomeCardReadsTheLinkState) {
    struct Row {
        PhoneLinkState state;  // authenticated phones, paired, locked, expired, pairing interrupted
        bool companion;
        HomePhoneCard card;
    };
    for (const Row& row : {Row{{0, false, false, false}, false, {"Not paired", Dot::muted, "Pair"}},
                           Row{{0, false, false, false}, true, {"Not paired", Dot::muted, "Manage"}},
                           Row{{0, true, false, false}, false, {"Paired", Dot::signal, "Manage"}},
                           Row{{0, true, true, true}, true, {"Paired", Dot::signal, "Manage"}},
                           Row{{1, true, false, false}, true, {"Connected", Dot::success, "Manage"}},
                           Row{{2, false, false, false}, false, {"Connected", Dot::success, "Pair"}}}) {
        EXPECT_EQ(pages::homePhoneCard(row.state, row.companion), row.card) << row.card.status;
    }
}

class PhoneLinkModelFollows : public ::testing::Test {
protected:
    void SetUp() override {
        main.call([&] {
            sembrel::LinkServerOptions options;
            options.executor = main.executor();
            options.keychain = sembrel::LinkKeychain::file(dir.path() / "desk");
            options.clock = clock;
            options.listenAddress = "127.0.0.1";
            options.advertise = nullptr;
            options.maxConnections = 8;  // so that a few strangers fill it
            server = sembrel::LinkServer::make("mac", std::string("Desk"), options);
            server->start();
            model = std::make_unique<pages::PhoneLinkModel>(server);
            QObject::connect(model.get(), &pages::ViewModel::changed, [this] { ++changes; });

            sembrel::LinkClientOptions phoneOptions;
            phoneOptions.executor = main.executor();
            phoneOptions.keychain = sembrel::LinkKeychain::file(dir.path() / "phone");
            phoneOptions.browse = nullptr;
            phone = sembrel::LinkClient::make("Pocket", "phone", phoneOptions);
            return 0;
        });
    }

    void TearDown() override {
        main.call([&] {
            phone.reset();
            model.reset();
            server->stop();
            server.reset();
            return 0;
        });
    }

    void connectPhone() {
        main.call([&] {
            phone->connect({"local", "Desk", "127.0.0.1", server->port().value_or(0)});
            return 0;
        });
    }

    bool phoneIs(sembrel::LinkClient::State::Case value) {
        return main.waitUntil([&] { return phone->state().value == value; });
    }

    // What the model says now, and whether it said `changed` since the last look.
    std::pair<PhoneLinkState, bool> look() {
        return main.call([&] {
            const bool changed = changes != seen;
            seen = changes;
            return std::make_pair(model->state(), changed);
        });
    }

    bool modelShows(int authenticatedPhones, bool paired) {
        return main.waitUntil([&] {
            const auto state = model->state();
            return state.authenticatedPhones == authenticatedPhones && state.hasPairedDevice == paired;
        });
    }

    tvtest::ScratchDir dir;
    tvtest::MainThread main;
    std::shared_ptr<platform::ManualSleeper> clock = std::make_shared<platform::ManualSleeper>();
    std::shared_ptr<sembrel::LinkServer> server;
    std::unique_ptr<pages::PhoneLinkModel> model;
    std::shared_ptr<sembrel::LinkClient> phone;
    int changes = 0;  // main thread
    int seen = 0;     // main thread
};

TEST_F(PhoneLinkModelFollows, APhonePairingLeavingAndComingBack) {
    using Case = sembrel::LinkClient::State::Case;
    look();
    // Connected but not yet proved: no phone to show.
    connectPhone();
    ASSERT_TRUE(phoneIs(Case::pairing));
    EXPECT_EQ(look().first, (PhoneLinkState{0, false, false, false}));

    main.call([&] {
        phone->submitPairingCode(server->pairingCode().get());
        return 0;
    });
    ASSERT_TRUE(phoneIs(Case::connected));
    ASSERT_TRUE(modelShows(1, true));
    EXPECT_TRUE(look().second);

    main.call([&] {
        phone->disconnect();
        return 0;
    });
    ASSERT_TRUE(modelShows(0, true));
    EXPECT_TRUE(look().second);

    // Back with the stored key: it authenticates instead of pairing.
    connectPhone();
    ASSERT_TRUE(phoneIs(Case::connected));
    ASSERT_TRUE(modelShows(1, true));
    EXPECT_TRUE(look().second);
    EXPECT_EQ(pages::homePhoneCard(look().first, true).status, "Connected");

    main.call([&] {
        phone.reset();  // the phone goes away without a word
        return 0;
    });
    ASSERT_TRUE(modelShows(0, true));
    EXPECT_TRUE(look().second);
    EXPECT_EQ(pages::homePhoneCard(look().first, true).status, "Paired");
}

// A stranger from `address` that says hello and stays; returns once the
// server has greeted it (-1 if it never did).
int strangerSayingHello(const std::string& address, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &from.sin_addr);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(port);
    timeval guard{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    static constexpr char hello[] = "{\"type\":\"hello\",\"version\":1}\n";
    char ack[512];
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        ::send(fd, hello, sizeof hello - 1, MSG_NOSIGNAL) <= 0 || ::recv(fd, ack, sizeof ack, 0) <= 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(PhoneLinkModelFollows, APairingCutOffByOtherConnectionsIsShownUntilANewCode) {
    using Case = sembrel::LinkClient::State::Case;
    const std::uint16_t port = main.call([&] { return server->port().value_or(0); });
    std::vector<int> strangers;
    // Strangers from new addresses hold places before the phone comes, and
    // more keep coming while its user reads the code.
    for (int i = 0; i < 7; ++i) strangers.push_back(strangerSayingHello("127.0.1." + std::to_string(1 + i), port));
    connectPhone();
    ASSERT_TRUE(phoneIs(Case::pairing));
    look();
    for (int i = 0; i < 10; ++i) strangers.push_back(strangerSayingHello("127.0.2." + std::to_string(1 + i), port));
    for (const int fd : strangers) EXPECT_GE(fd, 0);
    const auto [state, changed] = look();
    EXPECT_TRUE(state.pairingInterrupted);
    EXPECT_TRUE(state.crowded);
    EXPECT_TRUE(changed);
    // While they keep coming, connecting again would not help.
    EXPECT_EQ(pages::phoneStatus(state).word,
              "Connections from other devices fill every place and may cut off a phone that is pairing until they stop.");
    EXPECT_TRUE(pages::phoneStatus(state).codeUsable);
    for (const int fd : strangers) ::close(fd);

    // None for 10 s of the server's clock: now it may.
    ASSERT_TRUE(clock->waitForSleeping(1, std::chrono::seconds(20)));
    clock->advance(std::chrono::seconds(10));
    ASSERT_TRUE(main.waitUntil([&] { return !model->state().crowded; }));
    const auto [after, told] = look();
    EXPECT_TRUE(told);
    EXPECT_EQ(pages::phoneStatus(after).word,
              "Connections from other devices may have cut off a phone that was pairing. If yours was, connect it again.");

    // What the card says to do: the phone connects again and pairs.
    connectPhone();
    ASSERT_TRUE(phoneIs(Case::pairing));
    main.call([&] {
        phone->submitPairingCode(server->pairingCode().get());
        return 0;
    });
    ASSERT_TRUE(phoneIs(Case::connected));
    EXPECT_FALSE(look().first.pairingInterrupted);  // the pairing made a new code
}

TEST(PhoneLinkModelTest, WithoutAServerItStaysEmpty) {
    pages::PhoneLinkModel model(nullptr);
    EXPECT_EQ(model.state(), PhoneLinkState{});
}

}  // namespace
