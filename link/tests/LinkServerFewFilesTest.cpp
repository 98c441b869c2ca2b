// Few places: the server's process is held to 1,024 open files, as on a
// system whose hard limit is that low, and a crowd from another process
// fills every place the limit leaves, opening hundreds to thousands of
// connections a second (most say hello and stall, some say nothing), from a
// fresh address each. In some crowds this program takes many of its free
// descriptors after the link started, so accepting runs out of them before
// the places are full, or holds them already when it starts, so there are
// few places from the start; it gives them back after the phone's tries:
// the places grow. Amid each, a paired phone tries twenty times, from
// the address it last got in from or from one it never proved from, and
// waits a drawn time after its greeting before it proves its key: every try
// must get in within 1 s. A phone from an address it never proved from looks
// like the crowd until it proves, so its wait is drawn within the time the
// places take to turn over (up to 0.5 s); from its own address, up to 0.5 s.
// Then twenty more from the address it last got in from, each saying hello
// a drawn time (up to 0.2 s, as on a slow Wi-Fi) after connecting: at least
// nineteen must get in within 1 s. In some crowds the server's process is
// held to one core and the crowd's to the others, and the crowd offers
// 10,000 connections a second, more than that core takes: its lines are
// read late, and a phone from a new address, proving as soon as it is
// greeted, must get in all the same.
// Time is the server's clock, which moves by one connection's share of the
// crowd's rate as the crowd is greeted, so a loaded machine slows both.
// TV_LINK_FEW_FILES_SEED sets the first seed, TV_LINK_FEW_FILES_COUNT the
// number of crowds.
#include "CrowdDraw.h"
#include "MainThread.h"
#include "OwnNetwork.h"
#include "PhoneTries.h"
#include "QuietServer.h"
#include "TestPhone.h"
#include "TestSupport.h"
#include "sembrel/LinkServer.h"

#include "platform/concurrency/ManualSleeper.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

