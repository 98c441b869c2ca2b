#pragma once
// What the page benchmarks share: a fixed "now", its calendar, short records
// for the plain figure functions, and a main that runs them offscreen with
// the kit's fonts and no animations.

#include "talvero/TranscriptRecord.h"
#include "talvero/pages/DateEnvironment.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Motion.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace benchsupport {

// 2026-03-31 10:00 in Berlin.
inline const talvero::pages::TimePoint kPageBenchNow{std::chrono::seconds(1774944000)};

inline talvero::pages::DateEnvironment pageBenchDates() {
    return {"en_US", "Europe/Berlin", [] { return kPageBenchNow; }};
}

// Record i of a store spread over 120 days before kPageBenchNow; numbered
// records carry i in their texts (so every text is its own) and a model.
inline std::shared_ptr<talvero::TranscriptRecord> pageBenchRecord(std::size_t i, bool numbered) {
    static const char* const texts[] = {
        "Can you send the launch notes to Maren before Friday? I want one more pass",
        "Meet at the café at noon and bring the printed agenda for the review",
        "Fix the flaky test in the download module and rerun the whole suite tonight",
        "Dear Jonas, thank you for the quick answer — that works for me",
    };
    static const char* const apps[] = {"Slack", "Mail", "Terminal", "iPhone companion", "Notes", ""};
    static const char* const sources[] = {"dictation", "live", "note", "file", "dictation"};
    static const char* const languages[] = {"auto", "en", "de", "EN"};
    std::string number;
    if (numbered) number.append(" ").append(std::to_string(i));
    talvero::TranscriptRecord::Values values;
    values.id = talvero::Uuid::random();
    values.text = texts[i % 4] + number + ".";
    values.rawText = std::string("um ") + texts[(i + 1) % 4] + (numbered ? number : std::string("."));
    values.createdAt = kPageBenchNow - std::chrono::minutes(static_cast<long long>(i * 7 % (60 * 24 * 120)));
    values.duration = 3.0 + static_cast<double>(i % 40);
    values.language = languages[i % 4];
    if (numbered) values.modelID = "parakeet-v3";
    values.sourceRaw = sources[i % 5];
    values.appName = std::string(apps[i % 6]);
    return std::make_shared<talvero::TranscriptRecord>(std::move(values));
}

inline int runPageBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    talvero::uikit::registerKitFonts();
    talvero::uikit::Motion::setAnimationsEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchsupport
