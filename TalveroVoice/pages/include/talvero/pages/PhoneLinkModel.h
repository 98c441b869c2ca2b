#pragma once
// The phone link as the pages show it: its state read from the server, and
// `changed` whenever a value it is read from changes (a phone connecting,
// proving its key or leaving, a pairing stored or forgotten, a code renewed,
// locked or run out, a device refused for its wrong codes, a pairing cut
// off by other connections, those connections stopping). The home
// page's card and the settings page's pairing card both follow it. Without
// a server it stays empty. Main thread only.

#include "talvero/pages/PhoneCard.h"
#include "talvero/pages/ViewModel.h"

#include <memory>

namespace talvero::pages {

class PhoneLinkModel : public ViewModel {
    Q_OBJECT
public:
    explicit PhoneLinkModel(std::shared_ptr<sembrel::LinkServer> server, QObject* parent = nullptr);

    PhoneLinkState state() const;

private:
    std::shared_ptr<sembrel::LinkServer> server_;
};

}  // namespace talvero::pages
