// The server against an independent phone over real sockets on 127.0.0.1.
#include "PhoneTries.h"
#include "ServerHarness.h"
#include "TestPhone.h"

#include <chrono>

namespace linktest {

// Pairs with whatever code the server holds at this moment, so the code is used up on return and a
// caller that needs it must read it first. The returned phone carries the key it derived, which
// tests use to seal audio or to authenticate further connections. A failed pairing is recorded but
// does not stop the test here.
std::unique_ptr<TestPhone> ServerHarness::pairedPhone(const std::string& local) {
    auto phone = std::make_unique<TestPhone>(port, local);
    phone->hello();
    const auto reply = phone->pair(code());
    EXPECT_EQ(reply.value("type", ""), "paired") << reply.dump();
    return phone;
}

namespace {

using namespace std::chrono_literals;
using Server = ServerHarness;

// Checks the shape of an error reply while taking its reason. The default for ok is true, the
// opposite of what is expected, so a reply that lacks the field fails too. It needs a JSON object:
// value() throws on the null that stands for a closed connection.
std::string reasonOf(const nlohmann::json& reply) {
    EXPECT_EQ(reply.value("type", ""), "error") << reply.dump();
    EXPECT_EQ(reply.value("ok", true), false);
    return reply.value("reason", "");
}

// Fills the buffer with a repeatable pattern, starting 7, 138, 18. It repeats every 251 bytes,
// which does not divide a power of two, so a lost or swapped block of such a size changes the
// bytes and the comparison at the far end notices.
Raw recording(std::size_t size) {
    Raw data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>((i * 131 + 7) % 251);
    return data;
}

TEST_F(Server, HelloAckCarriesTheServersFieldsOnce) {
    TestPhone phone(port);
    // Read before the phone has sent anything; calling hello() first would hide whether the
    // greeting depends on it.
    const auto ack = phone.read();  // sent as soon as the connection is ready
    EXPECT_EQ(ack.value("type", ""), "helloAck");
    EXPECT_EQ(ack.value("version", 0), 1);
    EXPECT_EQ(ack.value("ok", true), false);
    EXPECT_EQ(ack.value("macName", ""), "desk");
    const std::string macID = ack.value("macID", "");
    EXPECT_EQ(macID, main.call([&] { return server->macID(); }));
    EXPECT_EQ(macID.size(), 36u);
    EXPECT_EQ(macID.find_first_not_of("0123456789ABCDEF-"), std::string::npos);
    EXPECT_EQ(phoneUnbase64(ack.value("salt", "")).size(), 16u);
    EXPECT_EQ(phoneUnbase64(ack.value("challenge", "")).size(), 16u);
    EXPECT_FALSE(ack.contains("text"));
    const bool slashes = (ack.value("salt", "") + ack.value("challenge", "")).find('/') != std::string::npos;
    // Parsing turns an escaped slash back into a plain one, so the escaping can only be seen in
    // the raw line. Salt and challenge differ from run to run and may hold no slash, hence the
    // comparison with what they contain instead of a fixed expectation.
    EXPECT_EQ(phone.lines[0].find("\\/") != std::string::npos, slashes);

    // "hello" after that only records the name.
    phone.sendLine(R"({"type":"hello","deviceName":"Kitchen"})");
    // An auth without a proof draws a known error. As that error is the next line read, the hello
    // before it got no second helloAck. Other tests use the same request to show that a connection
    // is still alive.
    phone.sendLine(R"({"type":"auth","version":1})");
    EXPECT_EQ(reasonOf(phone.read()), "Pairing is required.");

    ASSERT_EQ(advertised.size(), 1u);
    EXPECT_EQ(advertised[0].name, "desk");
    EXPECT_EQ(advertised[0].type, "_talverovoice._tcp");
    EXPECT_EQ(advertised[0].port, port);
}

TEST_F(Server, TheRightCodePairsStoresTheKeyAndRenewsTheCode) {
    const std::string before = code();
    auto phone = pairedPhone();
    // The phone derives its key itself, so equality shows that both ends reached the same key, not
    // merely that something was stored.
    EXPECT_EQ(keychain->load("mac"), sembrel::Bytes(phone->key.begin(), phone->key.end()));
    EXPECT_NE(code(), before);
    EXPECT_TRUE(main.call([&] { return server->hasPairedDevice().get(); }));
    EXPECT_EQ(main.call([&] { return server->pairedDeviceName().get(); }), "Test phone");

    // The used code cannot pair a second phone: it expired with the pairing.
    TestPhone second(port);
    // This phone is greeted after the pairing and so holds the new code's salt; the code just
    // replaced is still recognised and reported as expired, not as incorrect.
    second.hello();
    EXPECT_EQ(reasonOf(second.pair(before)), "The pairing code expired. Refresh it on your Mac.");
}

TEST_F(Server, FifthWrongProofLocksUntilANewCodeIsAskedFor) {
    const std::string right = code();
    const std::string wrong = right == "000000" ? "000001" : "000000";
    for (int i = 1; i <= 5; ++i) {
        TestPhone phone(port, "127.0.0." + std::to_string(10 + i));  // no single address reaches its limit
        phone.hello();
        EXPECT_EQ(reasonOf(phone.pair(wrong)), "Incorrect pairing code.");
        EXPECT_EQ(main.call([&] { return server->pairingLocked().get(); }), i == 5) << i;
    }
    EXPECT_EQ(code(), right) << "a lock shows no fresh code";
    EXPECT_FALSE(main.call([&] { return server->codeIsValid(); }));
    TestPhone late(port, "127.0.0.20");
    late.hello();
    // Even the right code gets the expiry answer while pairing is locked, from an address that has
    // made no wrong guess.
    EXPECT_EQ(reasonOf(late.pair(right)), "The pairing code expired. Refresh it on your Mac.");

    main.call([&] { server->refreshCode(); return 0; });
    EXPECT_FALSE(main.call([&] { return server->pairingLocked().get(); }));
    TestPhone fresh(port, "127.0.0.21");
    fresh.hello();
    EXPECT_EQ(fresh.pair(code()).value("type", ""), "paired");
}

// The count belongs to the address and to the current code. A new connection does not reset it; a
// new code does, whether it comes from another device's pairing or from refreshCode.
TEST_F(Server, AnAddressWithThreeWrongProofsIsRefusedUntilANewCode) {
    const std::string right = code();
    const std::string wrong = right == "000000" ? "000001" : "000000";
    const std::string refused = "Too many incorrect pairing codes from this device. Try again later.";
    TestPhone phone(port, "127.0.0.30");
    phone.hello();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reasonOf(phone.pair(wrong)), "Incorrect pairing code.");
    // The fourth try carries the right code and is still refused, so the limit is checked before
    // the proof is judged.
    EXPECT_EQ(reasonOf(phone.pair(right)), refused);
    EXPECT_EQ(main.call([&] { return server->devicesRefused().get(); }), 1);
    TestPhone sameDevice(port, "127.0.0.30");
    sameDevice.hello();
    EXPECT_EQ(reasonOf(sameDevice.pair(right)), refused);

