// A phone already on its code screen when the user presses New code: the
// code typed there next pairs, whatever refused it before, whether it is
// typed before or after the new code's helloAck reaches the phone, and no
// code typed over an earlier greeting counts as a wrong guess. Real sockets
// on 127.x.y.z; the server's clock moves only when a test moves it.
#include "PhoneTries.h"
#include "SeededOrders.h"
#include "ServerHarness.h"
#include "TestPhone.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <random>

namespace linktest {
namespace newcode {

using namespace std::chrono_literals;

const std::string incorrect = "Incorrect pairing code.";
const std::string codeExpired = "The pairing code expired. Refresh it on your Mac.";
const std::string refusedDevice = "Too many incorrect pairing codes from this device. Try again later.";

class NewCode : public ServerHarness {
protected:
    // The phone's connection outlives a code's lifetime, and its many tries
    // are all read at once.
    void adjust(sembrel::LinkServerOptions& options) override {
        options.unauthenticatedTimeout = 24h;
        options.unauthenticatedStepsPerWake = 1000;
    }

    void newCode() {
        main.call([&] {
            server->refreshCode();
            return 0;
        });
    }
    bool locked() { return main.call([&] { return server->pairingLocked().get(); }); }
    int refused() { return main.call([&] { return server->devicesRefused().get(); }); }

    // A code that is neither `a` nor `b`.
    static std::string otherThan(const std::string& a, const std::string& b, unsigned salt = 0) {
        for (unsigned n = salt;; ++n) {
            char text[8];
            std::snprintf(text, sizeof text, "%06u", n % 1000000);
            if (text != a && text != b) return text;
        }
    }
};

std::string typeOf(const nlohmann::json& reply) { return reply.is_object() ? reply.value("type", "") : "closed"; }
std::string reasonOf(const nlohmann::json& reply) { return reply.is_object() ? reply.value("reason", "") : "closed"; }

// Sends `code` over the salt the phone holds now, then takes the new codes'
// helloAcks (`greetings`), then the reply: a phone whose user typed before
// they arrived.
nlohmann::json typedBeforeTheNewGreeting(TestPhone& phone, const std::string& code, int greetings = 1) {
    phone.key = phoneDeriveKey(code, phone.salt, phone.macID);
    phone.sendLine(R"({"deviceName":"Test phone","proof":")" + TestPhone::escaped(phoneProof(phone.key, "PAIR")) +
                   R"(","type":"pair","version":1})");
    for (int i = 0; i < greetings; ++i) phone.takeHelloAck();
    return phone.read();
}

enum class Cause { nothing, ownWrongCodes, neighbourBehindItsAddress, neighboursLock, expiry };
enum class Typed { afterTheNewGreeting, newCodeBeforeIt, oldCodeBeforeIt, oldCodeAfterIt };

