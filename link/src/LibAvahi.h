/*
 * Gathers the Avahi functions into one table of pointers, looked up by name at run time, so that
 * callers go through libavahi() and need no link-time reference to the library. The headers serve
 * for types alone: decltype takes each signature from its declaration without using the symbol.
 * The table is filled once, then shared read-only by its callers.
 */
#pragma once
// Avahi's client library, opened when the phone link first advertises or
// browses, so a start does not load it. The functions the link calls (those
// of avahi-common are found through avahi-client, which needs it):

#include "platform/loader/SharedLibrary.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

namespace sembrel {

struct LibAvahi {
    // The leading :: keeps the lookup on the global C function, since each member bears the same
    // name as the function it points to.
    decltype(&::avahi_address_snprint) avahi_address_snprint;
    decltype(&::avahi_alternative_service_name) avahi_alternative_service_name;
    decltype(&::avahi_client_errno) avahi_client_errno;
    decltype(&::avahi_client_free) avahi_client_free;
    decltype(&::avahi_client_new) avahi_client_new;
    decltype(&::avahi_entry_group_add_service) avahi_entry_group_add_service;
    decltype(&::avahi_entry_group_commit) avahi_entry_group_commit;
    decltype(&::avahi_entry_group_get_client) avahi_entry_group_get_client;
    decltype(&::avahi_entry_group_new) avahi_entry_group_new;
    decltype(&::avahi_entry_group_reset) avahi_entry_group_reset;
    decltype(&::avahi_free) avahi_free;
    decltype(&::avahi_service_browser_new) avahi_service_browser_new;
    decltype(&::avahi_service_resolver_free) avahi_service_resolver_free;
    decltype(&::avahi_service_resolver_new) avahi_service_resolver_new;
    decltype(&::avahi_strerror) avahi_strerror;
    decltype(&::avahi_threaded_poll_free) avahi_threaded_poll_free;
    decltype(&::avahi_threaded_poll_get) avahi_threaded_poll_get;
    decltype(&::avahi_threaded_poll_new) avahi_threaded_poll_new;
    decltype(&::avahi_threaded_poll_start) avahi_threaded_poll_start;
    decltype(&::avahi_threaded_poll_stop) avahi_threaded_poll_stop;
};

// Throws std::runtime_error naming the library when it cannot be loaded; a
// later call tries again.
inline const LibAvahi& libavahi() {
    // The lambda runs on the first call, and threads that come meanwhile wait for it. If it
    // throws, the static stays uninitialised, so no caller gets a half-filled table and the next
    // call starts over.
    static const LibAvahi functions = [] {
        // Generic because each member has its own pointer type, and by reference so that the
        // member itself can be filled. The number in the library's name is its ABI, which the
        // included headers have to match.
        const auto find = [](auto& function, const char* name) {
            platform::loadFunction(function, "libavahi-client.so.3", name);
        };
        // Starts with all pointers null. A member added to the struct needs its own find line
        // here, or it stays null and calling it crashes.
        LibAvahi f{};
        find(f.avahi_address_snprint, "avahi_address_snprint");
        find(f.avahi_alternative_service_name, "avahi_alternative_service_name");
        find(f.avahi_client_errno, "avahi_client_errno");
        find(f.avahi_client_free, "avahi_client_free");
        find(f.avahi_client_new, "avahi_client_new");
        find(f.avahi_entry_group_add_service, "avahi_entry_group_add_service");
        find(f.avahi_entry_group_commit, "avahi_entry_group_commit");
        find(f.avahi_entry_group_get_client, "avahi_entry_group_get_client");
        find(f.avahi_entry_group_new, "avahi_entry_group_new");
        find(f.avahi_entry_group_reset, "avahi_entry_group_reset");
        find(f.avahi_free, "avahi_free");
        find(f.avahi_service_browser_new, "avahi_service_browser_new");
        find(f.avahi_service_resolver_free, "avahi_service_resolver_free");
        find(f.avahi_service_resolver_new, "avahi_service_resolver_new");
        find(f.avahi_strerror, "avahi_strerror");
        find(f.avahi_threaded_poll_free, "avahi_threaded_poll_free");
        find(f.avahi_threaded_poll_get, "avahi_threaded_poll_get");
        find(f.avahi_threaded_poll_new, "avahi_threaded_poll_new");
        find(f.avahi_threaded_poll_start, "avahi_threaded_poll_start");
        find(f.avahi_threaded_poll_stop, "avahi_threaded_poll_stop");
        return f;
    }();
    return functions;
}

}  // namespace sembrel