    // Another device pairs: the code is used, and a new one refuses no one.
    TestPhone other(port, "127.0.0.31");
    other.hello();
    // Three wrong proofs are below the five that lock pairing for everyone, so the original code
    // still works from another address.
    EXPECT_EQ(other.pair(right).value("type", ""), "paired");
    EXPECT_EQ(main.call([&] { return server->devicesRefused().get(); }), 0);
    TestPhone again(port, "127.0.0.30");
    again.hello();
    EXPECT_EQ(again.pair(code()).value("type", ""), "paired");

    // So does "New code".
    TestPhone typist(port, "127.0.0.32");
    typist.hello();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reasonOf(typist.pair(wrong)), "Incorrect pairing code.");
    // Two pairings have replaced the code since the test began, so the current one is read again;
    // the old one would not show that a right code is refused.
    EXPECT_EQ(reasonOf(typist.pair(code())), refused);
    main.call([&] { server->refreshCode(); return 0; });
    EXPECT_EQ(main.call([&] { return server->devicesRefused().get(); }), 0);
    // A new connection starts with the new code's greeting. The typist's open connection would
    // first have to take the extra helloAck that refreshCode sends it.
    TestPhone reconnected(port, "127.0.0.32");
    reconnected.hello();
    EXPECT_EQ(reconnected.pair(code()).value("type", ""), "paired");
}

