/*
 * Loads the PulseAudio client library at run time and offers its functions through a table of
 * pointers. The first call of libpulse() opens the library and fills the table; later calls return
 * the same one, so callers write libpulse().pa_context_new(...) where they would otherwise call
 * the function directly. The PulseAudio header supplies types, constants and signatures, and these
 * declarations add no link-time dependency on the library. A function has to appear twice, as a
 * member of LibPulse and as a lookup in libpulse(), before it can be used.
 */
#pragma once
// libpulse, opened when the sound server is first asked (the microphone check,
// a recording, a cue, the device list), so a start does not load it, nor the
// libraries it needs (libsndfile and its codecs among them). The functions
// this module calls:

#include "platform/loader/SharedLibrary.h"

#include <pulse/pulseaudio.h>

namespace platform::audio::pulse {

// Each member has the name of the function it points to, so a call through the table reads like
// the plain call. decltype copies the signature from the header without evaluating anything: wrong
// arguments are still compile errors, yet no symbol has to be resolved when the program is linked.
struct LibPulse {
    decltype(&::pa_context_connect) pa_context_connect;
    decltype(&::pa_context_disconnect) pa_context_disconnect;
    decltype(&::pa_context_errno) pa_context_errno;
    decltype(&::pa_context_get_client_info) pa_context_get_client_info;
    decltype(&::pa_context_get_client_info_list) pa_context_get_client_info_list;
    decltype(&::pa_context_get_server_info) pa_context_get_server_info;
    decltype(&::pa_context_get_sink_info_by_name) pa_context_get_sink_info_by_name;
    decltype(&::pa_context_get_sink_input_info_list) pa_context_get_sink_input_info_list;
    decltype(&::pa_context_get_source_info_by_name) pa_context_get_source_info_by_name;
    decltype(&::pa_context_get_source_info_list) pa_context_get_source_info_list;
    decltype(&::pa_context_get_state) pa_context_get_state;
    decltype(&::pa_context_new) pa_context_new;
    decltype(&::pa_context_rttime_new) pa_context_rttime_new;
    decltype(&::pa_context_set_state_callback) pa_context_set_state_callback;
    decltype(&::pa_context_set_subscribe_callback) pa_context_set_subscribe_callback;
    decltype(&::pa_context_subscribe) pa_context_subscribe;
    decltype(&::pa_context_unref) pa_context_unref;
    // Small helpers that touch no connection, like this one, pa_sample_spec_valid or pa_strerror,
    // are exported functions too and need an entry. Calling one directly would bring back the link
    // dependency that the table avoids. Macros and inline functions of the PulseAudio headers need
    // none.
    decltype(&::pa_cvolume_set) pa_cvolume_set;
    decltype(&::pa_operation_cancel) pa_operation_cancel;
    decltype(&::pa_operation_get_state) pa_operation_get_state;
    decltype(&::pa_operation_unref) pa_operation_unref;
    decltype(&::pa_proplist_gets) pa_proplist_gets;
    decltype(&::pa_rtclock_now) pa_rtclock_now;
    decltype(&::pa_sample_spec_valid) pa_sample_spec_valid;
    decltype(&::pa_stream_connect_playback) pa_stream_connect_playback;
    decltype(&::pa_stream_connect_record) pa_stream_connect_record;
    decltype(&::pa_stream_disconnect) pa_stream_disconnect;
    decltype(&::pa_stream_drain) pa_stream_drain;
    decltype(&::pa_stream_drop) pa_stream_drop;
    decltype(&::pa_stream_get_state) pa_stream_get_state;
    decltype(&::pa_stream_is_suspended) pa_stream_is_suspended;
    decltype(&::pa_stream_new) pa_stream_new;
    decltype(&::pa_stream_peek) pa_stream_peek;
    decltype(&::pa_stream_readable_size) pa_stream_readable_size;
    decltype(&::pa_stream_set_moved_callback) pa_stream_set_moved_callback;
    decltype(&::pa_stream_set_read_callback) pa_stream_set_read_callback;
    decltype(&::pa_stream_set_state_callback) pa_stream_set_state_callback;
    decltype(&::pa_stream_set_suspended_callback) pa_stream_set_suspended_callback;
    decltype(&::pa_stream_set_write_callback) pa_stream_set_write_callback;
    decltype(&::pa_stream_unref) pa_stream_unref;
    decltype(&::pa_stream_write) pa_stream_write;
    decltype(&::pa_strerror) pa_strerror;
    decltype(&::pa_sw_volume_from_linear) pa_sw_volume_from_linear;
    // The event loop runs in a thread of its own, so the table carries its lock, unlock, wait and
    // signal functions next to those that create and end it.
    decltype(&::pa_threaded_mainloop_free) pa_threaded_mainloop_free;
    decltype(&::pa_threaded_mainloop_get_api) pa_threaded_mainloop_get_api;
    decltype(&::pa_threaded_mainloop_lock) pa_threaded_mainloop_lock;
    decltype(&::pa_threaded_mainloop_new) pa_threaded_mainloop_new;
    decltype(&::pa_threaded_mainloop_signal) pa_threaded_mainloop_signal;
    decltype(&::pa_threaded_mainloop_start) pa_threaded_mainloop_start;
    decltype(&::pa_threaded_mainloop_stop) pa_threaded_mainloop_stop;
    decltype(&::pa_threaded_mainloop_unlock) pa_threaded_mainloop_unlock;
    decltype(&::pa_threaded_mainloop_wait) pa_threaded_mainloop_wait;
};

// Throws std::runtime_error naming the library when it cannot be loaded; a
// later call tries again.
inline const LibPulse& libpulse() {
    // Initialised once, even if several threads ask first at the same moment; the others wait
    // until the table is complete. An exception leaves the static uninitialised. Since the
    // function is inline, the source files that include this header share one table instead of
    // loading one each.
    static const LibPulse functions = [] {
        // auto& binds to the member itself, so the lookup writes into f and the pointer type is
        // deduced for each call. The library is named with its ABI number, the name present on
        // systems that have only the runtime package installed.
        const auto find = [](auto& function, const char* name) { loadFunction(function, "libpulse.so.0", name); };
        // Starts with null pointers, so a member without a lookup below would be null when called
        // rather than hold a random address.
        LibPulse f{};
        // The order of the lookups does not matter, but each needs its member and its string to
        // agree. The compiler checks neither: pairing f.pa_stream_drop with the name of
        // pa_stream_drain would compile and call the wrong function. Keeping both lists in the
        // same alphabetical order makes a missing or mismatched line easy to spot.
        find(f.pa_context_connect, "pa_context_connect");
        find(f.pa_context_disconnect, "pa_context_disconnect");
        find(f.pa_context_errno, "pa_context_errno");
        find(f.pa_context_get_client_info, "pa_context_get_client_info");
        find(f.pa_context_get_client_info_list, "pa_context_get_client_info_list");
        find(f.pa_context_get_server_info, "pa_context_get_server_info");
        find(f.pa_context_get_sink_info_by_name, "pa_context_get_sink_info_by_name");
        find(f.pa_context_get_sink_input_info_list, "pa_context_get_sink_input_info_list");
        find(f.pa_context_get_source_info_by_name, "pa_context_get_source_info_by_name");
        find(f.pa_context_get_source_info_list, "pa_context_get_source_info_list");
        find(f.pa_context_get_state, "pa_context_get_state");
        find(f.pa_context_new, "pa_context_new");
        find(f.pa_context_rttime_new, "pa_context_rttime_new");
        find(f.pa_context_set_state_callback, "pa_context_set_state_callback");
        find(f.pa_context_set_subscribe_callback, "pa_context_set_subscribe_callback");
        find(f.pa_context_subscribe, "pa_context_subscribe");
        find(f.pa_context_unref, "pa_context_unref");
        find(f.pa_cvolume_set, "pa_cvolume_set");
        find(f.pa_operation_cancel, "pa_operation_cancel");
        find(f.pa_operation_get_state, "pa_operation_get_state");
        find(f.pa_operation_unref, "pa_operation_unref");
        find(f.pa_proplist_gets, "pa_proplist_gets");
        find(f.pa_rtclock_now, "pa_rtclock_now");
        find(f.pa_sample_spec_valid, "pa_sample_spec_valid");
        find(f.pa_stream_connect_playback, "pa_stream_connect_playback");
        find(f.pa_stream_connect_record, "pa_stream_connect_record");
        find(f.pa_stream_disconnect, "pa_stream_disconnect");
        find(f.pa_stream_drain, "pa_stream_drain");
        find(f.pa_stream_drop, "pa_stream_drop");
        find(f.pa_stream_get_state, "pa_stream_get_state");
        find(f.pa_stream_is_suspended, "pa_stream_is_suspended");
        find(f.pa_stream_new, "pa_stream_new");
        find(f.pa_stream_peek, "pa_stream_peek");
        find(f.pa_stream_readable_size, "pa_stream_readable_size");
        find(f.pa_stream_set_moved_callback, "pa_stream_set_moved_callback");
        find(f.pa_stream_set_read_callback, "pa_stream_set_read_callback");
        find(f.pa_stream_set_state_callback, "pa_stream_set_state_callback");
        find(f.pa_stream_set_suspended_callback, "pa_stream_set_suspended_callback");
        find(f.pa_stream_set_write_callback, "pa_stream_set_write_callback");
        find(f.pa_stream_unref, "pa_stream_unref");
        find(f.pa_stream_write, "pa_stream_write");
        find(f.pa_strerror, "pa_strerror");
        find(f.pa_sw_volume_from_linear, "pa_sw_volume_from_linear");
        find(f.pa_threaded_mainloop_free, "pa_threaded_mainloop_free");
        find(f.pa_threaded_mainloop_get_api, "pa_threaded_mainloop_get_api");
        find(f.pa_threaded_mainloop_lock, "pa_threaded_mainloop_lock");
        find(f.pa_threaded_mainloop_new, "pa_threaded_mainloop_new");
        find(f.pa_threaded_mainloop_signal, "pa_threaded_mainloop_signal");
        find(f.pa_threaded_mainloop_start, "pa_threaded_mainloop_start");
        find(f.pa_threaded_mainloop_stop, "pa_threaded_mainloop_stop");
        find(f.pa_threaded_mainloop_unlock, "pa_threaded_mainloop_unlock");
        find(f.pa_threaded_mainloop_wait, "pa_threaded_mainloop_wait");
        // Reached only when no lookup has thrown, so callers never see a partly filled table.
        return f;
    }();
    // The reference stays valid until static objects are destroyed at exit, so callers may keep it
    // instead of calling again.
    return functions;
}

}  // namespace platform::audio::pulse
