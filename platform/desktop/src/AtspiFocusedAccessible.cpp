/*
 * Finds the element with the keyboard focus over the accessibility bus, and reads or replaces its
 * selected text. Both public functions begin with findFocusedElement, which picks an application
 * with an active window, asks it for its focused element in one query and walks the window's tree
 * when that gives none. That search passes through atspiAvailable first, which loads and sets up
 * the library, so the other helpers can call libatspi() without handling a failed load. Library
 * objects travel in GObjectPointer, while strings, ranges and arrays are freed by hand.
 */
#include "platform/desktop/FocusedAccessible.h"

#include "LibAtspi.h"
#include "platform/log/SystemLog.h"

#include <exception>

#include <unistd.h>

#include <memory>

namespace platform::desktop {

namespace {

// Calls to an application that does not answer give up after this long.
constexpr gint atspiCallTimeoutMs = 400;
// Elements looked at when walking a window for the focused one.
constexpr int atspiSearchBudget = 400;

// Gives back one reference. The pointers held this way come from libatspi(), so the library is
// already loaded when this runs.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) libatspi().g_object_unref(object);
    }
};
template <typename T>
using GObjectPointer = std::unique_ptr<T, GObjectUnref>;

// The initialiser runs once and its answer holds for the life of the process. A failed load is
// caught inside it, so the static still counts as initialised: the error is logged once and later
// calls get false straight away.
bool atspiAvailable() {
    static const bool available = [] {
        try {
            libatspi();
        } catch (const std::exception& error) {
            platform::log::writeSystemLog(platform::log::Priority::error, error.what());
            return false;  // as when no accessibility bus answers
        }
        if (libatspi().atspi_init() > 1) return false;  // 0 first time, 1 already initialised
        // The second value is the allowance for applications that are still starting; it gets the
        // same short limit, so these cannot hold up the search for longer.
        libatspi().atspi_set_timeout(atspiCallTimeoutMs, atspiCallTimeoutMs);
        return true;
    }();
    return available;
}

// When no state set comes back the state counts as absent, so a failed read is never taken for
// focus or editability.
bool hasState(AtspiAccessible* object, AtspiStateType state) {
    GObjectPointer<AtspiStateSet> states(libatspi().atspi_accessible_get_state_set(object));
    return states && libatspi().atspi_state_set_contains(states.get(), state);
}