TEST_F(Server, PairExactlyAtExpiryIsRefused) {
    const std::string right = code();
    // The manual clock lands on the boundary itself: a code is valid strictly before its expiry
    // time, and 300 s after it was made is already too late.
    clock->advance(300s);  // now exactly codeExpiresAt
    EXPECT_FALSE(main.call([&] { return server->codeIsValid(); }));
    TestPhone phone(port);
    phone.hello();
    EXPECT_EQ(reasonOf(phone.pair(right)), "The pairing code expired. Refresh it on your Mac.");
}

// A proof is tied to the challenge of the connection it is sent on, so one made over another
// connection's challenge is worthless here. Six failures exceed both the three per address and the
// five in total, yet neither the lock nor the code changes: failed auths are not pairing guesses.
TEST_F(Server, AuthOverAnotherConnectionsChallengeFailsAndIsNotCounted) {
    auto paired = pairedPhone();
    const std::string codeNow = code();
    TestPhone first(port);
    first.hello();
    TestPhone second(port);
    second.hello("Second");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(reasonOf(second.auth(paired->key, first.challenge)),
                  "Pairing expired. Enter the code shown on your Mac.");
    }
    EXPECT_FALSE(main.call([&] { return server->pairingLocked().get(); }));
    EXPECT_EQ(code(), codeNow);
    // The same connection then succeeds with its own challenge, so the failures did not use it up.
    // The name from its hello replaces the paired device's name.
    EXPECT_EQ(second.auth(paired->key, second.challenge).value("type", ""), "authenticated");
    EXPECT_EQ(main.call([&] { return server->pairedDeviceName().get(); }), "Second");
}

TEST_F(Server, ASealedRecordingComesBackAsItsTranscript) {
    holdTranscriptions();
    auto phone = pairedPhone();
    const Raw audio = recording(1 << 20);
    phone->sendAudio(phoneSeal(phone->key, audio));
    // The recording crosses a socket and reaches the main thread later, so the test waits for the
    // held reply before it looks at received or answers. Both are touched on the main thread,
    // where the server fills them.
    ASSERT_TRUE(main.waitUntil([&] { return replies.size() == 1; }));
    EXPECT_EQ(main.call([&] { return received[0] == sembrel::Bytes(audio.begin(), audio.end()); }), true);
    main.call([&] { replies[0]("one / two"); return 0; });
    const auto reply = phone->read();
    EXPECT_EQ(reply.value("type", ""), "transcript");
    EXPECT_EQ(reply.value("ok", false), true);
    EXPECT_EQ(reply.value("text", ""), "one / two");
    EXPECT_FALSE(reply.contains("duration"));
    // The slash must travel escaped, which the parsed text above cannot show.
    EXPECT_NE(phone->lines.back().find("one \\/ two"), std::string::npos);
    ASSERT_TRUE(main.waitUntil([&] { return transcripts.size() == 1; }));
    EXPECT_EQ(main.call([&] { return transcripts[0]; }), std::make_pair(std::string("one / two"), std::string("Test phone")));
}

TEST_F(Server, RecordingRefusals) {
    auto phone = pairedPhone();
    phone->sendAudio(phoneSeal(phone->key, recording(10)));
    EXPECT_EQ(reasonOf(phone->read()), "Transcription is not ready on this Mac.");

    main.call([&] {
        server->transcribe = [](sembrel::Bytes, sembrel::LinkServer::TranscribeReply reply) { reply(std::nullopt); };
        return 0;
    });
    // Neither 27 filler bytes nor a recording sealed under a different key opens with the paired
    // one. Both are answered on the same connection, and the properly sealed one after them gets
    // as far as the callback, whose nullopt becomes the last error.
    phone->sendAudio(Raw(27, 1));
    EXPECT_EQ(reasonOf(phone->read()), "The audio could not be decrypted. Pair again.");
    phone->sendAudio(phoneSeal(Raw(32, 9), recording(100)));
    EXPECT_EQ(reasonOf(phone->read()), "The audio could not be decrypted. Pair again.");
    phone->sendAudio(phoneSeal(phone->key, recording(100)));
    EXPECT_EQ(reasonOf(phone->read()), "The Mac could not transcribe this recording.");

    main.call([&] { server->forgetPairing(); return 0; });
    // The connection outlives the pairing but loses its right to send audio, even sealed with the
    // key that worked a moment ago.
    phone->sendAudio(phoneSeal(phone->key, recording(100)));
    EXPECT_EQ(reasonOf(phone->read()), "Pair with this Mac before sending audio.");
    EXPECT_FALSE(keychain->load("mac"));
}

