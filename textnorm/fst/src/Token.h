/*
 * Models classifier output as a tree: a field pairs a key with a value that is text, a nested
 * group of fields or a bare flag, and trees compare by content.
 */
#pragma once
// Token text written by a classifier: fields of a key and a value.

#include <string>
#include <variant>
#include <vector>

namespace textnorm::fst::driver {

struct Field;

struct Val {
    struct Text {
        std::string value;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Group {
        std::vector<Field> fields;
        friend bool operator==(const Group&, const Group&);
    };
    struct Flag {
        friend bool operator==(const Flag&, const Flag&) = default;
    };

    std::variant<Text, Group, Flag> value;
    friend bool operator==(const Val&, const Val&) = default;
};

struct Field {
    std::string key;
    Val val;
    friend bool operator==(const Field&, const Field&) = default;
};

// Defined only here because comparing the vectors needs `Field` to be complete.
inline bool operator==(const Val::Group& a, const Val::Group& b) { return a.fields == b.fields; }

inline constexpr const char* kPreserveOrder = "preserve_order";

}  // namespace textnorm::fst::driver
