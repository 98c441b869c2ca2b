// Phone link: sealing and opening a recording, receiving a large payload
// through the session compared with a plain socket read loop, the offline
// guessing attack on a recorded pairing (all 10^6 codes, one core), and a
// paired phone getting in while crowds of strangers of every shape hold and
// churn the server's places (BM_PhoneAmidCrowd: how many of its tries get
// in within 1 s on the real clock, and how many connections a second the
// server takes; the link's tests judge the same on the server's clock).
#include "Crowd.h"
#include "MainThread.h"
#include "QuietServer.h"
#include "TestSupport.h"
#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkNetwork.h"
#include "sembrel/LinkServer.h"
#include "sembrel/LinkSession.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <asio.hpp>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using sembrel::Bytes;

constexpr std::size_t recordingBytes = 10'000'000;
constexpr std::size_t payloadBytes = 40 * 1024 * 1024;

void BM_Seal10MB(benchmark::State& state) {
    const sembrel::SymmetricKey key(Bytes(32, 7));
    const Bytes recording(recordingBytes, 0x33);
    for (auto _ : state) benchmark::DoNotOptimize(sembrel::LinkCrypto::encrypt(recording, key));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recordingBytes));
}
BENCHMARK(BM_Seal10MB)->Unit(benchmark::kMillisecond);

void BM_Open10MB(benchmark::State& state) {
    const sembrel::SymmetricKey key(Bytes(32, 7));
    const Bytes box = sembrel::LinkCrypto::encrypt(Bytes(recordingBytes, 0x33), key);
    for (auto _ : state) benchmark::DoNotOptimize(sembrel::LinkCrypto::decrypt(box, key));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recordingBytes));
}
BENCHMARK(BM_Open10MB)->Unit(benchmark::kMillisecond);

// A loopback connection: the bench accepts, the receiver connects.
struct Loopback {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
    std::uint16_t port() const { return acceptor.local_endpoint().port(); }
};

// The same 40 MiB payload read in 64 KiB reads into one growing buffer.
void BM_Receive40MiBPlainReadLoop(benchmark::State& state) {
    Loopback loop;
    asio::ip::tcp::socket receiver(loop.io);
    receiver.connect({asio::ip::make_address("127.0.0.1"), loop.port()});
    auto sender = loop.acceptor.accept();
    const Bytes payload(payloadBytes, 0x5A);
    for (auto _ : state) {
        std::thread send([&] { asio::write(sender, asio::buffer(payload)); });
        Bytes received;
        received.reserve(payloadBytes);
        Bytes chunk(sembrel::LinkSession::maxReadBytes);
        while (received.size() < payloadBytes) {
            const auto n = receiver.read_some(asio::buffer(chunk));
            received.insert(received.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        }
        send.join();
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payloadBytes));
}
BENCHMARK(BM_Receive40MiBPlainReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// An "audio" line and 40 MiB through LinkSession on the network thread and a main thread.
void BM_Receive40MiBThroughSession(benchmark::State& state) {
    Loopback loop;
    tvtest::MainThread main;
    sembrel::LinkNetwork network(main.executor());
    std::mutex mutex;
    std::condition_variable arrived;
    std::size_t payloads = 0;
    auto session = main.call([&] {
        auto made = sembrel::LinkSession::make(network.connection("127.0.0.1", loop.port()));
        made->onAudio = [&](Bytes payload) {
            benchmark::DoNotOptimize(payload.data());
            std::lock_guard lock(mutex);
            ++payloads;
            arrived.notify_all();
        };
        made->start();
        return made;
    });
    auto sender = loop.acceptor.accept();
    std::string header = "{\"byteCount\":" + std::to_string(payloadBytes) + ",\"type\":\"audio\",\"version\":1}\n";
    Bytes content(header.begin(), header.end());
    content.resize(header.size() + payloadBytes, 0x5A);
    std::size_t expected = 0;
    for (auto _ : state) {
        asio::write(sender, asio::buffer(content));
        ++expected;
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return payloads == expected; });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payloadBytes));
    main.call([&] {
        session->close();
        session.reset();
        return 0;
    });
}
BENCHMARK(BM_Receive40MiBThroughSession)->Unit(benchmark::kMillisecond)->UseRealTime();

