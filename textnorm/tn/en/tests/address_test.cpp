/*
 * Checks the address reader against a table of spans and their spoken forms, where nullopt marks a
 * span it must refuse.
 */
#include "textnorm/tn/en/address_class.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::en::address {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;

// House numbers are read like years but with "zero" for "oh": 105 is "one zero five" and 1600
// "sixteen hundred". "NE" is Northeast before the street name and Nebraska after the city. A
// street name of four words passes and one of five is refused. The street type must be a
// capitalised short form with no dot, so "st", "St." and "Street" fail. 4294967296 is 2^32, one
// more than 32 unsigned bits hold.
TEST(AddressClass, GoldenTable) {
    static const OptionalGolden rows[] = {
        {"123 N Main St, Springfield, IL 62704",
         "one twenty three North Main Street, Springfield, Illinois six two seven zero four"},
        {"123 Main St", "one twenty three Main Street"},
        {"123 main st", std::nullopt},
        {"123 MAIN ST", "one twenty three MAIN Street"},
        {"350 5th Ave", "three fifty fifth Avenue"},
        {"105 Elm Rd", "one zero five Elm Road"},
        {"1600 Oak Dr", "sixteen hundred Oak Drive"},
        {"2005 Oak Ln", "two thousand five Oak Lane"},
        {"123 NE Main St, Lincoln, NE 68508",
         "one twenty three Northeast Main Street, Lincoln, Nebraska six eight five zero eight"},
        {"1 Martin Luther King Jr Blvd", "one Martin Luther King Jr Boulevard"},
        {"1 Martin Luther King Jr Xy Blvd", std::nullopt},
        {"123 Main St,Springfield", "one twenty three Main Street, Springfield"},
        {"12 Oak Rd, Apt 4B", "twelve Oak Road, Apt 4B"},
        {"9 Oak Rd, CA 90210-1234", "nine Oak Road, California 90210-1234"},
        {"123 Main St NW", std::nullopt},
        {"123 Main St.", std::nullopt},
        {"123 Main Street", std::nullopt},
        {"123 , Main St", std::nullopt},
        {"123 N St", "one twenty three North Street"},
        {"123 N", std::nullopt},
        {"Main St", std::nullopt},
        {"123", std::nullopt},
        {"99999999999 Main St", std::nullopt},
        {"4294967296 Main St", std::nullopt},
        {"-5 Main St", std::nullopt},
        {"123 O'Neil St", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(parse, rows);
}

}  // namespace
}  // namespace textnorm::tn::en::address