// The first descendant with the focused state, through the application's
// collection interface (one call), else none.
GObjectPointer<AtspiAccessible> focusedDescendant(AtspiAccessible* application) {
    // Null here, like a failed query or no match below, sends findFocusedElement on to
    // searchFocused.
    GObjectPointer<AtspiCollection> collection(libatspi().atspi_accessible_get_collection_iface(application));
    if (!collection) return nullptr;
    GArray* wanted = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    // A variable, since g_array_append_val takes the address of its argument.
    const AtspiStateType focused = ATSPI_STATE_FOCUSED;
    g_array_append_val(wanted, focused);
    GObjectPointer<AtspiStateSet> states(libatspi().atspi_state_set_new(wanted));
    g_array_free(wanted, TRUE);
    // The element must have every state in the set, here just the focused one; attributes, roles
    // and interfaces are left empty and rule nothing out.
    GObjectPointer<AtspiMatchRule> rule(libatspi().atspi_match_rule_new(
        states.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
        ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
    GError* error = nullptr;
    GArray* matches = libatspi().atspi_collection_get_matches(collection.get(), rule.get(),
                                                              ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
    if (error) g_error_free(error);
    if (!matches) return nullptr;
    GObjectPointer<AtspiAccessible> found;
    if (matches->len > 0) found.reset(g_array_index(matches, AtspiAccessible*, 0));
    // The first element's reference now belongs to found. g_array_free releases the array but not
    // the objects in it, so further elements have to be let go one by one.
    for (guint i = 1; i < matches->len; ++i) libatspi().g_object_unref(g_array_index(matches, AtspiAccessible*, i));
    g_array_free(matches, TRUE);
    return found;
}

// The application's active top-level window, if it has one.
GObjectPointer<AtspiAccessible> activeWindow(AtspiAccessible* application) {
    GError* error = nullptr;
    const gint count = libatspi().atspi_accessible_get_child_count(application, &error);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    for (gint i = 0; i < count; ++i) {
        // Windows can close between the count and this call, so a child may be null.
        GObjectPointer<AtspiAccessible> window(libatspi().atspi_accessible_get_child_at_index(application, i, nullptr));
        if (window && hasState(window.get(), ATSPI_STATE_ACTIVE)) return window;
    }
    return nullptr;
}

// Depth first through the window for toolkits without the collection
// interface; bounded, since every step is a call to the application.
GObjectPointer<AtspiAccessible> searchFocused(AtspiAccessible* object, int& budget) {
    // The whole recursion shares one budget by reference, so it limits the elements visited in
    // total, not per branch. From 400, the 400th element brings it to 0 and is still checked for
    // focus; then the loops below stop.
    if (--budget < 0) return nullptr;
    // The caller's pointer drops its own reference as the recursion unwinds, so the result needs
    // one of its own.
    if (hasState(object, ATSPI_STATE_FOCUSED)) {
        // In parentheses: GObject's header makes g_object_ref a macro too.
        return GObjectPointer<AtspiAccessible>(static_cast<AtspiAccessible*>((libatspi().g_object_ref)(object)));
    }
    const gint count = libatspi().atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count && budget > 0; ++i) {
        GObjectPointer<AtspiAccessible> child(libatspi().atspi_accessible_get_child_at_index(object, i, nullptr));
        // A child that is not showing is skipped with everything under it and uses up no budget.
        if (!child || !hasState(child.get(), ATSPI_STATE_SHOWING)) continue;
        if (auto found = searchFocused(child.get(), budget)) return found;
    }
    return nullptr;
}

// The password role is decided before the editable state is looked at, so an editable password
// field never comes out as text.
FocusedAccessible::Kind kindOf(AtspiAccessible* element) {
    const AtspiRole role = libatspi().atspi_accessible_get_role(element, nullptr);
    switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return FocusedAccessible::Kind::password;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_EMAIL:
        return FocusedAccessible::Kind::text;
    default:
        return hasState(element, ATSPI_STATE_EDITABLE) ? FocusedAccessible::Kind::text
                                                        : FocusedAccessible::Kind::other;
    }
}

std::optional<std::string> selectionOf(AtspiAccessible* element) {
    GObjectPointer<AtspiText> text(libatspi().atspi_accessible_get_text_iface(element));
    if (!text) return std::nullopt;
    // Below 1 rather than equal to 0, so that a negative count from a failed call ends here too.
    if (libatspi().atspi_text_get_n_selections(text.get(), nullptr) < 1) return std::nullopt;
    AtspiRange* range = libatspi().atspi_text_get_selection(text.get(), 0, nullptr);
    if (!range) return std::nullopt;
    std::optional<std::string> selected;
    // A bare caret (start equal to end) gives no value rather than an empty string.
    if (range->end_offset > range->start_offset) {
        gchar* chars = libatspi().atspi_text_get_text(text.get(), range->start_offset, range->end_offset, nullptr);
        if (chars) selected = std::string(chars);
        g_free(chars);
    }
    g_free(range);
    return selected;
}

// The focused element of another application's active window.
struct AtspiFocus {
    // Kept beside the element because callers need the application's name and its toolkit.
    GObjectPointer<AtspiAccessible> application;
    GObjectPointer<AtspiAccessible> element;
    guint processID = 0;
};

std::optional<AtspiFocus> findFocusedElement() {
    if (!atspiAvailable()) return std::nullopt;
    GObjectPointer<AtspiAccessible> desktop(libatspi().atspi_get_desktop(0));
    if (!desktop) return std::nullopt;
    GError* error = nullptr;
    const gint count = libatspi().atspi_accessible_get_child_count(desktop.get(), &error);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    const auto self = static_cast<guint>(::getpid());
    for (gint i = 0; i < count; ++i) {
        GObjectPointer<AtspiAccessible> application(
            libatspi().atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (!application) continue;
        const guint pid = libatspi().atspi_accessible_get_process_id(application.get(), nullptr);
        if (pid == self) continue;
        // An application in the background can still have an element marked focused, so the active
        // window decides which application counts.
        auto window = activeWindow(application.get());
        if (!window) continue;
        // This query covers the whole application, while the fallback walks only its active
        // window, with a fresh budget for each application.
        auto element = focusedDescendant(application.get());
        if (!element) {
            int budget = atspiSearchBudget;
            element = searchFocused(window.get(), budget);
        }
        if (!element) continue;
        return AtspiFocus{std::move(application), std::move(element), pid};
    }
    return std::nullopt;
}

// The length InsertText expects: Qt's bridge counts UTF-16 units, GTK's
// (and the others') bytes.
gint insertionLength(AtspiAccessible* application, const std::string& text) {
    // For "né" this gives 2 for Qt (two UTF-16 units) and 3 otherwise (é takes two bytes in
    // UTF-8). A toolkit without a name is counted in bytes. The text must be valid UTF-8, which
    // replaceFocusedSelection checks first.
    gchar* toolkit = libatspi().atspi_accessible_get_toolkit_name(application, nullptr);
    const bool qt = toolkit && g_ascii_strcasecmp(toolkit, "Qt") == 0;
    g_free(toolkit);
    if (!qt) return static_cast<gint>(text.size());
    glong units = 0;
    gunichar2* utf16 = g_utf8_to_utf16(text.c_str(), static_cast<glong>(text.size()), nullptr, &units, nullptr);
    g_free(utf16);
    return static_cast<gint>(units);
}

// Takes over the error and frees it. A call counts as done only if it set no error and also
// returned true.
bool callSucceeded(gboolean result, GError* error) {
    if (error) {
        g_error_free(error);
        return false;
    }
    return result != FALSE;
}

}  // namespace

std::optional<FocusedAccessible> focusedAccessible() {
    auto found = findFocusedElement();
    if (!found) return std::nullopt;
    FocusedAccessible focused;
    focused.kind = kindOf(found->element.get());
    focused.processID = static_cast<long>(found->processID);
    if (gchar* name = libatspi().atspi_accessible_get_name(found->application.get(), nullptr)) {
        focused.application = name;
        g_free(name);
    }
    // A password field is never asked for its selection.
    if (focused.kind != FocusedAccessible::Kind::password) focused.selectedText = selectionOf(found->element.get());
    return focused;
}

bool replaceFocusedSelection(const std::string& text) {
    // With a length given, this also rejects a zero byte inside the text, so the calls below that
    // take c_str() see all of it.
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return false;
    auto found = findFocusedElement();
    if (!found) return false;
    AtspiAccessible* element = found->element.get();
    if (kindOf(element) == FocusedAccessible::Kind::password || !hasState(element, ATSPI_STATE_EDITABLE)) return false;
    GObjectPointer<AtspiText> textInterface(libatspi().atspi_accessible_get_text_iface(element));
    GObjectPointer<AtspiEditableText> editable(libatspi().atspi_accessible_get_editable_text_iface(element));
    if (!textInterface || !editable) return false;
    if (libatspi().atspi_text_get_n_selections(textInterface.get(), nullptr) < 1) return false;
    AtspiRange* range = libatspi().atspi_text_get_selection(textInterface.get(), 0, nullptr);
    if (!range) return false;
    const gint start = range->start_offset;
    const gint end = range->end_offset;
    g_free(range);
    if (end <= start) return false;

    // The new text goes in after the selection first and is read back; only
    // then is the selection deleted, so a refused or mangled edit never loses
    // what the user had selected.
    const auto characters = static_cast<gint>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
    // Positions count characters, not bytes. With 5 to 9 selected and "né" as the text, characters
    // is 2: the text goes in at 9, is read back from 9 to 11, and once 5 to 9 is deleted it stands
    // at 5 to 7. Inserting at the end keeps start and end valid for the deletion. An empty text
    // skips this and only deletes the selection.
    if (characters > 0) {
        GError* error = nullptr;
        // Stored before callSucceeded is called: as arguments of one call, error could be read
        // before the insertion had set it.
        const gboolean inserted = libatspi().atspi_editable_text_insert_text(
            editable.get(), end, text.c_str(), insertionLength(found->application.get(), text), &error);
        if (!callSucceeded(inserted, error)) return false;
        gchar* readBack = libatspi().atspi_text_get_text(textInterface.get(), end, end + characters, nullptr);
        const bool intact = readBack && text == readBack;
        g_free(readBack);
        if (!intact) return false;
    }
    GError* error = nullptr;
    const gboolean deleted = libatspi().atspi_editable_text_delete_text(editable.get(), start, end, &error);
    return callSucceeded(deleted, error);
}

}  // namespace platform::desktop