namespace linktest {
namespace {

using namespace std::chrono_literals;
using Clock = platform::Sleeper::Clock;

constexpr rlim_t fileLimit = 1024;

std::uint64_t fewFilesVariable(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// What a crowd is, as the server's process tells the crowd's.
struct CrowdOrder {
    std::uint16_t port = 0;  // 0: stop the crowd running
    std::uint64_t seed = 0;
    double perSecond = 0;
    std::uint32_t open = 0;
    double silentShare = 0;
    // The crowd's process on these cores (none: wherever it may run).
    cpu_set_t cores{};
    bool pinned = false;
};

// What the crowd's process has seen, shared with the server's.
struct CrowdCounts {
    std::atomic<std::uint64_t> greeted{0};
    std::atomic<std::uint64_t> closed{0};
};

// The crowd in a process of its own, forked while the test's process has one
// thread and before its open-file limit is lowered, so the crowd's
// descriptors are not the server's. Crowds start and stop on orders sent
// through a pipe.
class CrowdProcess {
public:
    CrowdProcess() {
        counts_ = static_cast<CrowdCounts*>(
            ::mmap(nullptr, sizeof(CrowdCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (counts_) CrowdCounts();
        int orders[2], answers[2];
        if (::pipe(orders) != 0 || ::pipe(answers) != 0) return;
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(orders[1]);
            ::close(answers[0]);
            serve(orders[0], answers[1]);
            ::_exit(0);
        }
        ::close(orders[0]);
        ::close(answers[1]);
        orders_ = orders[1];
        answers_ = answers[0];
    }
    ~CrowdProcess() {
        if (orders_ >= 0) ::close(orders_);
        if (answers_ >= 0) ::close(answers_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

    bool started() const { return pid_ > 0 && orders_ >= 0; }
    const CrowdCounts& counts() const { return *counts_; }

    // Sends an order and waits until the crowd's process has carried it out.
    bool order(const CrowdOrder& order) {
        if (::write(orders_, &order, sizeof order) != static_cast<ssize_t>(sizeof order)) return false;
        char done = 0;
        return ::read(answers_, &done, 1) == 1;
    }

private:
    void serve(int orders, int answers) {
        ::sched_getaffinity(0, sizeof(cpu_set_t), &anyCore_);
        std::unique_ptr<Crowd> crowd;
        CrowdOrder order;
        while (::read(orders, &order, sizeof order) == static_cast<ssize_t>(sizeof order)) {
            crowd.reset();
            // Its threads are made now, on the cores ordered.
            ::sched_setaffinity(0, sizeof(cpu_set_t), order.pinned ? &order.cores : &anyCore_);
            if (order.port != 0) crowd = std::make_unique<Crowd>(plan(order));
            const char done = 1;
            if (::write(answers, &done, 1) != 1) break;
        }
    }

    Crowd::Plan plan(const CrowdOrder& order) {
        Crowd::Plan plan;
        plan.port = order.port;
        plan.address = [where = Neighbourhood{}](std::size_t n) { return where.fresh(n); };
        plan.conduct = [seed = order.seed, share = order.silentShare](std::size_t n) {
            const double draw = static_cast<double>(mixed(seed * 0x9E37ULL + n) % 1'000'000) / 1e6;
            return draw < share ? Conduct::silent : Conduct::helloAndStall;
        };
        plan.perSecond = order.perSecond;
        plan.open = order.open;
        plan.ahead = 64;
        plan.onGreeted = [counts = counts_] { ++counts->greeted; };
        return plan;
    }

    CrowdCounts* counts_ = nullptr;
    cpu_set_t anyCore_{};
    pid_t pid_ = -1;
    int orders_ = -1;
    int answers_ = -1;
};

struct FewFilesDraw {
    std::uint64_t seed = 0;
    double perSecond = 1000;
    std::size_t open = 1000;
    double silentShare = 0;
    // Descriptors this program takes once the link has started, leaving this
    // share of those free for accepting; none: it takes none.
    std::optional<double> leftFree;
    // It holds them already when the link starts.
    bool heldAtStart = false;
    // The server's process is held to one core, which the crowd saturates.
    bool oneCore = false;

    static FewFilesDraw from(std::uint64_t seed) {
        std::mt19937_64 random(seed);
        auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
        FewFilesDraw draw;
        draw.seed = seed;
        draw.perSecond = std::exp(uniform(std::log(1000.0), std::log(5000.0)));
        draw.open = static_cast<std::size_t>(std::exp(uniform(std::log(1100.0), std::log(4000.0))));
        if (random() % 2 == 0) draw.silentShare = uniform(0, 0.3);
        if (random() % 3 == 0) draw.leftFree = uniform(0.2, 0.45);
        // Drawn last, so the seeds drawn before it keep their crowds. Held at
        // start, the program leaves more free: what it holds then is counted
        // whole, with no batch given back as when accepting finds none, so
        // this leaves some as many places.
        if (draw.leftFree && random() % 2 == 0) {
            draw.heldAtStart = true;
            draw.leftFree = uniform(0.45, 0.7);
        }
        if (mixed(seed ^ 0xC0DE) % 3 == 0) {
            draw.oneCore = true;
            draw.perSecond = 10'000;
        }
        return draw;
    }

    std::string describe() const {
        std::ostringstream out;
        out << "seed " << seed << ": " << static_cast<int>(perSecond) << "/s, " << open << " open, "
            << static_cast<int>(100 * silentShare) << "% silent, the rest hello and stall";
        if (leftFree) {
            out << "; the program " << (heldAtStart ? "holds descriptors when the link starts" : "then takes descriptors")
                << ", leaving " << static_cast<int>(100 * *leftFree) << "% free";
        }
        if (oneCore) out << "; the server on one core";
        return out.str();
    }
};

// Every thread of this process on `cores` (threads made later inherit it
// from theirs).
void pinThisProcess(const cpu_set_t& cores) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ::sched_setaffinity(std::stoi(entry.path().filename().string()), sizeof(cpu_set_t), &cores);
    }
}

// Descriptors this process holds now.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count - 1;
}

class FewFilesRun {
public:
    FewFilesRun(CrowdProcess& crowd, const FewFilesDraw& draw)
        : crowd_(crowd), draw_(draw), random_(draw.seed), tick_(std::chrono::duration_cast<Clock::duration>(
                                                              std::chrono::duration<double>(1 / draw.perSecond))) {
        if (draw_.heldAtStart) takeDescriptors();
        server_ = quietServer(main_, dir_.path(), "127.0.0.1", clock_);
        port_ = main_.call([&] { return server_->port().value_or(0); });
        freeAtStart_ = fileLimit - openDescriptors() + taken_.size();
    }
    ~FewFilesRun() {
        crowd_.order({});
        pump_ = {};
        if (draw_.oneCore) pinThisProcess(anyCore_);
        for (const int fd : taken_) ::close(fd);
        main_.call([&] {
            server_->stop();
            server_.reset();
            return 0;
        });
    }

    void run() {
        ASSERT_NE(port_, 0);
        pairFirst();
        if (::testing::Test::HasFatalFailure()) return;
        if (draw_.leftFree && !draw_.heldAtStart) takeDescriptors();
        startTheCrowd();
        if (::testing::Test::HasFatalFailure()) return;
        const std::size_t places = fullPlaces();
        // Most of what a low limit leaves free is for phones and their
        // crowds, but what the program takes later. A phone from a new
        // address that proves before as many arrivals as the places (less two
        // of the listener's batches, that come while its own lines are read)
        // is no longer like the crowd by then.
        const std::size_t promised = draw_.leftFree ? places : freeAtStart_ * 3 / 4;
        const double turnOver = static_cast<double>(promised > 128 ? promised - 128 : 0) / draw_.perSecond;
        int within = 0;
        std::ostringstream tries;
        for (int i = 0; i < 20; ++i) {
            const bool anew = random_() % 2 == 0;
            // On a saturated core the lines of a phone from a new address
            // are read late: it proves as soon as it is greeted.
            const double longest = anew ? (draw_.oneCore ? 0.0 : std::min(0.5, turnOver)) : 0.5;
            const auto wait = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(std::uniform_real_distribution<double>(0, longest)(random_)));
            const std::string from = anew ? newAddress() : lastIn_;
            const auto [in, took] = tryFrom(from, wait);
            if (in) lastIn_ = from;
            within += in && took <= 1s ? 1 : 0;
            tries << (anew ? "new address" : "its address") << ", proving after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() << " ms: "
                  << (in ? "in " : "out ") << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms; ";
        }
        EXPECT_EQ(within, 20) << places << " places, " << freeAtStart_ << " descriptors free at the start; tries within 1 s of the server's clock: " << tries.str();
        // From the address it proved from, a phone on a slow network says
        // hello a drawn time after connecting: it keeps its place meanwhile.
        int lateWithin = 0;
        std::ostringstream lateTries;
        for (int i = 0; i < 20; ++i) {
            const auto late = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(std::uniform_real_distribution<double>(0, 0.2)(random_)));
            const auto [in, took] = tryFrom(lastIn_, Clock::duration{}, late);
            lateWithin += in && took <= 1s ? 1 : 0;
            lateTries << "hello after " << std::chrono::duration_cast<std::chrono::milliseconds>(late).count() << " ms: "
                      << (in ? "in " : "out ") << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms; ";
        }
        EXPECT_GE(lateWithin, 19) << places << " places; late hellos from its address, within 1 s of the server's clock: "
                                  << lateTries.str();
        std::cout << "[ few files] " << draw_.describe() << ": " << places << " places, " << within
                  << " of 20 within 1 s, " << lateWithin << " of 20 with a late hello; " << crowd_.counts().greeted.load() - greetedBefore_ << " greeted";
        if (draw_.leftFree) {
            // Given back, the descriptors hold places again once the crowd
            // has turned them over.
            for (const int fd : taken_) ::close(fd);
            taken_.clear();
            greetedBefore_ = crowd_.counts().greeted.load();
            const std::size_t after = fullPlaces();
            EXPECT_GE(after, freeAtStart_ / 2) << places << " places while the program held its descriptors, "
                                               << freeAtStart_ << " descriptors free at the start";
            std::cout << "; " << after << " places once it gave them back";
        }
        std::cout << "\n";
    }

private:
    void pairFirst() {
        TestPhone phone(port_, lastIn_);
        ASSERT_EQ(typeOf(phone.hello()), "helloAck");
        const auto code = main_.call([&] { return server_->pairingCode().get(); });
        ASSERT_EQ(typeOf(phone.pair(code)), "paired");
        key_ = phone.key;
    }

    // Leaves `leftFree` of the descriptors free now for accepting.
    void takeDescriptors() {
        const std::size_t free = fileLimit - openDescriptors();
        const auto keep = static_cast<std::size_t>(*draw_.leftFree * static_cast<double>(free));
        while (fileLimit - openDescriptors() > keep) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            taken_.push_back(fd);
        }
    }