// What one recorded pairing exchange costs an eavesdropper: derive the key
// for every code and compare its proof, on one core.
void BM_OfflineGuessAllCodes(benchmark::State& state) {
    const Bytes salt = sembrel::LinkCrypto::randomData(16);
    const std::string macID = "8C3F0E2A-5B1D-4E7A-9C2B-1F0A3D4E5B6C";
    const std::string secret = "999999";  // the last one tried: the whole space is searched
    const std::string recorded =
        sembrel::LinkCrypto::proof(sembrel::LinkCrypto::deriveKey(secret, salt, macID), sembrel::LinkCrypto::pairingPurpose);
    for (auto _ : state) {
        std::string found;
        char code[12];
        for (int n = 0; n < 1'000'000; ++n) {
            std::snprintf(code, sizeof code, "%06d", n);
            const auto key = sembrel::LinkCrypto::deriveKey(code, salt, macID);
            if (sembrel::LinkCrypto::proof(key, sembrel::LinkCrypto::pairingPurpose) == recorded) found = code;
        }
        if (found != secret) state.SkipWithError("the code was not recovered");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1'000'000);
}
BENCHMARK(BM_OfflineGuessAllCodes)->Unit(benchmark::kSecond)->Iterations(1);


// A phone's line-by-line conversation over a blocking socket from a chosen
// loopback address; every read gives up after 5 s.
class BenchPhone {
public:
    BenchPhone(const std::string& local, std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        ::inet_pton(AF_INET, local.c_str(), &from.sin_addr);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(port);
        timeval guard{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~BenchPhone() { ::close(fd_); }
    BenchPhone(const BenchPhone&) = delete;
    BenchPhone& operator=(const BenchPhone&) = delete;

    void send(const nlohmann::json& message) {
        const std::string line = message.dump() + "\n";
        if (connected_) ::send(fd_, line.data(), line.size(), MSG_NOSIGNAL);
    }
    // The next message; null once the connection has ended.
    nlohmann::json read() {
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                const std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return nlohmann::json::parse(line, nullptr, false);
            }
            char chunk[4096];
            const auto n = connected_ ? ::recv(fd_, chunk, sizeof chunk, 0) : -1;
            if (n <= 0) return nullptr;
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    bool connected_ = false;
    std::string pending_;
};

std::string typeOf(const nlohmann::json& message) { return message.is_object() ? message.value("type", "") : ""; }

// Pairs from `local` with the code the server shows; the key, or nothing.
std::optional<Bytes> pairFrom(const std::string& local, std::uint16_t port, const std::string& code) {
    BenchPhone phone(local, port);
    phone.send({{"deviceName", "Bench phone"}, {"type", "hello"}, {"version", 1}});
    const auto ack = phone.read();
    const auto salt = sembrel::LinkCrypto::base64Decode(ack.is_object() ? ack.value("salt", "") : "");
    if (typeOf(ack) != "helloAck" || !salt) return std::nullopt;
    const auto key = sembrel::LinkCrypto::deriveKey(code, *salt, ack.value("macID", ""));
    phone.send({{"proof", sembrel::LinkCrypto::proof(key, sembrel::LinkCrypto::pairingPurpose)},
                {"type", "pair"},
                {"version", 1}});
    if (typeOf(phone.read()) != "paired") return std::nullopt;
    return key.bytes();
}

// One try of a paired phone connecting anew: hello, then the proof over its
// challenge as soon as helloAck is in. Seconds from connect to
// "authenticated"; nothing when it was closed or refused instead.
std::optional<double> authenticateFrom(const std::string& local, std::uint16_t port, const Bytes& key) {
    const auto began = std::chrono::steady_clock::now();
    BenchPhone phone(local, port);
    phone.send({{"deviceName", "Bench phone"}, {"type", "hello"}, {"version", 1}});
    const auto ack = phone.read();
    if (typeOf(ack) != "helloAck") return std::nullopt;
    phone.send({{"proof", sembrel::LinkCrypto::proof(sembrel::SymmetricKey(key), ack.value("challenge", ""))},
                {"type", "auth"},
                {"version", 1}});
    if (typeOf(phone.read()) != "authenticated") return std::nullopt;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

struct CrowdShape {
    const char* name;
    linktest::Crowd::Plan plan;  // its port is filled in
};

std::vector<CrowdShape> crowdShapes() {
    using linktest::Conduct;
    using namespace std::chrono_literals;
    auto fresh = [](std::size_t n) {
        return "127." + std::to_string(100 + n / (250 * 250) % 150) + "." + std::to_string(n / 250 % 250 + 1) + "." +
               std::to_string(n % 250 + 1);
    };
    // The phone's own address (127.0.0.1) and others of its network.
    auto neighbours = [](std::size_t n) { return n % 3 == 0 ? std::string("127.0.0.1") : "127.0.0." + std::to_string(20 + n % 200); };
    auto inTurn = [](std::size_t n) { return "127.2." + std::to_string(n % 1100 / 250 + 1) + "." + std::to_string(n % 250 + 1); };
    auto only = [](Conduct conduct) { return [conduct](std::size_t) { return conduct; }; };
    auto every = [](std::size_t n) { return static_cast<Conduct>(n % 6); };
    auto quarterSilent = [](std::size_t n) { return n % 4 == 0 ? Conduct::silent : Conduct::lateHello; };
    auto eighthSilent = [](std::size_t n) { return n % 8 == 0 ? Conduct::silent : Conduct::lateHello; };
    auto late = [](linktest::Crowd::Plan made) {
        made.lateBy = [perSecond = made.perSecond](std::size_t n) {
            const double ms = 5 + static_cast<double>(n * 7919 % 25'000) / 1000;
            return static_cast<std::size_t>(ms * perSecond / 1000);
        };
        return made;
    };
    auto plan = [](std::function<std::string(std::size_t)> address, std::function<Conduct(std::size_t)> conduct,
                   double perSecond, std::size_t open, std::chrono::microseconds hold) {
        linktest::Crowd::Plan made;
        made.address = std::move(address);
        made.conduct = std::move(conduct);
        made.perSecond = perSecond;
        made.open = open;
        made.hold = hold;
        return made;
    };
    return {
        {"fresh address each, hello, 10000/s, 64 open, held 5 ms",
         plan(fresh, only(Conduct::helloAndStall), 10'000, 64, 5ms)},
        {"fresh address each, hello and away, as fast as taken, 1024 open",
         plan(fresh, only(Conduct::helloAndLeave), 0, 1024, 0us)},
        {"fresh address each, silent, 512 open, held until closed", plan(fresh, only(Conduct::silent), 0, 512, 0us)},
        {"fresh address each, silent, 1024 open, held 100 ms", plan(fresh, only(Conduct::silent), 0, 1024, 100ms)},
        {"fresh address each, hello, 1024 open, held until closed",
         plan(fresh, only(Conduct::helloAndStall), 0, 1024, 0us)},
        {"fresh address each, hello, 4000 open, held until closed",
         plan(fresh, only(Conduct::helloAndStall), 0, 4000, 0us)},
        {"the phone's address and network, hello and away, as fast as taken, 1024 open",
         plan(neighbours, only(Conduct::helloAndLeave), 0, 1024, 0us)},
        {"1100 addresses in turn, hello, 256 open, held 2 ms", plan(inTurn, only(Conduct::helloAndStall), 0, 256, 2ms)},
        {"fresh address each, wrong proofs, 10000/s, 256 open, held 10 ms",
         plan(fresh, only(Conduct::wrongProof), 10'000, 256, 10ms)},
        {"fresh address each, one byte at a time, 1024 open", plan(fresh, only(Conduct::oneByteAtATime), 0, 1024, 0us)},
        {"every conduct, the phone's network, 10000/s, 1024 open, held 1 ms", plan(neighbours, every, 10'000, 1024, 1ms)},
        {"fresh address each, hello lines flooding, never reading, 1000/s, 200 open",
         plan(fresh, only(Conduct::helloFlood), 1'000, 200, 0us)},
        {"fresh address each, wrong proofs flooding, never reading, 1000/s, 200 open",
         plan(fresh, only(Conduct::proofFlood), 1'000, 200, 0us)},
        // More than the places and the listener's queue hold: what the server
        // does not take in time the system drops, and its peer sends again.
        {"fresh address each, silent, 10000/s, 8000 open, held until closed",
         plan(fresh, only(Conduct::silent), 10'000, 8000, 0us)},
        {"fresh address each, hello, 10000/s, 8000 open, held until closed",
         plan(fresh, only(Conduct::helloAndStall), 10'000, 8000, 0us)},
        // As the crowd test's fast crowds: most say hello 5 to 30 ms after
        // connecting (in arrivals at the rate), a quarter or an eighth never.
        {"fresh address each, hello 5-30 ms late, a quarter silent, 10000/s, 8000 open, held until closed",
         late(plan(fresh, quarterSilent, 10'000, 8000, 0us))},
        {"fresh address each, hello 5-30 ms late, an eighth silent, 10000/s, 8000 open, held until closed",
         late(plan(fresh, eighthSilent, 10'000, 8000, 0us))},
    };
}

// A paired phone connecting anew, as it does each time after it has paired,
// while one crowd shape runs against the server (real clock, 127.0.0.1, the
// server on its own main thread as in the application): twenty tries, each
// timed from connect to "authenticated", 100 ms apart while the crowd goes
// on. Arguments: the shape, and the phone's address: 0 the one it paired
// from, 1 one the server has never seen (a new one each try). Counters:
// tries that got in, those within 1 s, the median and slowest of those that
// got in, and taken_per_s: the crowd's connections the server greeted per
// second of the real clock while the phone tried. With more open than the
// places, each one greeted took the place of one pushed out, so that is how
// fast the rule of who gives way turns the places over; a shape held until
// closed with room for it all takes none once in.
void BM_PhoneAmidCrowd(benchmark::State& state) {
    CrowdShape shape = crowdShapes().at(static_cast<std::size_t>(state.range(0)));
    const bool newAddress = state.range(1) == 1;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;  // the crowd and the server share this process
    ::setrlimit(RLIMIT_NOFILE, &files);
    tvtest::ScratchDir dir;
    tvtest::MainThread main;
    auto server = linktest::quietServer(main, dir.path(), "127.0.0.1");
    const std::uint16_t port = main.call([&] { return server->port().value_or(0); });
    const auto key = pairFrom("127.0.0.1", port, main.call([&] { return server->pairingCode().get(); }));
    if (!key) {
        state.SkipWithError("the phone could not pair");
        return;
    }
    shape.plan.port = port;
    const std::size_t open = shape.plan.open;
    auto crowd = std::make_unique<linktest::Crowd>(shape.plan);
    crowd->waitForGreeted(std::min<std::size_t>(open, 1000), std::chrono::seconds(30));

    std::vector<double> times;
    int tries = 0;
    const std::size_t greetedBefore = crowd->greeted();
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The crowd goes on between tries, as it would between a user's recordings.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string from = newAddress ? "127.0.9." + std::to_string(1 + tries % 250) : "127.0.0.1";
        ++tries;
        const auto took = authenticateFrom(from, port, *key);
        if (took) times.push_back(*took);
        state.SetIterationTime(took.value_or(0.0));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const auto taken = static_cast<double>(crowd->greeted() - greetedBefore);
    crowd.reset();
    main.call([&] {
        server->stop();
        server.reset();
        return 0;
    });

    std::sort(times.begin(), times.end());
    state.SetLabel(std::string(shape.name) + (newAddress ? "; phone from a new address" : "; phone from its address"));
    state.counters["tries"] = tries;
    state.counters["in"] = static_cast<double>(times.size());
    state.counters["in_1s"] = static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) { return t <= 1.0; }));
    state.counters["median_ms"] = times.empty() ? 0.0 : 1000 * times[times.size() / 2];
    state.counters["max_ms"] = times.empty() ? 0.0 : 1000 * times.back();
    state.counters["taken_per_s"] = taken / seconds;
}
BENCHMARK(BM_PhoneAmidCrowd)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(crowdShapes().size()) - 1, 1), {0, 1}})
    ->ArgNames({"shape", "newAddress"})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
