#pragma once
// The calendar page: a header with "Refresh" and the status button, then
// the connect card, the service's error, a spinner, the empty state or the
// events of the next 14 days by day, each with a "Note" button that opens
// the note taker. Follows the calendar service; keeps the status in step
// when it appears and when the application becomes active. Main thread only.

#include "platform/observe/Signal.h"
#include "talvero/pages/CalendarModel.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <memory>
#include <vector>

class QProgressBar;
class QVBoxLayout;

namespace talvero::uikit {
class EmptyStateView;
class KitButton;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class ErrorBanner;

class CalendarPage : public QWidget {
    Q_OBJECT
public:
    // Needs `services.calendar`; `services.env` only for the error banner's close.
    explicit CalendarPage(PageServices services, QWidget* parent = nullptr);
    ~CalendarPage() override;

    pages::CalendarModel& model() { return *model_; }

    // For tests and the screenshot tool.
    struct EventRow {
        uikit::TextLabel* start = nullptr;
        uikit::TextLabel* duration = nullptr;
        QWidget* bar = nullptr;
        QColor barColor;
        uikit::TextLabel* title = nullptr;
        uikit::TextLabel* calendar = nullptr;
        uikit::KitButton* note = nullptr;
    };
    struct Day {
        uikit::TextLabel* title = nullptr;
        uikit::TextLabel* count = nullptr;
        std::vector<EventRow> rows;
        int separators = 0;
    };
    struct Parts {
        uikit::KitButton* refresh = nullptr;
        // Two looks of the one status button: the quiet one with full access.
        uikit::KitButton* statusQuiet = nullptr;
        uikit::KitButton* statusSignal = nullptr;
        QWidget* connectCard = nullptr;
        uikit::KitButton* connect = nullptr;
        QVBoxLayout* bannerSlot = nullptr;
        ErrorBanner* errorBanner = nullptr;  // null unless the error shows
        QWidget* loading = nullptr;
        uikit::EmptyStateView* empty = nullptr;
        QWidget* dayList = nullptr;
        std::vector<Day> days;
    };
    const Parts& parts() const { return parts_; }
    // The status button as shown.
    uikit::KitButton* statusButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildConnectCard();
    void refresh();
    void refreshBanner();
    void rebuildDays();
    QWidget* makeEventRow(const CalendarEvent& event, EventRow& row);

    PageServices services_;
    std::unique_ptr<pages::CalendarModel> model_;
    Parts parts_;
    QVBoxLayout* daySlot_ = nullptr;
    std::vector<CalendarEvent> builtEvents_;  // what the day list shows
    bool daysBuilt_ = false;
    int timeWidth_ = 44;  // the rows' start-time column
    std::vector<platform::Subscription> subscriptions_;
};

// The page for the router.
QWidget* makeCalendarPage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui
