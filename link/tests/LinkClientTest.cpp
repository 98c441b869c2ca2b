// The phone's client against the real server, both on the test's main thread.
#include "ServerHarness.h"
#include "TestPhone.h"
#include "sembrel/LinkClient.h"
#include "sembrel/LinkProtocol.h"

namespace linktest {
namespace {

using sembrel::LinkClient;
using Case = LinkClient::State::Case;

// Has nothing to do of its own: the browse hook must return a browser, while results and failures
// reach the client through the callbacks that makeClient stores.
class FakeBrowser final : public sembrel::ServiceBrowser {};

// Adds a LinkClient to the harness's server. The client is made, called and released inside
// main.call, and its callbacks write the members below on that thread, so tests read those through
// main.call or waitUntil as well.
class ClientAndServer : public ServerHarness {
protected:
    void SetUp() override {
        ServerHarness::SetUp();
        client = makeClient();
    }
    // The client holds main's executor and callbacks that capture this fixture, so it is let go on
    // the main thread before the harness is torn down.
    void TearDown() override {
        main.call([&] {
            client.reset();
            return 0;
        });
        ServerHarness::TearDown();
    }

    // Clients made here share the name, the id "phone" and phoneKeychain, so a later one finds the
    // key an earlier one stored. Making the client and setting its handlers in one main.call
    // leaves no gap in which work queued on that thread could run without them.
    std::shared_ptr<LinkClient> makeClient() {
        return main.call([&] {
            sembrel::LinkClientOptions options;
            options.executor = main.executor();
            options.keychain = phoneKeychain;
            // Takes the place of network discovery. Each browse overwrites the stored callbacks,
            // so deliverResults and deliverFailure speak to the latest one.
            options.browse = [this](const std::string& type, std::function<void(std::vector<sembrel::BrowseResult>)> results,
                                    std::function<void(std::string)> failed) {
                browsedType = type;
                deliverResults = std::move(results);
                deliverFailure = std::move(failed);
                return std::make_unique<FakeBrowser>();
            };
            auto made = LinkClient::make("Pocket", "phone", options);
            made->onStateChange = [this] { ++clientChanges; };
            made->onPaired = [this] { ++pairedCalls; };
            made->onTranscript = [this](const std::string& text, double duration) {
                clientTranscripts.emplace_back(text, duration);
            };
            return made;
        });
    }

    // Leads straight to the harness's server over loopback, so a test can connect without browsing
    // first.
    LinkClient::Peer peer() const { return {"local", "desk", "127.0.0.1", port}; }

    // A snapshot: the state may move on as soon as this returns. For a change still under way use
    // reach.
    Case stateCase() { return main.call([&] { return client->state().value; }); }

    // Waits until the state is the wanted one, not until it has been passed through, so it suits
    // states the client rests in, such as pairing, connected or failed.
    bool reach(Case wanted) {
        return main.waitUntil([&] { return client->state().value == wanted; });
    }

    // Only starts the connection. The handshake goes on after this returns, so a test follows it
    // with a wait.
    void connect() {
        main.call([&] { client->connect(peer()); return 0; });
    }

    // Needs a client without a key, since one that has a key authenticates and skips the code
    // screen. A failed ASSERT_TRUE returns from this helper only, not from the test that called
    // it.
    void pairWithTheShownCode() {
        connect();
        ASSERT_TRUE(reach(Case::pairing));
        main.call([&] { client->submitPairingCode(server->pairingCode().get()); return 0; });
        ASSERT_TRUE(reach(Case::connected));
    }

    // Belongs to the fixture and not to a client, so a stored key outlives the client that saved
    // it.
    std::shared_ptr<sembrel::LinkKeychain> phoneKeychain = sembrel::LinkKeychain::file(dir / "phone");
    std::shared_ptr<LinkClient> client;
    // These run on across all clients of one test and are not reset: pairedCalls is still 1 after
    // a second client has authenticated. For clientChanges, take the value before a step and
    // compare.
    int clientChanges = 0, pairedCalls = 0;  // main thread
    std::vector<std::pair<std::string, double>> clientTranscripts;
    std::string browsedType;
    std::function<void(std::vector<sembrel::BrowseResult>)> deliverResults;
    std::function<void(std::string)> deliverFailure;
};

TEST_F(ClientAndServer, PairsThenAuthenticatesThenForgetsAndPairsAgain) {
    EXPECT_FALSE(main.call([&] { return client->isPaired(); }));
    pairWithTheShownCode();
    EXPECT_EQ(main.call([&] { return pairedCalls; }), 1);
    EXPECT_TRUE(main.call([&] { return client->isPaired(); }));
    EXPECT_EQ(main.call([&] { return client->macName(); }), "desk");
    // Both ends hold the same key, each in its own keychain: the phone under the id given to make,
    // the server under "mac".
    EXPECT_EQ(phoneKeychain->load("phone"), keychain->load("mac"));
    EXPECT_EQ(main.call([&] { return server->pairedDeviceName().get(); }), "Pocket");

    // A new client finds the key in its keychain and authenticates.
    main.call([&] { client->disconnect(); client.reset(); return 0; });
    client = makeClient();
    EXPECT_TRUE(main.call([&] { return client->isPaired(); }));
    connect();
    ASSERT_TRUE(reach(Case::connected));
    EXPECT_EQ(main.call([&] { return pairedCalls; }), 1) << "authentication is not a pairing";

    // The client is idle and its key gone as soon as forgetPairing returns, so the checks need no
    // wait.
    main.call([&] { client->forgetPairing(); return 0; });
    EXPECT_EQ(stateCase(), Case::idle);
    EXPECT_FALSE(main.call([&] { return client->isPaired(); }));
    EXPECT_FALSE(phoneKeychain->load("phone"));
    pairWithTheShownCode();
}

TEST_F(ClientAndServer, RejectedAuthenticationFallsBackToPairing) {
    pairWithTheShownCode();
    main.call([&] { client->disconnect(); server->forgetPairing(); return 0; });
    connect();
    // Only the server forgot, so the phone still tries its key and is refused. The wait asks for
    // the message too, because the pairing state alone would not show that a refusal led there.
    ASSERT_TRUE(main.waitUntil([&] {
        return client->state().value == Case::pairing && client->errorMessage.has_value();
    }));
    EXPECT_EQ(main.call([&] { return *client->errorMessage; }), "Pairing is required.");
}

TEST_F(ClientAndServer, TypedCodes) {
    connect();
    ASSERT_TRUE(reach(Case::pairing));
    const std::string shown = code();
    main.call([&] {
        // Five digits are refused within the call: the message is set at once, the state stays,
        // and onStateChange does not fire although errorMessage changed.
        const int before = clientChanges;
        client->submitPairingCode("12345");
        EXPECT_EQ(client->errorMessage, "Enter the six-digit code shown on your Mac.");
        EXPECT_EQ(client->state().value, Case::pairing);
        EXPECT_EQ(clientChanges, before);
        // Full-width digits pass the count but derive from their own bytes.
        std::string wide;
        // In UTF-8 the full-width digits 0 to 9 are EF BC 90 to EF BC 99, so '7' becomes EF BC 97.
        // Six of them make 18 bytes but still count as six digits.
        for (const char c : shown) {
            wide += "\xEF\xBC";
            wide += static_cast<char>(0x90 + (c - '0'));
        }
        // Clears the message left by the short code, so that the wait below can end only on the
        // server's answer.
        client->errorMessage.reset();
        client->submitPairingCode(wide);
        EXPECT_EQ(client->state().value, Case::authenticating);
        return 0;
    });
    ASSERT_TRUE(main.waitUntil([&] { return client->errorMessage.has_value(); }));
    EXPECT_EQ(main.call([&] { return *client->errorMessage; }), "Incorrect pairing code.");
    EXPECT_EQ(stateCase(), Case::pairing);

    // One wrong try does not use up the code, and the space is dropped before the digits are
    // counted: "123 456" is taken as "123456".
    main.call([&] { client->submitPairingCode(shown.substr(0, 3) + " " + shown.substr(3)); return 0; });
    ASSERT_TRUE(reach(Case::connected));
}

TEST_F(ClientAndServer, NewCodePairsAClientRefusedOnItsCodeScreen) {
    // Submits a code and returns the error it led to, or "connected" if there was none. The old
    // message is cleared in the same call as the submit, or the wait would end at once on the
    // previous answer.
    auto typed = [&](const std::string& code) {
        main.call([&] {
            client->errorMessage.reset();
            client->submitPairingCode(code);
            return 0;
        });
        EXPECT_TRUE(main.waitUntil([&] { return client->errorMessage.has_value() || client->state().value == Case::connected; }));
        return main.call([&] { return client->errorMessage.value_or("connected"); });
    };
    for (const bool beforeTheNewCodeArrives : {false, true}) {
        SCOPED_TRACE(beforeTheNewCodeArrives ? "typed before the new code reached it" : "typed after");
        connect();
        ASSERT_TRUE(reach(Case::pairing));
        // Any code but the shown one will do; should that happen to be 000000, 000001 is typed
        // instead.
        const std::string wrong = code() == "000000" ? "000001" : "000000";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(typed(wrong), "Incorrect pairing code.");
        // This is the right code, and it is refused all the same: after three wrong ones the
        // device is shut out until a new code is made.
        EXPECT_EQ(typed(code()), "Too many incorrect pairing codes from this device. Try again later.");
        // The card says to press New code; its user types that on the same screen.
        if (beforeTheNewCodeArrives) {
            main.call([&] {
                server->refreshCode();
                client->errorMessage.reset();
                client->submitPairingCode(server->pairingCode().get());
                return 0;
            });
            ASSERT_TRUE(main.waitUntil([&] { return client->errorMessage.has_value(); }));
            EXPECT_EQ(main.call([&] { return *client->errorMessage; }),
                      "The pairing code expired. Refresh it on your Mac.");
        } else {
            // The count is read in the same call as the refresh, before the client can handle what
            // the server sends, so its change cannot slip in ahead of the count and leave the wait
            // below hanging.
            const int before = main.call([&] {
                server->refreshCode();
                return clientChanges;
            });
            ASSERT_TRUE(main.waitUntil([&] { return clientChanges > before; }));
        }
        EXPECT_EQ(typed(code()), "connected");
        EXPECT_TRUE(reach(Case::connected));
        // Drops the key as well as the connection, so that the second round starts on the code
        // screen again instead of authenticating.
        main.call([&] {
            client->forgetPairing();
            return 0;
        });
    }
}

TEST_F(ClientAndServer, RecordingsAndErrorsWhileConnected) {
    main.call([&] {
        // Without a connection the recording is refused within the call, and the error is there to
        // read at once.
        client->sendAudio({1, 2, 3}, 1.0);
        EXPECT_EQ(client->errorMessage, "Connect to your Mac before sending audio.");
        return 0;
    });
    pairWithTheShownCode();

    // No transcription installed: an error that leaves the connection up.
    main.call([&] { client->sendAudio(sembrel::Bytes(100, 1), 2.0); EXPECT_TRUE(client->isSending()); return 0; });
    // An error reply has to end the sending state just as a transcript does, or the phone would
    // wait on a recording the server has already answered.
    ASSERT_TRUE(main.waitUntil([&] { return !client->isSending(); }));
    EXPECT_EQ(main.call([&] { return *client->errorMessage; }), "Transcription is not ready on this Mac.");
    EXPECT_EQ(stateCase(), Case::connected);

    main.call([&] {
        // Answers with the size it was given, so "heard 5000 bytes" shows that the whole recording
        // came through sealing and opening.
        server->transcribe = [](sembrel::Bytes audio, sembrel::LinkServer::TranscribeReply reply) {
            reply("heard " + std::to_string(audio.size()) + " bytes");
        };
        client->sendAudio(sembrel::Bytes(5000, 3), 2.0);
        // Starting a new recording clears the error left by the one before.
        EXPECT_FALSE(client->errorMessage.has_value());
        return 0;
    });
    ASSERT_TRUE(main.waitUntil([&] { return clientTranscripts.size() == 1; }));
    // The duration handed over is 0.0, not the 2.0 sent with the recording: the reply above gives
    // only text.
    EXPECT_EQ(main.call([&] { return clientTranscripts[0]; }), std::make_pair(std::string("heard 5000 bytes"), 0.0));
    EXPECT_FALSE(main.call([&] { return client->isSending(); }));

    main.call([&] {
        // One byte past the limit is refused on the phone, before the client counts as sending.
        client->sendAudio(sembrel::Bytes(static_cast<std::size_t>(sembrel::LinkProtocol::maxAudioBytes) + 1, 0), 1);
        EXPECT_EQ(client->errorMessage, "That recording is too large to send.");
        EXPECT_FALSE(client->isSending());
        return 0;
    });
}

TEST_F(ClientAndServer, ALargestRecordingIsClosedByTheServer) {
    pairWithTheShownCode();
    main.call([&] {
        server->transcribe = [](sembrel::Bytes, sembrel::LinkServer::TranscribeReply reply) { reply("x"); };
        // Passes the phone's own limit; sealed, it is 28 bytes over the server's.
        client->sendAudio(sembrel::Bytes(static_cast<std::size_t>(sembrel::LinkProtocol::maxAudioBytes), 0), 1);
        return 0;
    });
    // The phone gets no reply to this recording, only a closed connection, so the failure itself
    // has to end the sending state.
    ASSERT_TRUE(reach(Case::failed));
    EXPECT_EQ(main.call([&] { return client->state().label(); }), "The Mac closed the connection.");
    EXPECT_FALSE(main.call([&] { return client->isSending(); }));
}

TEST_F(ClientAndServer, ServerStoppingFailsAConnectedClient) {
    pairWithTheShownCode();
    main.call([&] { server->stop(); return 0; });
    ASSERT_TRUE(reach(Case::failed));
    // A failed client does not return to idle by itself here; disconnect takes it there at once.
    main.call([&] {
        client->disconnect();
        EXPECT_EQ(client->state().value, Case::idle);
        EXPECT_EQ(client->state().label(), "Not connected");
        return 0;
    });
}

TEST_F(ClientAndServer, Browsing) {
    main.call([&] {
        client->startBrowsing();
        EXPECT_EQ(client->state().value, Case::browsing);
        EXPECT_EQ(browsedType, "_talverovoice._tcp");
        return 0;
    });
    // Called on the test's thread and not inside main.call, so the peers are waited for. They come
    // out sorted by name, not in the order delivered.
    deliverResults({{"b", "beta", "127.0.0.1", 1}, {"a", "Alpha", "127.0.0.1", 2}});
    ASSERT_TRUE(main.waitUntil([&] { return client->peers().size() == 2; }));
    EXPECT_EQ(main.call([&] { return client->peers()[0].name + "," + client->peers()[1].name; }), "Alpha,beta");

    deliverFailure("Service discovery failed: Daemon not running");
    ASSERT_TRUE(reach(Case::failed));
    main.call([&] {
        // Until stopBrowsing lets the failed browser go, startBrowsing changes nothing, so trying
        // again takes both calls.
        const int before = clientChanges;
        client->startBrowsing();  // the failed browser is still there
        EXPECT_EQ(clientChanges, before);
        client->stopBrowsing();
        client->startBrowsing();
        EXPECT_EQ(client->state().value, Case::browsing);
        return 0;
    });
    connect();  // stops browsing
    ASSERT_TRUE(reach(Case::pairing));
}

TEST(LinkClientPeers, NumberCharactersAndSorting) {
    EXPECT_EQ(LinkClient::numberCharacters("12 3-4a56"), "123456");
    // EF BC 91 is the full-width 1. It is kept whole, all three bytes, and only the x is dropped.
    EXPECT_EQ(LinkClient::numberCharacters("\xEF\xBC\x91x"), "\xEF\xBC\x91");
    const auto peers = LinkClient::peersFrom({{"1", "beta", "", 0}, {"2", "Alpha", "", 0}, {"3", "alpha", "", 0}});
    ASSERT_EQ(peers.size(), 3u);
    EXPECT_EQ(peers[0].name, "Alpha");
    EXPECT_EQ(peers[1].name, "alpha");  // equal ignoring case: the order stays
    EXPECT_EQ(peers[2].name, "beta");
}

// Plays the server by hand, since this needs a helloAck that asks for pairing but carries no salt,
// without which no key can be derived from the code.
TEST(LinkClientEdges, HelloAckWithoutSaltGivesNoPairingInformation) {
    auto acceptor = linktest::LoopbackSocket::listenOnFreePort();
    const auto macPort = acceptor.port();
    std::thread mac([&] {
        auto socket = acceptor.accept();
        // The newline that ends the message is a literal of its own, because inside the raw string
        // \n would be a backslash and an n.
        const std::string ack =
            R"({"challenge":"abc","macID":"M","macName":"desk","ok":false,"type":"helloAck","version":1})" "\n";
        socket.sendAll(ack.data(), ack.size());
        socket.drainUntilClosed();  // until the client leaves
    });
    tvtest::MainThread main;
    tvtest::ScratchDir dir;
    auto client = main.call([&] {
        sembrel::LinkClientOptions options;
        options.executor = main.executor();
        options.keychain = sembrel::LinkKeychain::file(dir.path());
        options.browse = nullptr;
        auto made = LinkClient::make("Pocket", "phone", options);
        made->connect({"m", "desk", "127.0.0.1", macPort});
        return made;
    });
    ASSERT_TRUE(main.waitUntil([&] { return client->state().value == Case::pairing; }));
    // The missing salt is noticed when the code is submitted, not when the helloAck arrives: the
    // client reaches the code screen as usual and stays there.
    main.call([&] {
        client->submitPairingCode("123456");
        EXPECT_EQ(client->errorMessage, "The Mac did not send pairing information.");
        EXPECT_EQ(client->state().value, Case::pairing);
        client->disconnect();
        client.reset();
        return 0;
    });
    // The thread stays in drainUntilClosed until the client has gone, so the disconnect above must
    // come before this join, which would otherwise not return.
    mac.join();
}

}  // namespace
}  // namespace linktest
