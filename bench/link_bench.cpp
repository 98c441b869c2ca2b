// Phone link: sealing and opening a recording, receiving a large payload
// through the session compared with a plain socket read loop, and the
// offline guessing attack on a recorded pairing (all 10^6 codes, one core).
#include "MainThread.h"
#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkNetwork.h"
#include "sembrel/LinkSession.h"

#include <asio.hpp>
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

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

}  // namespace

BENCHMARK_MAIN();