TEST_F(Server, AudioBeforeAuthenticationIsDroppedAndRefused) {
    holdTranscriptions();
    TestPhone phone(port);
    phone.hello();
    // The server has to read past the whole megabyte though it refuses it; otherwise the next JSON
    // line would be looked for in the middle of the audio.
    phone.sendAudio(recording(1 << 20));
    EXPECT_EQ(reasonOf(phone.read()), "Pair with this Mac before sending audio.");
    EXPECT_TRUE(main.call([&] { return received.empty(); }));
    // The connection still works: the stream stayed in step.
    phone.sendLine(R"({"type":"auth","version":1})");
    EXPECT_EQ(reasonOf(phone.read()), "Pairing is required.");
}

TEST_F(Server, RecordingsInFlightAreAnsweredInFinishingOrder) {
    holdTranscriptions();
    auto phone = pairedPhone();
    for (std::size_t i = 0; i < 3; ++i) phone->sendAudio(phoneSeal(phone->key, recording(1000 + i)));
    ASSERT_TRUE(main.waitUntil([&] { return replies.size() == 3; }));
    // Answers are given in the order 2, 0, 1 within one main-thread call, so the order of the
    // lines read below comes from the answers and not from the order of sending.
    main.call([&] {
        replies[2]("third");
        replies[0]("first");
        replies[1]("second");
        replies[1]("ignored: a reply counts once");
        return 0;
    });
    EXPECT_EQ(phone->read().value("text", ""), "third");
    EXPECT_EQ(phone->read().value("text", ""), "first");
    EXPECT_EQ(phone->read().value("text", ""), "second");
}

TEST_F(Server, FramingViolationClosesWithoutReply) {
    TestPhone phone(port);
    phone.hello();
    // One byte more than 40 MiB. The announcement alone ends the connection, with no audio sent,
    // whereas an acceptable size from an unpaired phone gets an error reply and keeps the
    // connection.
    phone.sendLine(R"({"type":"audio","byteCount":41943041})");
    EXPECT_TRUE(phone.closedByServer());
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 0; }));
}

TEST_F(Server, BeforeAuthenticatingALineHoldsAtMost4096Bytes) {
    // Builds a valid hello of exactly the given length by padding the device name: the fixed parts
    // take 44 bytes, so 4096 means 4052 letters. A length below 44 would wrap the unsigned
    // subtraction.
    auto line = [](std::size_t bytes) {
        const std::string head = R"({"deviceName":")";
        const std::string tail = R"(","type":"hello","version":1})";
        return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
    };
    TestPhone stranger(port);
    EXPECT_EQ(stranger.read().value("type", ""), "helloAck");
    stranger.sendLine(line(4096));
    stranger.sendLine(R"({"type":"auth","version":1})");
    EXPECT_EQ(reasonOf(stranger.read()), "Pairing is required.");
    // No newline is sent, so the server must close on the length alone instead of waiting for the
    // end of the line.
    stranger.sendRaw(std::string(4097, ' '));
    EXPECT_TRUE(stranger.closedByServer());

    // A phone that has proved its key has the full 65,536.
    auto phone = pairedPhone();
    phone->sendLine(line(65'536));
    phone->sendLine(R"({"type":"auth","version":1})");
    EXPECT_EQ(reasonOf(phone->read()), "Pairing is required.");
}

// A table of eight.
class EightPlaces : public ServerHarness {
    void adjust(sembrel::LinkServerOptions& options) override { options.maxConnections = 8; }
};

TEST_F(EightPlaces, AtMostEightConnections) {
    // Eight authenticated phones fill the table: a ninth connection is closed.
    std::vector<std::unique_ptr<TestPhone>> phones;
    phones.push_back(pairedPhone());
    const Raw key = phones.front()->key;
    for (int i = 1; i < 8; ++i) {
        phones.push_back(std::make_unique<TestPhone>(port));
        phones.back()->hello();
        EXPECT_EQ(phones.back()->auth(key, phones.back()->challenge).value("type", ""), "authenticated");
    }
    TestPhone ninth(port);
    EXPECT_TRUE(ninth.closedByServer());
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 8);
    // Dropping the phone closes its socket, which the server notices only later; connecting before
    // the count falls to 7 could still meet a full table.
    phones.pop_back();
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 7; }));
    TestPhone next(port);
    EXPECT_EQ(next.read().value("type", ""), "helloAck");

    // Full with one that has not authenticated: a newcomer takes its place,
    // but not before it had 1 s to say hello, as it comes from the address
    // the phones proved the key from.
    TestPhone early(port, "127.0.0.9");
    EXPECT_TRUE(early.closedByServer());
    // Exactly 1 s is enough for the silent connection to lose its protection. The count stays at 8
    // afterwards because one connection replaced another.
    clock->advance(1s);
    TestPhone newcomer(port, "127.0.0.9");
    EXPECT_EQ(newcomer.read().value("type", ""), "helloAck");
    EXPECT_TRUE(next.closedByServer());
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 8);
}

