/*
 * Checks that a post runs the callbacks observing exactly its name, in the order they were added
 * and before post returns. Each observe hands back a subscription that the test must hold, because
 * resetting it ends the callback. One test stops an observer from inside a running post, and the
 * last goes through the shared default center, where a leftover observer would outlive the test.
 */
#include "talvero/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace names = talvero::notification;
using talvero::NotificationCenter;

TEST(NotificationCenterTest, NamesAreTheOnesThePagesAndTheShellPost) {
    EXPECT_EQ(names::openWindow, "talvero.open.window");
    EXPECT_EQ(names::openModels, "talvero.open.models");
    EXPECT_EQ(names::openNoteTaker, "talvero.open.notetaker");
    EXPECT_EQ(names::openVocabulary, "talvero.open.vocabulary");
    EXPECT_EQ(names::openSettings, "talvero.open.settings");
    EXPECT_EQ(names::openOnboarding, "talvero.open.onboarding");
}

TEST(NotificationCenterTest, APostReachesEveryObserverOfItsNameInOrder) {
    NotificationCenter center;
    std::vector<std::string> heard;
    auto first = center.observe(names::openSettings, [&] { heard.push_back("first"); });
    auto second = center.observe(names::openSettings, [&] { heard.push_back("second"); });
    auto other = center.observe(names::openModels, [&] { heard.push_back("models"); });

    center.post("talvero.open.settings");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));

    heard.clear();
    // Ending one subscription leaves the other of the same name in place, so the count checked at
    // the end is 1, not 0.
    first.reset();
    center.post(names::openSettings);
    center.post("talvero.open.Settings");  // names are exact
    center.post("talvero.open.nothing");
    EXPECT_EQ(heard, (std::vector<std::string>{"second"}));
    EXPECT_EQ(center.observerCount(names::openSettings), 1U);
}

TEST(NotificationCenterTest, AnObserverMayStopAnotherWhileAPostRuns) {
    NotificationCenter center;
    std::vector<std::string> heard;
    // Declared before the first callback, which captures it by reference, and filled only after
    // that callback is registered, so the stopper runs first and ends an observer whose turn in
    // this post is still to come.
    std::optional<platform::Subscription> later;
    auto stopper = center.observe(names::openWindow, [&] {
        heard.push_back("stopper");
        later.reset();
    });
    later = center.observe(names::openWindow, [&] { heard.push_back("later"); });
    center.post(names::openWindow);
    center.post(names::openWindow);
    EXPECT_EQ(heard, (std::vector<std::string>{"stopper", "stopper"}));
}

TEST(NotificationCenterTest, TheDefaultCentreIsOneObject) {
    int heard = 0;
    auto subscription = NotificationCenter::defaultCenter().observe(names::openOnboarding, [&] { ++heard; });
    NotificationCenter::defaultCenter().post(names::openOnboarding);
    subscription.reset();
    NotificationCenter::defaultCenter().post(names::openOnboarding);
    EXPECT_EQ(heard, 1);
}

}  // namespace
