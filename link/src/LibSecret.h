#pragma once
// libsecret, opened when the keychain is first asked for, so a start does not
// load it nor what it needs (GIO, libmount, libselinux, libblkid). The
// functions the keychain calls (GObject's found through libsecret, which
// needs it):

#include "platform/loader/SharedLibrary.h"

#include <libsecret/secret.h>

namespace sembrel {

struct LibSecret {
    decltype(&::g_object_unref) g_object_unref;
    decltype(&::secret_password_clear_sync) secret_password_clear_sync;
    decltype(&::secret_password_lookup_binary_sync) secret_password_lookup_binary_sync;
    decltype(&::secret_password_store_binary_sync) secret_password_store_binary_sync;
    decltype(&::secret_service_get_sync) secret_service_get_sync;
    decltype(&::secret_value_get) secret_value_get;
    decltype(&::secret_value_new) secret_value_new;
    decltype(&::secret_value_unref) secret_value_unref;
};

// Throws std::runtime_error naming the library when it cannot be loaded; a
// later call tries again.
inline const LibSecret& libsecret() {
    static const LibSecret functions = [] {
        const auto find = [](auto& function, const char* name) {
            platform::loadFunction(function, "libsecret-1.so.0", name);
        };
        LibSecret f{};
        find(f.g_object_unref, "g_object_unref");
        find(f.secret_password_clear_sync, "secret_password_clear_sync");
        find(f.secret_password_lookup_binary_sync, "secret_password_lookup_binary_sync");
        find(f.secret_password_store_binary_sync, "secret_password_store_binary_sync");
        find(f.secret_service_get_sync, "secret_service_get_sync");
        find(f.secret_value_get, "secret_value_get");
        find(f.secret_value_new, "secret_value_new");
        find(f.secret_value_unref, "secret_value_unref");
        return f;
    }();
    return functions;
}

}  // namespace sembrel
