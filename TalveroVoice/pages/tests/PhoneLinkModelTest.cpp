// The pages' view of the phone link against a real server and a real phone
// over 127.0.0.1: it follows the link without anyone asking it to re-read.
#include "talvero/pages/PhoneLinkModel.h"

#include "MainThread.h"
#include "TestSupport.h"
#include "platform/concurrency/ManualSleeper.h"
#include "sembrel/LinkClient.h"
#include "sembrel/LinkServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace pages = talvero::pages;
using pages::HomePhoneCard;
using pages::PhoneLinkState;
using Dot = HomePhoneCard::Dot;

TEST(PhoneLinkModelTest, TheHomeCardReadsTheLinkState) {
    struct Row {
        PhoneLinkState state;  // authenticated phones, paired, locked, expired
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
            options.clock = std::make_shared<platform::ManualSleeper>();
            options.listenAddress = "127.0.0.1";
            options.advertise = nullptr;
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

TEST(PhoneLinkModelTest, WithoutAServerItStaysEmpty) {
    pages::PhoneLinkModel model(nullptr);
    EXPECT_EQ(model.state(), PhoneLinkState{});
}

}  // namespace
