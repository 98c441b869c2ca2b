#pragma once
// Why the store did not take a change a page made, in the user's words with
// the way out: a store shown read-only names its cause, and so does a save
// refused while the page was open (both found by trying on the file). What
// SQLite said goes to the log, never to the user.

#include "talvero/StoreError.h"

#include "platform/log/SystemLog.h"

#include <string>

namespace talvero::pages::detail {

inline std::string storeRefusalReason(const StoreError& error) {
    if (error.code() == StoreError::Code::readOnly) return error.what();
    const std::string line = std::string("store: a change was not saved: ") + error.what();
    platform::log::writeRecord(platform::log::Priority::error, line, line);
    if (!error.reason().empty()) return error.reason() + ", then try again";
    return "the transcript store could not be written; check the disk that holds it, then try again";
}

}  // namespace talvero::pages::detail
