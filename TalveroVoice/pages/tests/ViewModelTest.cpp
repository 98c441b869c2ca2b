#include "talvero/pages/ViewModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace pages = talvero::pages;

namespace {

// A view model over one observable count and one plain signal.
class CounterModel final : public pages::ViewModel {
public:
    CounterModel(platform::Observable<int>& count, platform::Signal<>& reset) {
        track(count);
        track(reset);
    }
};

}  // namespace

TEST(ViewModelTest, ChangesOfWhatItTracksBecomeOneQtSignal) {
    platform::Observable<int> count(1);
    platform::Signal<> reset;
    CounterModel model(count, reset);
    int changes = 0;
    QObject::connect(&model, &pages::ViewModel::changed, [&] { ++changes; });
    count.set(2);
    count.set(2);  // equal: no change
    reset.emit();
    EXPECT_EQ(changes, 2);
}

TEST(ViewModelTest, AGoneModelIsNoLongerCalled) {
    platform::Observable<int> count(1);
    platform::Signal<> reset;
    auto model = std::make_unique<CounterModel>(count, reset);
    EXPECT_EQ(reset.connectionCount(), 1u);
    model.reset();
    EXPECT_EQ(reset.connectionCount(), 0u);
    count.set(5);  // would touch the destroyed model if still connected
    reset.emit();
}