TEST_F(NewCode, ReachesAPhoneAlreadyOnItsCodeScreen) {
    struct Row {
        Cause cause;
        std::string refusal;  // the reply to the right code before New code
    };
    const std::vector<Row> rows{
        {Cause::nothing, ""},
        {Cause::ownWrongCodes, refusedDevice},
        {Cause::neighbourBehindItsAddress, refusedDevice},
        {Cause::neighboursLock, codeExpired},
        {Cause::expiry, codeExpired},
    };
    int row = 0;
    for (const Row& r : rows) {
        for (const Typed typed : {Typed::afterTheNewGreeting, Typed::newCodeBeforeIt, Typed::oldCodeBeforeIt,
                                  Typed::oldCodeAfterIt}) {
          // New code pressed once, or a few times in a row before the phone heard of it.
          for (const int presses : {1, 3}) {
            ++row;
            SCOPED_TRACE(::testing::Message() << "cause " << static_cast<int>(r.cause) << ", typed "
                                              << static_cast<int>(typed) << ", New code " << presses << " times");
            const std::string at = "127.0.1." + std::to_string(row);
            TestPhone phone(port, at);
            phone.hello();
            settle(phone);  // heard before the clock moves on
            const std::string before = code();
            const std::string wrong = otherThan(before, before);
            std::vector<std::unique_ptr<TestPhone>> neighbours;
            switch (r.cause) {
                case Cause::nothing: break;
                case Cause::ownWrongCodes:
                    for (int i = 0; i < 3; ++i) EXPECT_EQ(reasonOf(phone.pair(wrong)), incorrect);
                    break;
                case Cause::neighbourBehindItsAddress:
                    neighbours.push_back(std::make_unique<TestPhone>(port, at));
                    neighbours.back()->hello();
                    for (int i = 0; i < 3; ++i) EXPECT_EQ(reasonOf(neighbours.back()->pair(wrong)), incorrect);
                    break;
                case Cause::neighboursLock:
                    for (int i = 0; i < 5; ++i) {
                        neighbours.push_back(std::make_unique<TestPhone>(port, "127.0.2." + std::to_string(row * 5 + i)));
                        neighbours.back()->hello();
                        EXPECT_EQ(reasonOf(neighbours.back()->pair(wrong)), incorrect);
                    }
                    break;
                case Cause::expiry: clock->advance(300s); break;
            }
            if (!r.refusal.empty()) EXPECT_EQ(reasonOf(phone.pair(before)), r.refusal);
            std::string read = before;  // the code the user read last before the phone heard of a new one
            for (int i = 0; i < presses; ++i) {
                if (i + 1 == presses) read = code();
                newCode();
            }
            if (presses == 1) read = before;
            switch (typed) {
                case Typed::afterTheNewGreeting:
                    for (int i = 0; i < presses; ++i) phone.takeHelloAck();
                    break;
                case Typed::newCodeBeforeIt:
                    EXPECT_EQ(reasonOf(typedBeforeTheNewGreeting(phone, code(), presses)), codeExpired);
                    break;
                case Typed::oldCodeBeforeIt:
                    EXPECT_EQ(reasonOf(typedBeforeTheNewGreeting(phone, read, presses)), codeExpired);
                    break;
                case Typed::oldCodeAfterIt:
                    // The code read before the last New code, typed once the phone has the new salt.
                    for (int i = 0; i < presses; ++i) phone.takeHelloAck();
                    EXPECT_EQ(reasonOf(phone.pair(read)), codeExpired);
                    break;
            }
            // Nothing typed over an earlier greeting, nor a code just replaced, was counted.
            EXPECT_FALSE(locked());
            EXPECT_EQ(refused(), 0);
            EXPECT_EQ(typeOf(phone.pair(code())), "paired");
          }
        }
    }
}

TEST_F(NewCode, APhoneGreetedBeforeAPairingIsToldItsCodeExpired) {
    TestPhone waiting(port, "127.0.3.1");
    waiting.hello();
    pairedPhone("127.0.3.2");
    // Its helloAck carried the used code's salt: no code pairs it, and it
    // is told the truth, counted against no one.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(reasonOf(waiting.pair(code())), codeExpired);
    EXPECT_FALSE(locked());
    EXPECT_EQ(refused(), 0);
    EXPECT_EQ(reasonOf(waiting.pairWithProof("")), codeExpired);
    waiting.sendLine(R"({"type":"pair","version":1})");
    EXPECT_EQ(reasonOf(waiting.read()), "The pairing request was incomplete.");
    newCode();
    waiting.takeHelloAck();
    EXPECT_EQ(typeOf(waiting.pair(code())), "paired");
}

// The server as the user and the phone see it, step by step.
struct Model {
    std::string code, previous;
    bool locked = false, expired = false;
    std::map<std::string, int> wrongFrom;
    int wrongs = 0, refused = 0;

    // The reply to a proof of `typed` over the salt of `greeted` (0 the
    // current code's, 1 the one before) from `address`.
    std::string reply(const std::string& typed, int greeted, const std::string& address) {
        if (locked || expired) return codeExpired;
        if (wrongFrom[address] >= 3) return refusedDevice;
        if (greeted == 0 && typed == code) return "paired";
        if (greeted == 1 && (typed == code || typed == previous)) return codeExpired;
        if (++wrongFrom[address] == 3) ++refused;
        if (++wrongs >= 5) locked = true;
        return incorrect;
    }
};