// The paired phone, three silent ones and four strangers make eight, so the remaining eight
// strangers each need a place. The clock stands still throughout, so the silent ones stay within
// their first second.
TEST_F(EightPlaces, TwoSilentOnesAtATimeFromTheProvenAddressKeepTheirPlaces) {
    auto phone = pairedPhone();
    // Three from the address the key was proved from say nothing yet (a
    // phone on a slow network), then strangers fill the table and keep
    // coming, each admitted after the one before was greeted: the third from
    // that address gives way like any silent one, the first two keep their
    // places and prove the key.
    std::vector<std::unique_ptr<TestPhone>> own;
    for (int i = 0; i < 3; ++i) {
        own.push_back(std::make_unique<TestPhone>(port));
        // Takes the greeting without answering it: the phone has its challenge for later but has
        // not said hello, which is what makes it silent to the server.
        own.back()->takeHelloAck();
    }
    std::vector<std::unique_ptr<TestPhone>> strangers;
    for (int i = 0; i < 12; ++i) {
        strangers.push_back(std::make_unique<TestPhone>(port, "127.0.0.9"));
        strangers.back()->read();
    }
    // A null reply means the server has closed the connection.
    EXPECT_TRUE(own[2]->auth(phone->key, own[2]->challenge).is_null());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(typeOf(own[i]->auth(phone->key, own[i]->challenge)), "authenticated") << i;
    }
}

TEST_F(Server, UnauthenticatedConnectionsCloseAfter300Seconds) {
    auto paired = pairedPhone();
    TestPhone idle(port);
    idle.hello();
    idle.sendLine(R"({"type":"auth","version":1})");  // answered once its hello is handled
    EXPECT_EQ(reasonOf(idle.read()), "Pairing is required.");
    // The watchdog wakes every 5 s of the manual clock and posts a sweep
    // before it asks for its next sleep.
    auto sweepsAfter = [&](std::size_t sleeps) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (clock->requests().size() < sleeps && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(1ms);
        }
        main.call([] { return 0; });  // the posted sweep has run
    };
    // The watchdog must already be asleep when the clock moves, or the advance would pass before
    // its sleep began and wake nothing.
    sweepsAfter(1);
    clock->advance(299s);
    sweepsAfter(2);
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 2);
    // The second sleep was requested at 299 s and ends at 304 s. Advancing by only 1 s would reach
    // the 300 s limit but leave the watchdog asleep, and no sweep would run.
    clock->advance(5s);
    EXPECT_TRUE(idle.closedByServer());
    paired->sendLine(R"({"type":"auth","version":1})");
    EXPECT_EQ(reasonOf(paired->read()), "Pairing is required.");
    EXPECT_EQ(main.call([&] { return server->connectedClients().get(); }), 1);
}

TEST_F(Server, StopClosesEveryConnection) {
    TestPhone a(port), b(port), c(port);
    for (auto* phone : {&a, &b, &c}) phone->read();
    // All three must be counted before stateChanges is read, or a late arrival would be mixed into
    // the changes that stop() causes. Connecting has already moved that counter, so the difference
    // is what is checked.
    ASSERT_TRUE(main.waitUntil([&] { return server->connectedClients().get() == 3; }));
    const int before = main.call([&] { return stateChanges; });
    main.call([&] { server->stop(); return 0; });
    EXPECT_EQ(main.call([&] { return stateChanges; }) - before, 4);
    EXPECT_FALSE(main.call([&] { return server->isRunning().get(); }));
    EXPECT_TRUE(a.closedByServer());
    EXPECT_TRUE(c.closedByServer());
}

}  // namespace
}  // namespace linktest
