/*
 * Gives access to libical through a table of function pointers that is filled at run time. The
 * first call of libical() looks up every function by name and keeps the finished table for the
 * rest of the program; later calls return the same table. Callers go through its members instead
 * of calling the library directly, so the program does not need to be linked against it.
 */
#pragma once
// libical, opened when a calendar file is first read, so a start does not
// load it. The functions IcsCalendarFile calls:

#include "platform/loader/SharedLibrary.h"

#include <libical/ical.h>

namespace talvero {

// Each member has the exact type of the function declared in the libical header. decltype does not
// evaluate its operand, so naming the functions here creates no reference for the linker. A
// function added here also needs a find line in libical(), or its pointer stays null.
struct LibIcal {
    decltype(&::icalcomponent_free) icalcomponent_free;
    decltype(&::icalcomponent_get_dtend) icalcomponent_get_dtend;
    decltype(&::icalcomponent_get_dtstart) icalcomponent_get_dtstart;
    decltype(&::icalcomponent_get_first_component) icalcomponent_get_first_component;
    decltype(&::icalcomponent_get_first_property) icalcomponent_get_first_property;
    decltype(&::icalcomponent_get_next_component) icalcomponent_get_next_component;
    decltype(&::icalcomponent_get_next_property) icalcomponent_get_next_property;
    decltype(&::icalcomponent_get_recurrenceid) icalcomponent_get_recurrenceid;
    decltype(&::icalcomponent_get_summary) icalcomponent_get_summary;
    decltype(&::icalcomponent_get_uid) icalcomponent_get_uid;
    decltype(&::icalcomponent_isa) icalcomponent_isa;
    decltype(&::icalerror_set_errors_are_fatal) icalerror_set_errors_are_fatal;
    decltype(&::icalparser_parse_string) icalparser_parse_string;
    decltype(&::icalproperty_get_exdate) icalproperty_get_exdate;
    decltype(&::icalproperty_get_property_name) icalproperty_get_property_name;
    decltype(&::icalproperty_get_rdate) icalproperty_get_rdate;
    decltype(&::icalproperty_get_rrule) icalproperty_get_rrule;
    decltype(&::icalproperty_get_value_as_string) icalproperty_get_value_as_string;
    decltype(&::icalrecur_iterator_free) icalrecur_iterator_free;
    decltype(&::icalrecur_iterator_new) icalrecur_iterator_new;
    decltype(&::icalrecur_iterator_next) icalrecur_iterator_next;
    decltype(&::icaltime_as_timet_with_zone) icaltime_as_timet_with_zone;
    decltype(&::icaltime_is_null_time) icaltime_is_null_time;
    decltype(&::icaltime_is_utc) icaltime_is_utc;
    decltype(&::icaltimezone_get_utc_timezone) icaltimezone_get_utc_timezone;
};

// Throws std::runtime_error naming the library when it cannot be loaded; a
// later call tries again.
inline const LibIcal& libical() {
    // The language lets one thread run this initialisation while others wait for it. If a lookup
    // throws, the static counts as not initialised, which is why the next call starts over and no
    // caller sees a half-filled table.
    static const LibIcal functions = [] {
        // The auto& parameter lets one lambda fill pointers of many different types.
        const auto find = [](auto& function, const char* name) {
            // The types come from the header at build time but the code from this library at run
            // time, so the header must belong to the same major version.
            platform::loadFunction(function, "libical.so.3", name);
        };
        // The braces set all pointers to null before the lookups. The compiler does not compare a
        // member with the string beside it, so the two must be kept alike by hand.
        LibIcal f{};
        find(f.icalcomponent_free, "icalcomponent_free");
        find(f.icalcomponent_get_dtend, "icalcomponent_get_dtend");
        find(f.icalcomponent_get_dtstart, "icalcomponent_get_dtstart");
        find(f.icalcomponent_get_first_component, "icalcomponent_get_first_component");
        find(f.icalcomponent_get_first_property, "icalcomponent_get_first_property");
        find(f.icalcomponent_get_next_component, "icalcomponent_get_next_component");
        find(f.icalcomponent_get_next_property, "icalcomponent_get_next_property");
        find(f.icalcomponent_get_recurrenceid, "icalcomponent_get_recurrenceid");
        find(f.icalcomponent_get_summary, "icalcomponent_get_summary");
        find(f.icalcomponent_get_uid, "icalcomponent_get_uid");
        find(f.icalcomponent_isa, "icalcomponent_isa");
        find(f.icalerror_set_errors_are_fatal, "icalerror_set_errors_are_fatal");
        find(f.icalparser_parse_string, "icalparser_parse_string");
        find(f.icalproperty_get_exdate, "icalproperty_get_exdate");
        find(f.icalproperty_get_property_name, "icalproperty_get_property_name");
        find(f.icalproperty_get_rdate, "icalproperty_get_rdate");
        find(f.icalproperty_get_rrule, "icalproperty_get_rrule");
        find(f.icalproperty_get_value_as_string, "icalproperty_get_value_as_string");
        find(f.icalrecur_iterator_free, "icalrecur_iterator_free");
        find(f.icalrecur_iterator_new, "icalrecur_iterator_new");
        find(f.icalrecur_iterator_next, "icalrecur_iterator_next");
        find(f.icaltime_as_timet_with_zone, "icaltime_as_timet_with_zone");
        find(f.icaltime_is_null_time, "icaltime_is_null_time");
        find(f.icaltime_is_utc, "icaltime_is_utc");
        find(f.icaltimezone_get_utc_timezone, "icaltimezone_get_utc_timezone");
        return f;
    }();
    return functions;
}

}  // namespace talvero
