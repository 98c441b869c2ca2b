#pragma once
// A real LinkServer on 127.0.0.1 with a manual clock, a file keychain in a
// scratch folder and a fake `transcribe` whose replies the test releases.

#include "MainThread.h"
#include "TestSupport.h"
#include "sembrel/LinkServer.h"

#include "platform/concurrency/ManualSleeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

struct Advertised {
    std::string name, type;
    std::uint16_t port = 0;
};

class RecordingAdvertiser final : public sembrel::ServiceAdvertiser {};

class ServerHarness : public ::testing::Test {
protected:
    void SetUp() override { startServer(); }

    void TearDown() override {
        main.call([&] {
            if (server) server->stop();
            server.reset();
            return 0;
        });
    }

    virtual void adjust(sembrel::LinkServerOptions&) {}

    void startServer() {
        server = main.call([&] {
            sembrel::LinkServerOptions options;
            options.executor = main.executor();
            options.keychain = keychain;
            options.clock = clock;
            options.listenAddress = "127.0.0.1";
            options.hostName = "desk.local";
            options.advertise = [this](const std::string& name, const std::string& type, std::uint16_t listening,
                                       const sembrel::LinkLog&) {
                advertised.push_back({name, type, listening});
                return std::make_unique<RecordingAdvertiser>();
            };
            adjust(options);
            auto made = sembrel::LinkServer::make("mac", std::nullopt, options);
            made->onStateChange = [this] { ++stateChanges; };
            made->onTranscript = [this](const std::string& text, const std::string& name) {
                transcripts.emplace_back(text, name);
            };
            made->start();
            return made;
        });
        port = main.call([&] { return server->port().value_or(0); });
        ASSERT_NE(port, 0);
    }

    // Installs a transcribe that keeps each request for the test to answer.
    void holdTranscriptions() {
        main.call([&] {
            server->transcribe = [this](sembrel::Bytes audio, sembrel::LinkServer::TranscribeReply reply) {
                received.push_back(std::move(audio));
                replies.push_back(std::move(reply));
            };
            return 0;
        });
    }

    std::string code() { return main.call([&] { return server->pairingCode().get(); }); }

    // Waits until the watchdog has asked the manual clock for `sleeps` sleeps
    // in all, then until the sweep it posted before the last one has run.
    void sweepsAfter(std::size_t sleeps) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (clock->requests().size() < sleeps && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        main.call([] { return 0; });
    }

    // A phone that has paired with the current code.
    std::unique_ptr<class TestPhone> pairedPhone(const std::string& local = "127.0.0.1");

    tvtest::ScratchDir dir;
    tvtest::MainThread main;
    std::shared_ptr<platform::ManualSleeper> clock = std::make_shared<platform::ManualSleeper>();
    std::shared_ptr<sembrel::LinkKeychain> keychain = sembrel::LinkKeychain::file(dir.path());
    std::shared_ptr<sembrel::LinkServer> server;
    std::uint16_t port = 0;
    int stateChanges = 0;                                           // main thread
    std::vector<Advertised> advertised;                             // main thread
    std::vector<std::pair<std::string, std::string>> transcripts;  // main thread
    std::vector<sembrel::Bytes> received;                          // main thread
    std::vector<sembrel::LinkServer::TranscribeReply> replies;     // main thread
};

}  // namespace linktest