    void startTheCrowd() {
        greetedBefore_ = crowd_.counts().greeted.load();
        CrowdOrder order{port_, draw_.seed, draw_.perSecond, static_cast<std::uint32_t>(draw_.open), draw_.silentShare};
        if (draw_.oneCore) {
            // The first core this process may use is the server's alone
            // where there are more (else the crowd shares it).
            ::sched_getaffinity(0, sizeof(cpu_set_t), &anyCore_);
            cpu_set_t server;
            CPU_ZERO(&server);
            CPU_ZERO(&order.cores);
            for (int core = 0; core < CPU_SETSIZE; ++core) {
                if (!CPU_ISSET(core, &anyCore_)) continue;
                if (CPU_COUNT(&server) == 0) {
                    CPU_SET(core, &server);
                } else {
                    CPU_SET(core, &order.cores);
                }
            }
            if (CPU_COUNT(&order.cores) == 0) order.cores = server;
            order.pinned = true;
            pinThisProcess(server);
        }
        ASSERT_TRUE(crowd_.order(order));
        // The server's clock moves with the crowd's greetings.
        pump_ = std::jthread([this](std::stop_token stop) {
            std::uint64_t seen = crowd_.counts().greeted.load();
            while (!stop.stop_requested()) {
                const std::uint64_t now = crowd_.counts().greeted.load();
                if (now > seen) clock_->advance(tick_ * static_cast<long>(now - seen));
                seen = now;
                std::this_thread::sleep_for(200us);
            }
        });
    }