// TV_LINK_NEWCODE_SEED sets the first seed, TV_LINK_NEWCODE_ORDERS how many.
TEST_F(NewCode, SeededOrdersOfRefusalsExpiryAndNewCodes) {
    const tvtest::SeededOrders orders("TV_LINK_NEWCODE", 6);
    int addressNumber = 0;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE(::testing::Message() << "order seed " << seed << " (again: TV_LINK_NEWCODE_SEED=" << seed
                                          << " TV_LINK_NEWCODE_ORDERS=1)");
        std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        newCode();
        Model model;
        model.code = code();
        const std::string at = "127.0.4." + std::to_string(1 + addressNumber++ % 250);
        auto phone = std::make_unique<TestPhone>(port, at);
        phone->hello();
        settle(*phone);  // heard before the clock moves on
        int unread = 0;  // the new codes' helloAcks not taken yet
        std::string steps;
        bool paired = false;
        for (int step = 0; step < 24 && !paired && !HasFailure(); ++step) {
            const int what = pick(8);
            steps += std::to_string(what);
            SCOPED_TRACE(::testing::Message() << "steps " << steps);
            if (what == 0) {  // its user types a wrong code
                const std::string wrong = otherThan(model.code, model.previous, static_cast<unsigned>(rng()));
                while (unread > 0) phone->takeHelloAck(), --unread;
                EXPECT_EQ(reasonOf(phone->pair(wrong)), model.reply(wrong, 0, at));
            } else if (what == 1) {  // a device behind its address sends three
                TestPhone neighbour(port, at);
                neighbour.hello();
                const std::string wrong = otherThan(model.code, model.previous, static_cast<unsigned>(rng()));
                for (int i = 0; i < 3; ++i) EXPECT_EQ(reasonOf(neighbour.pair(wrong)), model.reply(wrong, 0, at));
            } else if (what == 2) {  // a device elsewhere sends one
                const std::string from = "127.0.5." + std::to_string(1 + addressNumber++ % 250);
                TestPhone other(port, from);
                other.hello();
                const std::string wrong = otherThan(model.code, model.previous, static_cast<unsigned>(rng()));
                EXPECT_EQ(reasonOf(other.pair(wrong)), model.reply(wrong, 0, from));
            } else if (what == 3) {  // the code runs out
                clock->advance(300s);
                model.expired = true;
            } else if (what == 4 || what == 5) {  // New code
                newCode();
                model.previous = model.code;
                model.code = code();
                model.locked = model.expired = false;
                model.wrongFrom.clear();
                model.wrongs = model.refused = 0;
                ++unread;
            } else if (what == 6) {  // the code on the card, typed on this connection
                while (unread > 1) phone->takeHelloAck(), --unread;
                std::string expected;
                nlohmann::json reply;
                if (unread == 1 && pick(2) == 0) {
                    expected = model.reply(model.code, 1, at);
                    reply = typedBeforeTheNewGreeting(*phone, model.code);
                    unread = 0;
                } else {
                    while (unread > 0) phone->takeHelloAck(), --unread;
                    expected = model.reply(model.code, 0, at);
                    reply = phone->pair(model.code);
                }
                if (expected == "paired") {
                    EXPECT_EQ(typeOf(reply), "paired");
                    paired = true;
                    model.code = code();
                } else {
                    EXPECT_EQ(reasonOf(reply), expected);
                }
            } else {  // the phone connects again
                phone = std::make_unique<TestPhone>(port, at);
                phone->hello();
                settle(*phone);
                unread = 0;
            }
            EXPECT_EQ(locked(), model.locked);
            EXPECT_EQ(refused(), model.refused);
        }
        if (paired || HasFailure()) continue;
        // What the card says at the end: New code, and the phone as it is pairs.
        newCode();
        while (unread > 0) phone->takeHelloAck(), --unread;
        phone->takeHelloAck();
        EXPECT_EQ(typeOf(phone->pair(code())), "paired");
    }
}

}  // namespace newcode
}  // namespace linktest
