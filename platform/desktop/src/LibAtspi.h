/*
 * Holds a table of function pointers into libatspi, filled on the first call of libatspi() and
 * shared by every later one. Callers write libatspi().name(...) where they would otherwise call
 * the linked function, so the header's types still check the arguments while the program itself
 * needs no link to the library.
 */
#pragma once
// libatspi, opened when the focused element is first looked for, so a start
// does not load it nor what it needs. The functions this module calls
// (GObject's found through libatspi, which needs it; GLib's are linked, as Qt
// loads GLib anyway):

#include "platform/loader/SharedLibrary.h"

#include <atspi/atspi.h>

namespace platform::desktop {

// Each member takes its type from the header's declaration of the same name. decltype does not
// evaluate its operand, so naming the function here creates no reference for the linker, and the
// leading :: picks the global function rather than the member being declared. A new function needs
// a member here and a find line below.
struct LibAtspi {
    decltype(&::atspi_accessible_get_child_at_index) atspi_accessible_get_child_at_index;
    decltype(&::atspi_accessible_get_child_count) atspi_accessible_get_child_count;
    decltype(&::atspi_accessible_get_collection_iface) atspi_accessible_get_collection_iface;
    decltype(&::atspi_accessible_get_editable_text_iface) atspi_accessible_get_editable_text_iface;
    decltype(&::atspi_accessible_get_name) atspi_accessible_get_name;
    decltype(&::atspi_accessible_get_process_id) atspi_accessible_get_process_id;
    decltype(&::atspi_accessible_get_role) atspi_accessible_get_role;
    decltype(&::atspi_accessible_get_state_set) atspi_accessible_get_state_set;
    decltype(&::atspi_accessible_get_text_iface) atspi_accessible_get_text_iface;
    decltype(&::atspi_accessible_get_toolkit_name) atspi_accessible_get_toolkit_name;
    decltype(&::atspi_collection_get_matches) atspi_collection_get_matches;
    decltype(&::atspi_editable_text_delete_text) atspi_editable_text_delete_text;
    decltype(&::atspi_editable_text_insert_text) atspi_editable_text_insert_text;
    decltype(&::atspi_get_desktop) atspi_get_desktop;
    decltype(&::atspi_init) atspi_init;
    decltype(&::atspi_match_rule_new) atspi_match_rule_new;
    decltype(&::atspi_set_timeout) atspi_set_timeout;
    decltype(&::atspi_state_set_contains) atspi_state_set_contains;
    decltype(&::atspi_state_set_new) atspi_state_set_new;
    decltype(&::atspi_text_get_n_selections) atspi_text_get_n_selections;
    decltype(&::atspi_text_get_selection) atspi_text_get_selection;
    decltype(&::atspi_text_get_text) atspi_text_get_text;
    decltype(&::g_object_ref) g_object_ref;
    decltype(&::g_object_unref) g_object_unref;
};

// Throws std::runtime_error naming the library when it cannot be loaded; a
// later call tries again.
inline const LibAtspi& libatspi() {
    // A static whose initialiser throws stays uninitialised, which is why a later call runs the
    // lambda again. Once it succeeds the table is never written again, and the language makes
    // simultaneous first calls wait for one another.
    static const LibAtspi functions = [] {
        // The name is plain text that the compiler cannot compare with the member. Swapping the
        // names of two functions with the same signature, such as get_name and get_toolkit_name,
        // would still compile and call the wrong one.
        const auto find = [](auto& function, const char* name) { loadFunction(function, "libatspi.so.0", name); };
        // Starts with every pointer null, so a member without a find line would stay null and
        // crash when called.
        LibAtspi f{};
        find(f.atspi_accessible_get_child_at_index, "atspi_accessible_get_child_at_index");
        find(f.atspi_accessible_get_child_count, "atspi_accessible_get_child_count");
        find(f.atspi_accessible_get_collection_iface, "atspi_accessible_get_collection_iface");
        find(f.atspi_accessible_get_editable_text_iface, "atspi_accessible_get_editable_text_iface");
        find(f.atspi_accessible_get_name, "atspi_accessible_get_name");
        find(f.atspi_accessible_get_process_id, "atspi_accessible_get_process_id");
        find(f.atspi_accessible_get_role, "atspi_accessible_get_role");
        find(f.atspi_accessible_get_state_set, "atspi_accessible_get_state_set");
        find(f.atspi_accessible_get_text_iface, "atspi_accessible_get_text_iface");
        find(f.atspi_accessible_get_toolkit_name, "atspi_accessible_get_toolkit_name");
        find(f.atspi_collection_get_matches, "atspi_collection_get_matches");
        find(f.atspi_editable_text_delete_text, "atspi_editable_text_delete_text");
        find(f.atspi_editable_text_insert_text, "atspi_editable_text_insert_text");
        find(f.atspi_get_desktop, "atspi_get_desktop");
        find(f.atspi_init, "atspi_init");
        find(f.atspi_match_rule_new, "atspi_match_rule_new");
        find(f.atspi_set_timeout, "atspi_set_timeout");
        find(f.atspi_state_set_contains, "atspi_state_set_contains");
        find(f.atspi_state_set_new, "atspi_state_set_new");
        find(f.atspi_text_get_n_selections, "atspi_text_get_n_selections");
        find(f.atspi_text_get_selection, "atspi_text_get_selection");
        find(f.atspi_text_get_text, "atspi_text_get_text");
        find(f.g_object_ref, "g_object_ref");
        find(f.g_object_unref, "g_object_unref");
        return f;
    }();
    return functions;
}

}  // namespace platform::desktop