    // Waits until the crowd has filled the places and turned them over; how
    // many there are then (fewer than at first, when the program took
    // descriptors meanwhile).
    std::size_t fullPlaces() {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (crowd_.counts().greeted.load() - greetedBefore_ < 2 * draw_.open) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the server greeted " << crowd_.counts().greeted.load() - greetedBefore_ << " of "
                              << 2 * draw_.open << " of the crowd's connections in 60 s";
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        std::size_t most = 0;
        for (int i = 0; i < 20; ++i) {
            most = std::max<std::size_t>(most, main_.call([&] { return server_->connectedClients().get(); }));
            std::this_thread::sleep_for(5ms);
        }
        return most;
    }

    std::string newAddress() {
        const std::size_t n = anew_++;
        return "127.0." + std::to_string(9 + n / 250 % 90) + "." + std::to_string(1 + n % 250);
    }

    // Waits until `at` on the server's clock (20 s at most of real time).
    void waitUntil(Clock::time_point at) {
        const auto guard = std::chrono::steady_clock::now() + 20s;
        while (clock_->now() < at && std::chrono::steady_clock::now() < guard) std::this_thread::sleep_for(100us);
    }

    // Hello `late` after connecting, then the proof `wait` after helloAck
    // came, on the server's clock.
    std::pair<bool, Clock::duration> tryFrom(const std::string& from, Clock::duration wait,
                                             Clock::duration late = Clock::duration{}) {
        const auto began = clock_->now();
        TestPhone phone(port_, from);
        waitUntil(began + late);
        phone.sendLine(R"({"deviceName":"Test phone","type":"hello","version":1})");
        const auto ack = phone.read();
        if (typeOf(ack) != "helloAck") return {false, clock_->now() - began};
        waitUntil(clock_->now() + wait);
        const bool in = typeOf(phone.auth(key_, ack.value("challenge", ""))) == "authenticated";
        return {in, clock_->now() - began};
    }

    CrowdProcess& crowd_;
    const FewFilesDraw draw_;
    std::mt19937_64 random_;
    const Clock::duration tick_;
    tvtest::ScratchDir dir_;
    tvtest::MainThread main_;
    std::shared_ptr<platform::ManualSleeper> clock_ = std::make_shared<platform::ManualSleeper>();
    std::shared_ptr<sembrel::LinkServer> server_;
    std::uint16_t port_ = 0;
    std::size_t freeAtStart_ = 0;
    Raw key_;
    std::string lastIn_ = "127.0.0.10";
    std::size_t anew_ = 0;
    std::vector<int> taken_;
    cpu_set_t anyCore_{};
    std::uint64_t greetedBefore_ = 0;
    std::jthread pump_;
};

TEST(LinkServerFewFiles, APhoneGetsInAmidACrowdFillingThePlaces) {
    runInOwnProcess("LinkServerFewFiles.DISABLED_InAProcessOfItsOwn");
}

// Run only by the test above, in a process of its own.
TEST(LinkServerFewFiles, DISABLED_InAProcessOfItsOwn) {
    CrowdProcess crowd;
    ASSERT_TRUE(crowd.started());
    rlimit limit{fileLimit, fileLimit};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
#if defined(__SANITIZE_THREAD__)
    const std::uint64_t defaultCount = 1;
#else
    const std::uint64_t defaultCount = 2;
#endif
    const std::uint64_t first = fewFilesVariable("TV_LINK_FEW_FILES_SEED", std::random_device{}());
    const std::uint64_t count = fewFilesVariable("TV_LINK_FEW_FILES_COUNT", defaultCount);
    std::cout << "[ few files] seeds " << first << " to " << first + count - 1 << "\n";
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        const FewFilesDraw draw = FewFilesDraw::from(seed);
        SCOPED_TRACE(::testing::Message() << "crowd " << draw.describe() << " (again: TV_LINK_FEW_FILES_SEED=" << seed
                                          << " TV_LINK_FEW_FILES_COUNT=1)");
        FewFilesRun(crowd, draw).run();
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace linktest
